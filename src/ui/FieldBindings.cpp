#include "ui/FieldBindings.h"

#include "data/CatalogueSchema.h"
#include "data/Dataset.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "rtf/RtfLimits.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "ui/editors/FieldLink.h"
#include "ui/GeneralErrorReport.h"
#include "ui/PictureBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

// ---- FieldBinding ----

FieldBinding::FieldBinding(Dataset *dataset, const QString &fieldName, QWidget *widget, GeneralErrorReport &errors)
    : QObject(widget)
    , m_link(new FieldLink(fieldName, this))
    , m_errors(errors)
{
    m_link->setDataset(dataset);
    // Connected after the link reports its first value: the subclass shows it when it is built.
    connect(m_link, &FieldLink::valueChanged, this, &FieldBinding::show);
}

QVariant FieldBinding::currentValue() const
{
    return m_link->value();
}

void FieldBinding::refresh()
{
    show(currentValue());
}

void FieldBinding::show(const QVariant &value)
{
    // The echo of the user's own input leaves the widget, and the cursor in it, alone.
    if (m_writing)
        return;
    m_displaying = true;
    display(value);
    m_displaying = false;
}

void FieldBinding::write(const QVariant &value)
{
    m_writing = true;
    const bool stored = m_errors.run([&] { m_link->write(value); });
    m_writing = false;
    if (!stored)
        refresh();
}

void FieldBinding::writeTyped(const QString &text, const QString &refusal)
{
    m_writing = true;
    const bool stored = m_errors.run([&] { m_link->writeTyped(text, refusal); });
    m_writing = false;
    if (!stored)
        refresh();
}

// ---- display bindings ----

DisplayBinding::DisplayBinding(Dataset *dataset, const QString &fieldName, QWidget *widget, GeneralErrorReport &errors,
                               std::function<void(const QVariant &)> show)
    : FieldBinding(dataset, fieldName, widget, errors)
    , m_show(std::move(show))
{
    refresh();
}

void bindText(Dataset *dataset, const QString &fieldName, QLabel *label, GeneralErrorReport &errors)
{
    new DisplayBinding(dataset, fieldName, label, errors, [label](const QVariant &value) { label->setText(value.toString()); });
}

void bindPicture(Dataset *dataset, const QString &fieldName, PictureBox *box, GeneralErrorReport &errors)
{
    // The same picture again (the row read anew after a save or a new order) is not decoded again.
    new DisplayBinding(dataset, fieldName, box, errors, [box, shownBytes = QByteArray()](const QVariant &value) mutable {
        const QByteArray bytes = value.toByteArray();
        if (!bytes.isEmpty() && bytes == shownBytes && box->hasPicture())
            return;
        shownBytes = bytes;
        box->setImage(bytes.isEmpty() ? QImage() : QImage::fromData(bytes));
    });
}

namespace {

// The synopsis column holds the RTF document as text; RTF is 7-bit, and a text that is not
// keeps its characters.
QByteArray rtfBytes(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    const QString text = value.toString();
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    }
    return text.toLatin1();
}

} // namespace

RichTextBinding::RichTextBinding(Dataset *dataset, const QString &fieldName, QTextEdit *edit, GeneralErrorReport &errors)
    : FieldBinding(dataset, fieldName, edit, errors)
    , m_edit(edit)
{
    QObject::connect(m_edit, &QTextEdit::textChanged, this, [this] { edited(); });
    refresh();
}

void RichTextBinding::display(const QVariant &value)
{
    std::pair<QVariant, QString> shown{value, m_cutNotice ? m_cutNotice() : QString()};
    if (m_shown && *m_shown == shown && !value.isNull())
        return;
    // The vertical scroll bar stays as it is while the document is replaced: the empty document
    // in between would hide it and the new one show it again, and every change of the viewport's
    // width lays the whole synopsis out anew. Once the new one is in, it shows as it needs.
    const Qt::ScrollBarPolicy policy = m_edit->verticalScrollBarPolicy();
    if (policy == Qt::ScrollBarAsNeeded)
        m_edit->setVerticalScrollBarPolicy(m_edit->verticalScrollBar()->isVisible() ? Qt::ScrollBarAlwaysOn
                                                                                     : Qt::ScrollBarAlwaysOff);
    replace(value);
    m_edit->setVerticalScrollBarPolicy(policy);
    m_shown = std::move(shown);
}

void RichTextBinding::replace(const QVariant &value)
{
    m_edit->clear();
    if (value.isNull()) {
        setShortened(false);
        return;
    }
    const rtf::DisplayLimits bounds;
    const RtfReadLimits limits{bounds.characters, bounds.paragraphs, bounds.longestWord};
    RtfReadResult read = RtfReader::read(rtfBytes(value), m_edit->document(), limits);
    if (!read.ok)
        read = RtfReader::readPlainText(value.toString(), m_edit->document(), limits);
    if (read.cut && m_cutNotice) {
        QTextCursor end(m_edit->document());
        end.movePosition(QTextCursor::End);
        QTextCharFormat format;
        format.setFontItalic(true);
        format.setForeground(m_edit->palette().color(QPalette::PlaceholderText));
        end.insertBlock(QTextBlockFormat(), format);
        end.insertText(m_cutNotice(), format);
    }
    setShortened(read.cut || read.wordsBroken);
}

