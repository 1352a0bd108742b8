/*
 * Builds the statistics window: a heading, a totals label and one chart view per entry of
 * StatisticsText::Charts, laid out in a grid. refresh() reads the figures through the catalogue
 * service, limited by the WHERE part of the series query. draw() then rebuilds every label and
 * chart from m_figures in the active language. Row resets and catalogue changes reach refresh()
 * through a debouncer. A language switch only redraws, because the wording changes but the figures
 * do not.
 */
#include "ui/stats/StatisticsWindow.h"

#include "data/CatalogueService.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "report/StatisticsText.h"
#include "ui/widgets/ChangeDebouncer.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using StatisticsText::Chart;

// Names read best as rows; only the decades, short and in time order, stand as columns.
bool drawnAsRows(Chart chart)
{
    // Only the decades chart is vertical; every other chart kind is drawn as horizontal rows.
    return chart != Chart::Decades;
}

QChart *barChart(const QString &title, const QString &axisTitle, const QList<StatisticsText::Bar> &bars, bool rows)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto *set = new QBarSet(axisTitle);
    set->setColor(QColor(0x3a, 0x6e, 0xa5));
    set->setLabelColor(Qt::black);
    QStringList labels;
    // Rows are drawn from the bottom up: the first bar goes last so that it stands on top.
    QList<StatisticsText::Bar> ordered = bars;
    if (rows)
        std::reverse(ordered.begin(), ordered.end());
    // most tracks the longest bar for the value axis; starting at 0, an empty bar list gives the
    // range 0 to 1.
    qint64 most = 0;
    for (const StatisticsText::Bar &bar : ordered) {
        *set << qreal(bar.series);
        labels << bar.label;
        most = std::max(most, bar.series);
    }
    // Both series types share QAbstractBarSeries, so the rest of the setup is common; the axes
    // below swap sides with the orientation.
    QAbstractBarSeries *series = rows ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                      : static_cast<QAbstractBarSeries *>(new QBarSeries);
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setBarWidth(0.7);
    chart->addSeries(series);

    auto *categories = new QBarCategoryAxis;
    categories->append(labels);
    // Whole names; the axis makes room for them instead of eliding them to "...".
    categories->setTruncateLabels(false);
    auto *values = new QValueAxis;
    // Room beyond the longest bar for its number; whole numbers only.
    values->setRange(0, std::max<qint64>(1, most + most / 8 + 1));
    values->setLabelFormat(QStringLiteral("%d"));
    values->setTitleText(axisTitle);
    // applyNiceNumbers may widen the range to round tick values, so the drawn upper end can exceed
    // the one computed above.
    values->applyNiceNumbers();
    chart->addAxis(categories, rows ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, rows ? Qt::AlignBottom : Qt::AlignLeft);
    // attachAxis needs each axis already added to the chart, hence the addAxis calls come first.
    series->attachAxis(categories);
    series->attachAxis(values);
    return chart;
}

} // namespace

StatisticsWindow::StatisticsWindow(DataModule &data, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_data(data)
{
    setObjectName(QStringLiteral("TStatistics"));
    resize(1180, 860);
    auto *column = new QVBoxLayout(this);
    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont heading = lblHeading->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    heading.setBold(true);
    lblHeading->setFont(heading);
    column->addWidget(lblHeading);
    lblTotals = new QLabel(this);
    lblTotals->setObjectName(QStringLiteral("lblTotals"));
    lblTotals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(lblTotals);

    auto *grid = new QGridLayout;
    column->addLayout(grid, 1);
    // One view per chart kind; the placement below indexes views 0 to 4, so it relies on Charts
    // having five entries.
    for (int i = 0; i < int(std::size(StatisticsText::Charts)); ++i) {
        auto *view = new QChartView(this);
        view->setObjectName(QStringLiteral("chart%1").arg(i));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(360, 240);
        m_views << view;
    }
    // The genres (twenty rows and more) take the left column's height.
    grid->addWidget(m_views[0], 0, 0, 2, 1);
    // Views 1 and 4 stack beside the genres; views 2 and 3 share the bottom row.
    grid->addWidget(m_views[1], 0, 1);
    grid->addWidget(m_views[4], 1, 1);
    grid->addWidget(m_views[2], 2, 0);
    grid->addWidget(m_views[3], 2, 1);
    // Equal stretch, so the three grid rows split the height left under the labels evenly.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);

    // The figures are read once the rows stop changing, not for each letter typed into the filter.
    m_followChanges = new ChangeDebouncer(this, [this] { refresh(); });
    connect(m_data.qrySeries, &Dataset::rowsReset, m_followChanges, &ChangeDebouncer::changed);
    connect(m_data.catalogue, &CatalogueService::catalogueChanged, m_followChanges, &ChangeDebouncer::changed);
    // A language switch redraws from the kept figures without a new SQL read; while hidden nothing
    // is drawn, and showEvent reads afresh.
    connect(m_data.siLangDispatcher, &LanguageDispatcher::languageChanged, this, [this] {
        if (isVisible())
            draw();
    });
}

StatisticsWindow::~StatisticsWindow() = default;

QList<QChart *> StatisticsWindow::charts() const
{
    QList<QChart *> result;
    for (QChartView *view : m_views)
        result << view->chart();
    return result;
}

void StatisticsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void StatisticsWindow::refresh()
{
    // An immediate read makes a pending debounced one redundant, so that one is dropped first,
    // even when the window is hidden.
    m_followChanges->cancel();
    if (!isVisible())
        return;
    // The WHERE part of the grid's query limits the count to the series the grid shows.
    const QString where = SeriesQueries::whereLine(m_data.qrySeries->SQL());
    try {
        // The figures are computed inside the catalogue's read callback, from both databases it
        // passes in.
        m_data.catalogue->read([&](const QSqlDatabase &series, const QSqlDatabase &forgen) {
            m_figures = CatalogueStatistics::compute(series, forgen, where);
        });
    } catch (const UserError &error) {
        // On a failed read the charts are drawn empty, and only then is the totals label
        // overwritten with the error, so draw() does not replace it.
        m_figures = {};
        draw();
        lblTotals->setText(error.text().in(m_data.siLangDispatcher->ActiveLanguage()));
        return;
    }
    draw();
}

void StatisticsWindow::draw()
{
    const int language = m_data.siLangDispatcher->ActiveLanguage();
    setWindowTitle(LanguageTables::statisticsText(QStringLiteral("Caption"), language));
    lblHeading->setText(LanguageTables::statisticsText(QStringLiteral("Heading"), language)
                            .arg(StatisticsText::seriesCounted(m_figures, language)));
    lblTotals->setText(StatisticsText::totals(m_figures, language).join(QLatin1Char('\n')));
    const QString axis = LanguageTables::statisticsText(QStringLiteral("SeriesAxis"), language);
    for (int i = 0; i < m_views.size(); ++i) {
        const Chart chart = StatisticsText::Charts[i];
        // The old chart is deleted only after the view holds the new one; setChart releases the
        // chart it replaces without deleting it.
        QChart *old = m_views[i]->chart();
        m_views[i]->setChart(barChart(StatisticsText::title(chart, language), axis,
                                      StatisticsText::bars(m_figures, chart, language), drawnAsRows(chart)));
        delete old;
    }
}
