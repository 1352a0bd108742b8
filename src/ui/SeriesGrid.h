#pragma once

#include <QTableView>

class Dataset;
class GeneralErrorReport;
class SeriesTableModel;

// The read-only catalogue grid: one whole row per series, its current row always the dataset's
// current row. Choosing a row (mouse or keys) moves the dataset; moving the dataset by any other
// means moves the grid.
class SeriesGrid : public QTableView
{
    Q_OBJECT

public:
    SeriesGrid(SeriesTableModel *model, GeneralErrorReport &errors, QWidget *parent = nullptr);

    SeriesTableModel *seriesModel() const { return m_model; }

    // The columns' designed widths, for a grid `designedWidth` wide. Wider, the grid shares what
    // it gains among the `sharing` columns in proportion to their designed widths (the rounding
    // remainder to the last of them); the others keep their widths. The widths are worked out
    // again only when the grid's size changes.
    void setColumnWidths(QList<int> widths, int designedWidth, QList<int> sharing);

signals:
    // The grid got the keyboard focus or the mouse entered it.
    void entered();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followDataset();
    void rowChosen(const QModelIndex &current);
    void applyColumnWidths();

    SeriesTableModel *m_model;
    Dataset *m_dataset;
    GeneralErrorReport &m_errors;
    bool m_following = false;
    QList<int> m_designedWidths;
    int m_designedWidth = 0;
    QList<int> m_sharing;
};
