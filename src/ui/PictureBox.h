#pragma once

#include <QFrame>
#include <QImage>

// Shows one picture, centred, reduced to fit when larger than the box (never enlarged), and
// nothing at all when it has none. Tells when the mouse moves over it.
class PictureBox : public QFrame
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void clear() { setImage({}); }
    const QImage &image() const { return m_image; }
    bool hasPicture() const { return !m_image.isNull(); }

signals:
    void mouseMoved();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    // The picture at the size it was last drawn: reduced once, not at every paint.
    QImage m_shown;
};
