#include "ui/widgets/RecordNavigator.h"

#include "app/ErrorBoundary.h"
#include "data/Dataset.h"
#include "ui/art/Art.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFocusFrame>
#include <QToolButton>

#include <utility>

namespace {

struct ButtonLook
{
    const char *objectName;
    const char *picture;
};

constexpr std::array<ButtonLook, RecordNavigator::ButtonCount> buttonLooks{{
    {"nbFirst", "NAV_FIRST"},
    {"nbPrior", "NAV_PRIOR"},
    {"nbNext", "NAV_NEXT"},
    {"nbLast", "NAV_LAST"},
}};

// What each button does, by Button.
constexpr std::array<void (Dataset::*)(), RecordNavigator::ButtonCount> moves{&Dataset::First, &Dataset::Prior,
                                                                              &Dataset::Next, &Dataset::Last};

constexpr std::array<std::pair<int, RecordNavigator::Button>, 6> keys{{
    {Qt::Key_Home, RecordNavigator::Button::First},
    {Qt::Key_Left, RecordNavigator::Button::Prior},
    {Qt::Key_Up, RecordNavigator::Button::Prior},
    {Qt::Key_Right, RecordNavigator::Button::Next},
    {Qt::Key_Down, RecordNavigator::Button::Next},
    {Qt::Key_End, RecordNavigator::Button::Last},
}};

constexpr int glyphSide = 2 * Art::GlyphSize;
// Room a caption leaves on either side: the style's frame and two clear pixels within it, so
// that the longest caption of the six languages does not touch the edges.
constexpr int captionMargin = 5;
// A caption wider than its button is set smaller, down to this size, rather than cut off
// (points, or pixels for a font sized in pixels as the main window's is).
constexpr qreal smallestCaptionPoints = 6.0;
constexpr int smallestCaptionPixels = 8;

} // namespace

RecordNavigator::RecordNavigator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LMDDBNavigator"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(buttonLooks[size_t(i)].objectName));
        button->setIcon(Art::icon(QLatin1String(buttonLooks[size_t(i)].picture)));
        button->setIconSize({glyphSide, glyphSide});
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The tool bar leaves room for four buttons of this size and no more.
        button->setFixedSize(ButtonSide, ButtonSide);
        // The navigator keeps the focus; its keys move the dataset.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, i] { BtnClick(Button(i)); });
        layout->addWidget(button);
        m_buttons[size_t(i)] = button;
    }
    updateButtons();
}

void RecordNavigator::setDataset(Dataset *dataset)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        m_connections << connect(dataset, &Dataset::currentChanged, this, &RecordNavigator::updateButtons)
                      << connect(dataset, &Dataset::rowsReset, this, &RecordNavigator::updateButtons)
                      << connect(dataset, &Dataset::stateChanged, this, &RecordNavigator::updateButtons)
                      << connect(dataset, &QObject::destroyed, this, &RecordNavigator::updateButtons, Qt::QueuedConnection);
    }
    updateButtons();
}

// By position rather than by the dataset's Bof and Eof: those only turn true after a move has
// run past an end, so a row reached by Next or by the grid would leave a dead button enabled.
void RecordNavigator::updateButtons()
{
    const bool active = m_dataset && m_dataset->Active() && m_dataset->RecordCount() > 0;
    const int row = active ? m_dataset->RecNo() : -1;
    const bool backward = active && row > 0;
    const bool forward = active && row >= 0 && row < m_dataset->RecordCount() - 1;
    button(Button::First)->setEnabled(backward);
    button(Button::Prior)->setEnabled(backward);
    button(Button::Next)->setEnabled(forward);
    button(Button::Last)->setEnabled(forward);
}

void RecordNavigator::BtnClick(Button which)
{
    if (!m_dataset || !button(which)->isEnabled())
        return;
    if (const std::optional<QString> error = ErrorBoundary::run([&] { (m_dataset->*moves[size_t(which)])(); })) {
        updateButtons();
        emit moveFailed(*error);
        return;
    }
    updateButtons();
    emit NavBtnClick(which);
}

bool RecordNavigator::applyTranslation(const QString &property, const QVariant &value)
{
    const bool captions = property == QLatin1String("ButtonCaptions");
    if (!captions && property != QLatin1String("ButtonHints"))
        return false;
    const QStringList entries = value.toStringList();
    for (int i = 0; i < ButtonCount && i < entries.size(); ++i) {
        QToolButton *target = m_buttons[size_t(i)];
        if (captions) {
            target->setText(entries.at(i));
            fitCaption(target);
        } else {
            const HintParts hint = splitHint(entries.at(i));
            target->setToolTip(hint.toolTip);
            target->setStatusTip(hint.statusTip);
        }
    }
    return true;
}

void RecordNavigator::keyPressEvent(QKeyEvent *event)
{
    for (const auto &[key, which] : keys) {
        if (event->key() == key) {
            BtnClick(which);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void RecordNavigator::fitCaption(QToolButton *target) const
{
    QFont face = font();
    const int room = ButtonSide - 2 * captionMargin;
    while (QFontMetrics(face).horizontalAdvance(target->text()) > room) {
        if (face.pixelSize() > 0) {
            if (face.pixelSize() <= smallestCaptionPixels)
                break;
            face.setPixelSize(face.pixelSize() - 1);
        } else {
            if (face.pointSizeF() <= smallestCaptionPoints)
                break;
            face.setPointSizeF(face.pointSizeF() - 0.5);
        }
    }
    target->setFont(face);
}

void RecordNavigator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        for (QToolButton *target : m_buttons)
            fitCaption(target);
    }
}

// The buttons fill the navigator, so the focus is shown by a frame just outside it.
void RecordNavigator::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (!m_focusFrame) {
        m_focusFrame = new QFocusFrame(this);
        // A ring in the selection colour rather than the style's solid black.
        QPalette ring = m_focusFrame->palette();
        ring.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
        m_focusFrame->setPalette(ring);
    }
    m_focusFrame->setWidget(this);
}

void RecordNavigator::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // An open menu borrows the keyboard only: the focus comes back when it closes, and the
    // frame stays meanwhile.
    if (m_focusFrame && event->reason() != Qt::PopupFocusReason)
        m_focusFrame->setWidget(nullptr);
}
