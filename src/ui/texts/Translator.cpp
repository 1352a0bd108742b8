/*
 * Applies a translation table to a window's objects. For each row with text in the chosen
 * language, apply() finds the component by name under the root and offers the row first to the
 * object's own TranslationTarget handler. Otherwise it uses the kind-specific helper here. Each
 * helper returns false when the object cannot take the property; apply() then logs the row and
 * adds it to m_unapplied, which is cleared at the start of every application. The constructor
 * applies the dispatcher's active language once and follows languageChanged afterwards.
 */
#include "ui/texts/Translator.h"

#include "lang/LanguageDispatcher.h"
#include "ui/texts/FontFaces.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QMetaProperty>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcTranslator, "quindrelo.lang.translator")

namespace {

// Gives the property name with a lower-case first letter: "CapSelectAll" becomes "capSelectAll";
// an empty name stays empty.
QString lowerFirst(const QString &name)
{
    QString s = name;
    if (!s.isEmpty())
        s[0] = s.at(0).toLower();
    return s;
}

// Write a declared property named `name` (or with a lower-case first letter) whose type is
// `type`, or a dynamic property the object already carries.
bool writeProperty(QObject *target, const QString &name, const QVariant &value, QMetaType type)
{
    const QMetaObject *meta = target->metaObject();
    // The exact name is tried before the lowered one. The first declared property found settles
    // the outcome: a read-only or wrongly typed match returns false without trying the other name.
    for (const QString &candidate : {name, lowerFirst(name)}) {
        const int index = meta->indexOfProperty(candidate.toLatin1().constData());
        if (index < 0)
            continue;
        const QMetaProperty property = meta->property(index);
        if (!property.isWritable() || property.metaType() != type)
            return false;
        return property.write(target, value);
    }
    // setProperty would add a new dynamic property under any name; here an unknown name returns
    // false instead, so the row is reported.
    if (target->dynamicPropertyNames().contains(name.toLatin1())) {
        target->setProperty(name.toLatin1().constData(), value);
        return true;
    }
    return false;
}

bool applyCaption(QObject *target, bool isRoot, const QString &text)
{
    // QAction and QMenu are matched first. A QMenu is itself a window widget and would otherwise
    // only get a window title. Any other widget gets a window title only when it is the root or a
    // window.
    if (auto *action = qobject_cast<QAction *>(target)) {
        action->setText(text);
    } else if (auto *menu = qobject_cast<QMenu *>(target)) {
        menu->setTitle(text);
    } else if (auto *label = qobject_cast<QLabel *>(target)) {
        label->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        button->setText(text);
    } else if (auto *group = qobject_cast<QGroupBox *>(target)) {
        group->setTitle(text);
    } else if (auto *widget = qobject_cast<QWidget *>(target); widget && (isRoot || widget->isWindow())) {
        widget->setWindowTitle(text);
    } else {
        // Any other object, including a child widget such as a QLineEdit, takes the caption
        // through a writable QString "text" property.
        return writeProperty(target, QStringLiteral("text"), text, QMetaType::fromType<QString>());
    }
    return true;
}

bool applyHint(QObject *target, const QString &hint)
{
    // Example: "Save|Saves the catalogue" gives the tool tip "Save" and the status tip "Saves the
    // catalogue".
    const HintParts parts = splitHint(hint);
    if (auto *action = qobject_cast<QAction *>(target)) {
        action->setToolTip(parts.toolTip);
        action->setStatusTip(parts.statusTip);
        return true;
    }
    if (auto *widget = qobject_cast<QWidget *>(target)) {
        widget->setToolTip(parts.toolTip);
        widget->setStatusTip(parts.statusTip);
        return true;
    }
    return false;
}

bool applyFont(QObject *target, const QString &property, const QString &value)
{
    const QMetaObject *meta = target->metaObject();
    const int index = meta->indexOfProperty("font");
    // Objects without a writable QFont "font" property decline both font rows.
    if (index < 0 || !meta->property(index).isWritable() || meta->property(index).metaType() != QMetaType::fromType<QFont>())
        return false;
    // The current font is read, changed and written back, so a Font.Size row keeps the family set
    // by a Font.Name row, and the reverse.
    QFont font = target->property("font").value<QFont>();
    if (property == QLatin1String("Font.Name")) {
        font.setFamilies(FontFaces::families(value));
    } else if (property == QLatin1String("Font.Size")) {
        bool ok = false;
        const int points = value.toInt(&ok);
        // Non-numeric text, zero or a negative size declines the row instead of setting a point
        // size.
        if (!ok || points <= 0)
            return false;
        font.setPointSize(points);
    } else {
        return false;
    }
    return target->setProperty("font", font);
}

bool applyList(QObject *target, const QString &property, const QStringList &entries)
{
    if (property == QLatin1String("Items")) {
        if (auto *combo = qobject_cast<QComboBox *>(target)) {
            // The old index is kept only while it exists in the new list; otherwise the combo box
            // is left with no selection (-1).
            const int current = combo->currentIndex();
            combo->clear();
            combo->addItems(entries);
            combo->setCurrentIndex(current < combo->count() ? current : -1);
            return true;
        }
        if (auto *list = qobject_cast<QListWidget *>(target)) {
            // A list that had no current row, or whose old row no longer exists, is left as
            // addItems leaves it.
            const int current = list->currentRow();
            list->clear();
            list->addItems(entries);
            if (current >= 0 && current < list->count())
                list->setCurrentRow(current);
            return true;
        }
    }
    // Any other list property, or "Items" on another class, goes to a QStringList property.
    return writeProperty(target, property, entries, QMetaType::fromType<QStringList>());
}

bool applyItem(QObject *target, const QString &property, const QString &text)
{
    // Example: "Columns[2].Title.Caption" sets the horizontal header text of column 2; any other
    // property name declines.
    static const QRegularExpression columnTitle(QStringLiteral("^Columns\\[([0-9]+)\\]\\.Title\\.Caption$"));
    const QRegularExpressionMatch match = columnTitle.match(property);
    auto *view = qobject_cast<QAbstractItemView *>(target);
    if (!match.hasMatch() || !view || !view->model())
        return false;
    return view->model()->setHeaderData(match.captured(1).toInt(), Qt::Horizontal, text);
}

} // namespace

