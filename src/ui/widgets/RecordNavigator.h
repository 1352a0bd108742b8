#pragma once

#include "data/Dataset.h"
#include "ui/texts/Translator.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QFocusFrame;
class QToolButton;

// The record navigator: four buttons, first, prior, next and last, that move a dataset's
// current row (qrySeries), each with its glyph over its caption.
//
// A button is enabled when its move leads somewhere: first and prior when the current row is not
// the first, next and last when it is not the last; all are disabled while the dataset is closed
// or has no rows. Its objectName is "LMDDBNavigator", so the translator gives it the rows
// "ButtonCaptions" and "ButtonHints" (first, prior, next, last; hints "short|long": the short
// part is the tool tip, the long part the status-bar text). The buttons are 56 x 56 and take no
// focus; the navigator does, shown by a ring round it, and then Home, Left (or Up), Right (or
// Down) and End do what the buttons do.
class RecordNavigator : public QWidget, public TranslationTarget
{
    Q_OBJECT

public:
    enum class Button { First, Prior, Next, Last };
    Q_ENUM(Button)
    static constexpr int ButtonCount = 4;
    static constexpr int ButtonSide = 56;

    explicit RecordNavigator(QWidget *parent = nullptr);

    // The dataset it moves; not owned. nullptr, or the dataset's destruction, disables every button.
    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    // The button's widget: objectName "nbFirst", "nbPrior", "nbNext" or "nbLast".
    QToolButton *button(Button which) const { return m_buttons[size_t(which)]; }

    // Does what a click on the button does: when the button is enabled, moves the dataset and
    // then emits NavBtnClick. A refused move (a pending edit that cannot be posted) emits
    // moveFailed instead.
    void BtnClick(Button which);

    bool applyTranslation(const QString &property, const QVariant &value) override;

signals:
    // After a button moved the dataset.
    void NavBtnClick(RecordNavigator::Button button);
    // A move was refused; the message is for the user.
    void moveFailed(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateButtons();
    void fitCaption(QToolButton *target) const;

    std::array<QToolButton *, ButtonCount> m_buttons{};
    QPointer<Dataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
    QPointer<QFocusFrame> m_focusFrame;
};
