#include "ui/SeriesGrid.h"

#include "data/Dataset.h"
#include "ui/GeneralErrorReport.h"
#include "ui/SeriesTableModel.h"
#include "ui/widgets/CachedTextDelegate.h"

#include <QHeaderView>

#include <algorithm>

namespace {

// The row indicator column, as narrow as the window sets it. Its size hint is that width: the
// plain header measures the texts of two hundred rows at every reset of the rows to find a width
// that the grid would not take anyway.
class RowIndicatorHeader : public QHeaderView
{
public:
    explicit RowIndicatorHeader(QWidget *parent)
        : QHeaderView(Qt::Vertical, parent)
    {
    }

    QSize sizeHint() const override { return {minimumWidth(), defaultSectionSize()}; }
};

} // namespace

SeriesGrid::SeriesGrid(SeriesTableModel *model, GeneralErrorReport &errors, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
    , m_dataset(model->dataset())
    , m_errors(errors)
{
    auto *indicator = new RowIndicatorHeader(this);
    indicator->setHighlightSections(true); // as the grid's own header would
    setVerticalHeader(indicator);
    setModel(m_model);
    // The same names come back at every letter typed into the filter: their layouts are kept.
    setItemDelegate(new CachedTextDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { rowChosen(current); });
    // After the model: the rows are in place when the current row is followed.
    connect(m_dataset, &Dataset::rowsReset, this, &SeriesGrid::followDataset);
    connect(m_dataset, &Dataset::currentChanged, this, &SeriesGrid::followDataset);
    followDataset();
}

void SeriesGrid::setColumnWidths(QList<int> widths, int designedWidth, QList<int> sharing)
{
    m_designedWidths = std::move(widths);
    m_designedWidth = designedWidth;
    m_sharing = std::move(sharing);
    applyColumnWidths();
}

void SeriesGrid::applyColumnWidths()
{
    QList<int> widths = m_designedWidths;
    const int extra = std::max(0, width() - m_designedWidth);
    int sharedDesigned = 0;
    for (int column : std::as_const(m_sharing))
        sharedDesigned += widths.value(column);
    if (extra > 0 && sharedDesigned > 0) {
        int given = 0;
        for (qsizetype i = 0; i < m_sharing.size(); ++i) {
            const int column = m_sharing[i];
            const int share = i + 1 == m_sharing.size()
                                  ? extra - given
                                  : int(qint64(extra) * widths[column] / sharedDesigned);
            widths[column] += share;
            given += share;
        }
    }
    for (int column = 0; column < int(widths.size()); ++column)
        setColumnWidth(column, widths[column]);
}

void SeriesGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (!m_designedWidths.isEmpty())
        applyColumnWidths();
}

void SeriesGrid::rowChosen(const QModelIndex &current)
{
    if (m_following || !current.isValid() || current.row() == m_dataset->RecNo())
        return;
    m_errors.run([&] { m_dataset->moveTo(current.row()); });
    // A row that could not be left (its change could not be stored) stays current.
    if (m_dataset->RecNo() != current.row())
        followDataset();
}

void SeriesGrid::followDataset()
{
    const int row = m_dataset->RecNo();
    m_following = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_following = false;
}

void SeriesGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    emit entered();
}

void SeriesGrid::enterEvent(QEnterEvent *event)
{
    QTableView::enterEvent(event);
    emit entered();
}