HintParts splitHint(const QString &hint)
{
    // Only the first "|" splits: "a|b|c" gives the tool tip "a" and the status tip "b|c".
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {hint, hint};
    return {hint.left(bar), hint.mid(bar + 1)};
}

Translator::Translator(QObject *root, const TranslationTable &table, LanguageDispatcher *dispatcher)
    : QObject(root)
    , m_root(root)
    , m_table(table)
{
    Q_ASSERT(root && dispatcher);
    // Connected before the first apply, so every later switch is followed.
    connect(dispatcher, &LanguageDispatcher::languageChanged, this, [this](int language) { apply(language); });
    apply(dispatcher->ActiveLanguage());
}

QObject *Translator::findComponent(const QString &name) const
{
    // m_root is a QPointer and reads null once the root is gone; every lookup then finds nothing.
    if (!m_root)
        return nullptr;
    if (m_root->objectName() == name || QLatin1String(m_root->metaObject()->className()) == name)
        return m_root;
    // findChild searches recursively and returns the first match, which is why names must be
    // unique in the window.
    return m_root->findChild<QObject *>(name);
}

bool Translator::applyRow(QObject *target, const TranslationRow &row, int language) const
{
    const bool isList = row.kind == TranslationRow::Kind::List;
    const QVariant value = isList ? QVariant(row.list(language)) : QVariant(row.text(language));
    // A TranslationTarget gets a QStringList for list rows and a QString otherwise; the standard
    // handling runs only when it declines.
    if (auto *custom = dynamic_cast<TranslationTarget *>(target); custom && custom->applyTranslation(row.property, value))
        return true;

    switch (row.kind) {
    case TranslationRow::Kind::Caption:
        // Comparing with m_root lets the root widget take the caption as its window title even
        // when it is not a window.
        return applyCaption(target, target == m_root, row.text(language));
    case TranslationRow::Kind::Hint:
        return applyHint(target, row.text(language));
    case TranslationRow::Kind::Font:
        return applyFont(target, row.property, row.text(language));
    case TranslationRow::Kind::List:
        return applyList(target, row.property, row.list(language));
    case TranslationRow::Kind::Item:
        return applyItem(target, row.property, row.text(language));
    case TranslationRow::Kind::Property:
        return writeProperty(target, row.property, row.text(language), QMetaType::fromType<QString>());
    }
    return false;
}

void Translator::apply(int language)
{
    // Values outside Portuguese to LanguageCount, both ends included, leave m_language and
    // m_unapplied untouched and emit nothing.
    if (language < LanguageDispatcher::Portuguese || language > LanguageDispatcher::LanguageCount)
        return;
    m_language = language;
    m_unapplied.clear();
    for (const TranslationRow &row : m_table.rows()) {
        // An empty cell keeps what the component already shows, from the previous application or
        // its construction.
        if (row.isEmpty(language))
            continue;
        QObject *target = findComponent(row.component);
        QString reason;
        if (!target)
            reason = QStringLiteral("no component %1").arg(row.component);
        else if (!applyRow(target, row, language))
            reason = QStringLiteral("%1 (%2) cannot take %3")
                         .arg(row.component, QLatin1String(target->metaObject()->className()), row.property);
        if (reason.isEmpty())
            continue;
        // Each entry names the row, its source file and line, then the reason.
        const QString entry = QStringLiteral("%1 (%2:%3): %4").arg(row.name(), row.source).arg(row.line).arg(reason);
        qCWarning(lcTranslator).noquote() << "not applied:" << entry;
        m_unapplied << entry;
    }
    // Emitted after every row has been tried, even when some were not applied.
    emit languageApplied(language);
}
