#include "ui/widgets/CachedTextDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <utility>

namespace {

// More cells than the largest screen shows at once; each keeps its glyphs, about a kilobyte.
constexpr qsizetype KeptTexts = 2048;

// Whether the style's item painter is the common one, whose text drawing this follows: a style
// sheet paints items its own way.
bool commonItemPainter(const QStyle *style)
{
    return !style->inherits("QStyleSheetStyle");
}

bool singleLine(const QString &text)
{
    for (const QChar c : text) {
        // Line breaks, and the separator of a text's shorter variants, which elision treats apart.
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0x9C))
            return false;
    }
    return true;
}

// Lays out `layout` in one line of `width`, as the style lays out an item's text.
qreal layOutLine(QTextLayout &layout, int width)
{
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

struct CachedTextDelegate::LaidOut
{
    LaidOut(const QString &text, const QFont &font)
        : layout(text, font)
    {
    }
    QTextLayout layout;
    QPointF position; // where the layout is drawn, from the text area's top left corner
};

CachedTextDelegate::CachedTextDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_texts(KeptTexts)
{
}

CachedTextDelegate::~CachedTextDelegate() = default;

const CachedTextDelegate::LaidOut &CachedTextDelegate::laidOut(const QStyleOptionViewItem &item, const QString &text,
                                                               const QRect &area) const
{
    if (item.font != m_font || item.font.resolveMask() != m_font.resolveMask()) {
        m_texts.clear();
        m_font = item.font;
    }
    Key key{text, area.size(), item.displayAlignment, item.direction, item.textElideMode};
    if (LaidOut *kept = m_texts.object(key))
        return *kept;

    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(item.direction);
    option.setAlignment(QStyle::visualAlignment(item.direction, item.displayAlignment));

    // Measured whole first: a text wider than its area is elided, and the height places it.
    QTextLayout whole(text, item.font);
    whole.setTextOption(option);
    layOutLine(whole, area.width());
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, item.displayAlignment,
                                             whole.boundingRect().size().toSize(), area);
    QString shown = text;
    if (whole.lineCount() > 0 && whole.lineAt(0).naturalTextWidth() > area.width())
        shown = QFontMetrics(item.font).elidedText(text, item.textElideMode, area.width());

    auto *laid = new LaidOut(shown, item.font);
    laid->layout.setTextOption(option);
    laid->layout.setCacheEnabled(true); // keeps the shaped glyphs for every later paint
    layOutLine(laid->layout, area.width());
    laid->position = QPointF(0, placed.top() - area.top());
    m_texts.insert(key, laid);
    return *laid;
}

void CachedTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget *widget = item.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QStyleOptionViewItem::ViewItemFeatures laidOutApart = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator
                                                                | QStyleOptionViewItem::HasDecoration;
    if ((item.features & laidOutApart) || (item.state & QStyle::State_Editing) || item.text.isEmpty()
        || !commonItemPainter(style) || !singleLine(item.text)) {
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        return;
    }

    // The background and the selection, as the style paints them for a cell without text (the
    // text's area does not depend on the text); the focus frame goes over the text, as there.
    const QString text = std::exchange(item.text, QString());
    const bool focused = item.state & QStyle::State_HasFocus;
    item.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    item.state |= focused ? QStyle::State_HasFocus : QStyle::State_None;

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
    QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(item.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QPalette::ColorRole role = item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;

    const LaidOut &laid = laidOut(item, text, area);
    painter->save();
    painter->setClipRect(item.rect);
    painter->setPen(item.palette.color(group, role));
    laid.layout.draw(painter, area.topLeft() + laid.position);
    if (focused)
        drawFocusFrame(painter, item, style);
    painter->restore();
}

void CachedTextDelegate::drawFocusFrame(QPainter *painter, const QStyleOptionViewItem &item, const QStyle *style)
{
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(item);
    frame.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &item, item.widget);
    frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    const QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    frame.backgroundColor = item.palette.color(group, item.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, item.widget);
}
