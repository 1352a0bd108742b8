#pragma once

#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class Dataset;
class FieldLink;
class GeneralErrorReport;
class LanguageDispatcher;
class PictureBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;

// Keeps one widget showing one field of a dataset's current row: whenever the row changes, is
// read again or the field gets a new value. The bindings of input widgets write what the user
// enters back into the field, which puts the dataset into the editing state first; a refusal is
// reported and the stored value shown again. A binding is a child of its widget and goes with it.
class FieldBinding : public QObject
{
    Q_OBJECT

public:
    FieldBinding(Dataset *dataset, const QString &fieldName, QWidget *widget, GeneralErrorReport &errors);

    // Shows the field of the current row now; nothing while the dataset is closed or empty.
    void refresh();

protected:
    virtual void display(const QVariant &value) = 0;

    QVariant currentValue() const;
    void write(const QVariant &value);
    void writeTyped(const QString &text, const QString &refusal);
    // True while display() runs, so that a widget's change signals can tell it from user input.
    bool displaying() const { return m_displaying; }

private:
    void show(const QVariant &value);

    FieldLink *m_link;
    GeneralErrorReport &m_errors;
    bool m_displaying = false;
    bool m_writing = false;
};

// A binding that only shows the field, the way `show` puts it on its widget.
class DisplayBinding : public FieldBinding
{
public:
    DisplayBinding(Dataset *dataset, const QString &fieldName, QWidget *widget, GeneralErrorReport &errors,
                   std::function<void(const QVariant &)> show);

protected:
    void display(const QVariant &value) override { m_show(value); }

private:
    std::function<void(const QVariant &)> m_show;
};

// The field as a read-only text (DBTextPK).
void bindText(Dataset *dataset, const QString &fieldName, QLabel *label, GeneralErrorReport &errors);
// The stored picture (BMP); an empty or unreadable one shows nothing.
void bindPicture(Dataset *dataset, const QString &fieldName, PictureBox *box, GeneralErrorReport &errors);
// The synopsis box: shows the stored RTF with its formatting (a damaged document shows what can
// be recovered, a text that is not RTF at all is shown as it is) and stores what the user types
// as the RTF our writer produces.
//
// A stored synopsis is laid out only as far as the display limits go (rtf/RtfLimits.h), so that
// no document holds the window: the first part is shown with a notice that the rest is not,
// and the box is then read-only, so that the shortened text is never stored over the whole.
class RichTextBinding : public FieldBinding
{
public:
    RichTextBinding(Dataset *dataset, const QString &fieldName, QTextEdit *edit, GeneralErrorReport &errors);

    // The notice shown after a shortened synopsis, asked for in the active language.
    void setCutNotice(std::function<QString()> notice) { m_cutNotice = std::move(notice); }

protected:
    void display(const QVariant &value) override;

private:
    void replace(const QVariant &value);
    void edited();
    void store();
    void setShortened(bool shortened);

    QTextEdit *m_edit;
    bool m_storePending = false;
    bool m_madeReadOnly = false;
    std::function<QString()> m_cutNotice;
    // What the box shows, while nobody has edited it since: the stored text and the cut notice
    // it was shown with. The same again (the row read anew) is not read again.
    std::optional<std::pair<QVariant, QString>> m_shown;
};

// An edit box. Text fields are limited to the column's length; number fields take digits and a
// sign. A number the column cannot hold (too large, a lone sign) stays in the box and in the row
// exactly as typed, and saving the row is refused with a message in the active language until
// it is corrected or the edit cancelled: the box never stores a different number.
class LineEditBinding : public FieldBinding
{
public:
    LineEditBinding(Dataset *dataset, const QString &fieldName, QLineEdit *edit, const QString &tableName,
                    const LanguageDispatcher *language, GeneralErrorReport &errors);

protected:
    void display(const QVariant &value) override;

private:
    void edited(const QString &text);

    QLineEdit *m_edit;
    const LanguageDispatcher *m_language;
    bool m_number = false;
    qint64 m_minimum = 0;
    qint64 m_maximum = 0;
};

// A drop-down list of the rows of another dataset (names), storing the chosen row's key in the
// field: the format list shows the names of tblFormatos and stores the chosen ID in iFormato.
class LookupComboBinding : public FieldBinding
{
public:
    LookupComboBinding(Dataset *dataset, const QString &keyField, QComboBox *combo, Dataset *list,
                       const QString &listKeyField, const QString &listTextField, GeneralErrorReport &errors);

    // How a stored name is shown (a built-in name in the active language); the list is filled
    // anew with it now and on every fillItems().
    void setShownName(std::function<QString(const QString &)> shown);
    // Fills the list from the list dataset again, the field's row chosen.
    void fillItems();

protected:
    void display(const QVariant &value) override;

private:
    void chosen(int index);

    QComboBox *m_combo;
    Dataset *m_list;
    QString m_listKeyField;
    QString m_listTextField;
    std::function<QString(const QString &)> m_shown;
};
