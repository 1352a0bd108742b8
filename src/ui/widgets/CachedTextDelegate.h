#pragma once

#include <QCache>
#include <QFont>
#include <QStyledItemDelegate>

class QTextLayout;

// Paints a view's cells as the style's own item painter does, keeping each text's laid-out lines
// (shaped, elided where too wide) for the next paint of the same text in a cell of the same size.
// A grid shows the same texts again and again as its rows are re-read (every letter typed into a
// filter), and laying them out is most of what painting a cell costs. A cell the keeping cannot
// follow (wrapped or multi-line text, an icon or a tick, a style sheet) is painted by the style.
class CachedTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CachedTextDelegate(QObject *parent = nullptr);
    ~CachedTextDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Key
    {
        QString text;
        QSize area;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction;
        Qt::TextElideMode elision;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.area.width(), key.area.height(), int(key.alignment));
        }
    };
    struct LaidOut;

    const LaidOut &laidOut(const QStyleOptionViewItem &item, const QString &text, const QRect &area) const;
    // The current cell's frame, as the style draws it over the cell's text.
    static void drawFocusFrame(QPainter *painter, const QStyleOptionViewItem &item, const QStyle *style);

    mutable QCache<Key, LaidOut> m_texts;
    mutable QFont m_font; // the font the kept texts were laid out in
};
