#include "ui/SeriesGrid.h"

#include "data/Dataset.h"
#include "ui/GeneralErrorReport.h"
#include "ui/SeriesTableModel.h"

#include <QHeaderView>

SeriesGrid::SeriesGrid(SeriesTableModel *model, GeneralErrorReport &errors, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
    , m_dataset(model->dataset())
    , m_errors(errors)
{
    setModel(m_model);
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
