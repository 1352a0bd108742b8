/*
 * A combo box whose list is a sorted set of tickable names and whose shown text is kept apart from
 * the current item in m_text. addName keeps the model sorted, and every row insertion or removal
 * reaches clearChecks, so filling the list wipes ticks and text. The user's ticks arrive through
 * eventFilter, and the context menu actions call toggle, selectAll, deselectAll or invertAll. Each
 * of these changes the model's check states, rebuilds m_text through CheckedText and emits
 * changed(). paintEvent and the tool tip both use elidedText(), so the box shows m_text cut to the
 * edit field's width.
 */
#include "ui/editors/CheckedComboBox.h"

#include "data/TextCollation.h"
#include "ui/editors/CheckedText.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// True only when the catalogue collation puts `left` strictly before `right`; both are compared as
// UTF-8 bytes with their lengths.
bool alphabeticallyBefore(const QString &left, const QString &right)
{
    const QByteArray a = left.toUtf8();
    const QByteArray b = right.toUtf8();
    return compareCatalogueText(a.constData(), int(a.size()), b.constData(), int(b.size())) < 0;
}

} // namespace

CheckedComboBox::CheckedComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_model(new QStandardItemModel(this))
    , m_menu(new QMenu(this))
{
    setEditable(false);
    setModel(m_model);
    // Eleven lines before the list scrolls; showPopup reserves scroll bar width against this same
    // count.
    setMaxVisibleItems(DropDownLines);
    // A plain list under the box, as many lines as asked for, whatever menu-like popup the style
    // would draw otherwise; the delegate draws the tick boxes.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // A styled delegate draws the CheckStateRole tick box beside each name.
    setItemDelegate(new QStyledItemDelegate(this));
    // The box asks for room for at least eight characters, whatever the longest item.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);

    // Captions start empty and come later through the CapSelectAll, CapDeSelectAll and
    // CapInvertAll properties.
    m_selectAll = m_menu->addAction(QString(), this, &CheckedComboBox::selectAll);
    m_deselectAll = m_menu->addAction(QString(), this, &CheckedComboBox::deselectAll);
    m_invertAll = m_menu->addAction(QString(), this, &CheckedComboBox::invertAll);

    // Installed after the popup's own filters, so these run first.
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    // Names are never elided in the list, since showPopup widens it to the longest one.
    view()->setTextElideMode(Qt::ElideNone);

    // Any change to the rows clears every tick and the text, so one index can never keep a tick
    // meant for another name.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CheckedComboBox::clearChecks);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CheckedComboBox::clearChecks);
}

int CheckedComboBox::addName(const QString &name)
{
    int index = 0;
    // Linear scan to the first item the new name sorts strictly before; an equal name goes after
    // the existing ones, so duplicates are kept. For the items Drama and Horror, adding Comedy
    // gives 0 and adding Drama gives 1.
    while (index < m_model->rowCount() && !alphabeticallyBefore(name, m_model->item(index)->text()))
        ++index;
    auto *item = new QStandardItem(name);
    // ItemIsUserCheckable is left out, so the check state changes only through this class's own
    // calls.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    // The insertion fires rowsInserted, and with it clearChecks.
    m_model->insertRow(index, item);
    return index;
}

void CheckedComboBox::clearItems()
{
    // Each removal fires rowsRemoved and so clears the checks again; an empty list leaves the loop
    // at once.
    for (int index = m_model->rowCount() - 1; index >= 0; --index)
        m_model->removeRow(index);
}

QStringList CheckedComboBox::names() const
{
    QStringList result;
    for (int index = 0; index < m_model->rowCount(); ++index)
        result << m_model->item(index)->text();
    return result;
}

bool CheckedComboBox::isChecked(int index) const
{
    const QStandardItem *item = m_model->item(index);
    // An index outside the list has no item and counts as unticked.
    return item && item->checkState() == Qt::Checked;
}

QStringList CheckedComboBox::checkedNames() const
{
    QStringList result;
    for (int index = 0; index < m_model->rowCount(); ++index) {
        if (isChecked(index))
            result << m_model->item(index)->text();
    }
    return result;
}

void CheckedComboBox::setCheckedText(const QString &text)
{
    const QStringList parts = CheckedText::parts(text);
    for (int index = 0; index < m_model->rowCount(); ++index)
        setChecked(index, parts.contains(m_model->item(index)->text(), Qt::CaseSensitive));
    setText(text);
}

