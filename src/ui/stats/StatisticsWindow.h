#pragma once

#include "data/CatalogueStatistics.h"

#include <QWidget>

class ChangeDebouncer;
class DataModule;
class QChart;
class QChartView;
class QLabel;

// The statistics of the catalogue (View ▸ Statistics…): five bar charts drawn by Qt Charts
// (series per genre, decade, video format, producer and satisfaction band) and the totals of
// seasons, episodes and viewing time. It counts the series the grid shows: under a quick filter
// the heading says how many of all ("Statistics of 46 of 300 series"). It follows the grid's
// rows and the active language while it is open; the figures are read in SQL once the rows stop
// changing (a word typed into the quick filter is read once, not at each letter).
class StatisticsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit StatisticsWindow(DataModule &data, QWidget *parent = nullptr);
    ~StatisticsWindow() override;

    // Reads the figures again and redraws at once; nothing while the window is hidden.
    void refresh();

    const CatalogueStatistics::Figures &figures() const { return m_figures; }
    // The charts in the order of StatisticsText::Charts.
    QList<QChart *> charts() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void draw();

    DataModule &m_data;
    CatalogueStatistics::Figures m_figures;
    QLabel *lblHeading;
    QLabel *lblTotals;
    QList<QChartView *> m_views;
    ChangeDebouncer *m_followChanges = nullptr;
};