void RichTextBinding::setShortened(bool shortened)
{
    if (shortened && !m_edit->isReadOnly()) {
        m_edit->setReadOnly(true);
        m_madeReadOnly = true;
    } else if (!shortened && m_madeReadOnly) {
        m_edit->setReadOnly(false);
        m_madeReadOnly = false;
    }
}

void RichTextBinding::edited()
{
    if (displaying() || m_edit->isReadOnly())
        return;
    m_shown.reset(); // the box no longer shows the stored text
    // Writing the whole document is deferred to the end of the current batch of input, so that
    // a burst of typing is written once; the row enters the editing state at the first key.
    if (!m_storePending) {
        m_storePending = true;
        QTimer::singleShot(0, this, [this] { store(); });
    }
}

void RichTextBinding::store()
{
    m_storePending = false;
    write(QString::fromLatin1(RtfWriter::write(*m_edit->document())));
}

// ---- LineEditBinding ----

LineEditBinding::LineEditBinding(Dataset *dataset, const QString &fieldName, QLineEdit *edit, const QString &tableName,
                                 const LanguageDispatcher *language, GeneralErrorReport &errors)
    : FieldBinding(dataset, fieldName, edit, errors)
    , m_edit(edit)
    , m_language(language)
{
    using Kind = CatalogueSchema::FieldSpec::Kind;
    if (const auto spec = CatalogueSchema::fieldSpec(tableName, fieldName)) {
        if (spec->kind == Kind::Integer) {
            m_number = true;
            m_minimum = spec->minimum;
            m_maximum = spec->maximum;
            // Digits and a sign only, whatever the locale's separators.
            static const QRegularExpression numberText(QStringLiteral("[+-]?[0-9]{0,10}"));
            m_edit->setValidator(new QRegularExpressionValidator(numberText, m_edit));
        } else if (spec->kind == Kind::Text && spec->maxLength > 0 && spec->maxLength < m_edit->maxLength()) {
            m_edit->setMaxLength(spec->maxLength);
        }
    }
    QObject::connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) { edited(text); });
    refresh();
}

void LineEditBinding::display(const QVariant &value)
{
    const QString text = value.toString();
    if (m_edit->text() != text)
        m_edit->setText(text);
    // A value longer than the box shows its start, as a reader looks for it (setText leaves the
    // cursor, and the view, at the end). The user's own typing never comes through here.
    m_edit->setCursorPosition(0);
}

void LineEditBinding::edited(const QString &text)
{
    if (!m_number) {
        write(text);
        return;
    }
    const int language = m_language ? m_language->ActiveLanguage() : LanguageDispatcher::Portuguese;
    writeTyped(text, LanguageTables::programMessage(QStringLiteral("NumberOutOfRange"), language)
                         .arg(text)
                         .arg(m_minimum)
                         .arg(m_maximum));
}

// ---- LookupComboBinding ----

LookupComboBinding::LookupComboBinding(Dataset *dataset, const QString &keyField, QComboBox *combo, Dataset *list,
                                       const QString &listKeyField, const QString &listTextField, GeneralErrorReport &errors)
    : FieldBinding(dataset, keyField, combo, errors)
    , m_combo(combo)
    , m_list(list)
    , m_listKeyField(listKeyField)
    , m_listTextField(listTextField)
{
    m_combo->setEditable(false);
    QObject::connect(m_list, &Dataset::rowsReset, this, &LookupComboBinding::fillItems);
    QObject::connect(m_combo, &QComboBox::activated, this, [this](int index) { chosen(index); });
    fillItems();
}

void LookupComboBinding::fillItems()
{
    m_combo->clear();
    const int key = m_list->fieldIndex(m_listKeyField);
    const int text = m_list->fieldIndex(m_listTextField);
    if (m_list->Active() && key >= 0 && text >= 0) {
        for (int row = 0; row < m_list->RecordCount(); ++row) {
            const QString name = m_list->valueAt(row, text).toString();
            m_combo->addItem(m_shown ? m_shown(name) : name, m_list->valueAt(row, key));
        }
    }
    refresh();
}

void LookupComboBinding::setShownName(std::function<QString(const QString &)> shown)
{
    m_shown = std::move(shown);
    fillItems();
}

void LookupComboBinding::display(const QVariant &value)
{
    m_combo->setCurrentIndex(value.isNull() ? -1 : m_combo->findData(value.toLongLong()));
}

void LookupComboBinding::chosen(int index)
{
    const QVariant key = m_combo->itemData(index);
    if (key.isValid() && key != currentValue())
        write(key);
}