void CheckedComboBox::toggle(int index)
{
    const QStandardItem *item = m_model->item(index);
    // An index without an item changes nothing and emits nothing.
    if (!item)
        return;
    const bool checked = !isChecked(index);
    setChecked(index, checked);
    // Ticking appends the name and unticking removes it, so with the text "Drama", ticking Comedy
    // gives "Drama,Comedy".
    setText(checked ? CheckedText::withName(m_text, item->text()) : CheckedText::withoutName(m_text, item->text()));
    emit changed();
}

void CheckedComboBox::selectAll()
{
    for (int index = 0; index < m_model->rowCount(); ++index)
        setChecked(index, true);
    // Built in list order, so any earlier ticking order is lost.
    setText(CheckedText::join(names()));
    emit changed();
}

void CheckedComboBox::deselectAll()
{
    for (int index = 0; index < m_model->rowCount(); ++index)
        setChecked(index, false);
    setText(QString());
    emit changed();
}

void CheckedComboBox::invertAll()
{
    for (int index = 0; index < m_model->rowCount(); ++index)
        setChecked(index, !isChecked(index));
    setText(CheckedText::join(checkedNames()));
    emit changed();
}

QString CheckedComboBox::capSelectAll() const
{
    return m_selectAll->text();
}

void CheckedComboBox::setCapSelectAll(const QString &caption)
{
    m_selectAll->setText(caption);
}

QString CheckedComboBox::capDeSelectAll() const
{
    return m_deselectAll->text();
}

void CheckedComboBox::setCapDeSelectAll(const QString &caption)
{
    m_deselectAll->setText(caption);
}

QString CheckedComboBox::capInvertAll() const
{
    return m_invertAll->text();
}

void CheckedComboBox::setCapInvertAll(const QString &caption)
{
    m_invertAll->setText(caption);
}

void CheckedComboBox::showPopup()
{
    // Wide enough for the longest name with its tick box, never narrower than the box.
    QAbstractItemView *list = view();
    const int scrollBar = m_model->rowCount() > maxVisibleItems() ? list->verticalScrollBar()->sizeHint().width() : 0;
    // For a box 120 wide with content 150, frame 1 and at most eleven rows, the width is max(120,
    // 150 + 2 + 0 + 4) = 156.
    list->setMinimumWidth(std::max(width(), list->sizeHintForColumn(0) + 2 * list->frameWidth() + scrollBar + 4));
    QComboBox::showPopup();
}

bool CheckedComboBox::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *list = view();
    if (watched == list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            // Ticks the item under the pointer; the list stays open. Any button's release is
            // taken here, or the popup would close and pick an item.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = list->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && index.isValid())
                toggle(index.row());
            // Returning true keeps the popup from seeing the release.
            return true;
        }
        case QEvent::ContextMenu:
            // Shown at the pointer; the event is consumed so the popup does not close.
            m_menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        default:
            break;
        }
    } else if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Space and Select on the highlighted row tick it and are consumed; other keys reach the
        // popup's own handling.
        if (key == Qt::Key_Space || key == Qt::Key_Select) {
            if (list->currentIndex().isValid())
                toggle(list->currentIndex().row());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CheckedComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The label shows m_text without an item icon, not QComboBox's current item.
    option.currentIcon = QIcon();
    option.currentText = elidedText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CheckedComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel would step QComboBox's current item, which means nothing here.
    event->ignore();
}

void CheckedComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    // A new width may hide or reveal the end of the text, so the tool tip is worked out again.
    setToolTip(elidedText() == m_text ? QString() : m_text);
}

void CheckedComboBox::setChecked(int index, bool checked)
{
    if (QStandardItem *item = m_model->item(index))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckedComboBox::setText(const QString &text)
{
    // The same text needs neither a new tool tip nor a repaint.
    if (m_text == text)
        return;
    m_text = text;
    // The whole text as tool tip while the box is too narrow to show it.
    setToolTip(elidedText() == m_text ? QString() : m_text);
    update();
}

void CheckedComboBox::clearChecks()
{
    for (int index = 0; index < m_model->rowCount(); ++index)
        setChecked(index, false);
    setText(QString());
    // No item is "the current one" here; the list opens without a highlighted item.
    setCurrentIndex(-1);
}

QString CheckedComboBox::elidedText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The edit field's width less 4 pixels, never below zero; a cut text ends in an ellipsis.
    return fontMetrics().elidedText(m_text, Qt::ElideRight, std::max(0, field.width() - 4));
}
