#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

class Dataset;

// The rows of a dataset as a read-only table of chosen fields. Cells are read from the dataset
// when a view asks for them (nothing is copied), so a view over thousands of rows costs only
// the rows on screen. The vertical header marks the dataset's current row.
class SeriesTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        Qt::Alignment alignment = Qt::AlignLeft;
        // How a stored text is shown (a built-in name in the active language); as stored when empty.
        std::function<QString(const QString &)> shown = {};
    };

    SeriesTableModel(Dataset *dataset, QList<Column> columns, QObject *parent = nullptr);

    Dataset *dataset() const { return m_dataset; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The column titles, which the language tables set.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    // The cells are shown anew: what a column's `shown` gives has changed (the language).
    void showAgain();

private:
    void resetRows();
    void rowChanged(int row);
    void fieldChanged(const QString &field);
    void currentChanged(int row);
    void markCurrent();

    Dataset *m_dataset;
    QList<Column> m_columns;
    QList<int> m_fieldIndexes; // the dataset's index of each column's field
    QStringList m_titles;
    int m_rows = 0;
    int m_current = -1;
};
