#pragma once

#include <QLabel>
#include <QString>

// A text that stands for a web address: blue and underlined, with a hand cursor. A click opens
// its address (the Jump property, which the window's language table sets) in the default web
// browser through the desktop's URL handler, and goes no further: the window under it does not
// see the click. When the desktop opens nothing (no browser), notOpened tells the address.
class LinkLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Jump READ Jump WRITE setJump)

public:
    explicit LinkLabel(QWidget *parent = nullptr);

    QString Jump() const { return m_jump; }
    void setJump(const QString &address) { m_jump = address; }

signals:
    void notOpened(const QString &address);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_jump;
};
