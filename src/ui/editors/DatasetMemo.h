#pragma once

#include <QPlainTextEdit>

class Dataset;
class FieldLink;

// A read-only, borderless memo that shows one text field of a dataset's current row exactly as
// it is stored, on the background of the panel it sits on, in navy. The user can select and copy
// the text but not change it.
class DatasetMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    DatasetMemo(const QString &fieldName, QWidget *parent = nullptr);

    void setDataset(Dataset *dataset);

private:
    void showValue(const QVariant &value);

    FieldLink *m_link;
};
