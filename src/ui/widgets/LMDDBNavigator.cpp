/*
 * Lays out four tool buttons that move a Dataset to its first, prior, next or last row, and sends
 * both clicks and the Home, End and arrow keys through BtnClick. The static tables below are
 * indexed by Button, so their order must follow that enum. setDataset subscribes to the dataset's
 * signals so that updateButtons re-enables the buttons whenever the row, the rows or the state
 * change. The navigator keeps the focus itself and paints its own focus frame in the margin the
 * layout leaves round the buttons.
 */
#include "LMDDBNavigator.h"

#include "Art.h"
#include "Dataset.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>

#include <utility>

namespace {

// Object name and Art picture key for one button, in Button order.
struct ButtonLook
{
    const char *objectName;
    const char *picture;
};

constexpr std::array<ButtonLook, LMDDBNavigator::ButtonCount> buttonLooks{{
    {"nbFirst", "NAV_FIRST"},
    {"nbPrior", "NAV_PRIOR"},
    {"nbNext", "NAV_NEXT"},
    {"nbLast", "NAV_LAST"},
}};

// What each button does, by Button.
constexpr std::array<void (Dataset::*)(), LMDDBNavigator::ButtonCount> moves{&Dataset::First, &Dataset::Prior,
                                                                              &Dataset::Next, &Dataset::Last};

// Up and Down repeat Left and Right; a key not listed here falls through to QWidget.
constexpr std::array<std::pair<int, LMDDBNavigator::Button>, 6> keys{{
    {Qt::Key_Home, LMDDBNavigator::Button::First},
    {Qt::Key_Left, LMDDBNavigator::Button::Prior},
    {Qt::Key_Up, LMDDBNavigator::Button::Prior},
    {Qt::Key_Right, LMDDBNavigator::Button::Next},
    {Qt::Key_Down, LMDDBNavigator::Button::Next},
    {Qt::Key_End, LMDDBNavigator::Button::Last},
}};

// Room around the buttons for the focus frame.
constexpr int focusMargin = 2;
constexpr int glyphSide = 2 * Art::GlyphSize;

} // namespace

LMDDBNavigator::LMDDBNavigator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LMDDBNavigator"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(focusMargin, focusMargin, focusMargin, focusMargin);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(buttonLooks[size_t(i)].objectName));
        button->setIcon(Art::icon(QLatin1String(buttonLooks[size_t(i)].picture)));
        button->setIconSize({glyphSide, glyphSide});
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The width may grow past ButtonSide for a long caption, while the height stays fixed.
        button->setMinimumSize(ButtonSide, ButtonSide);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // The navigator keeps the focus; its keys move the dataset.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, i] { BtnClick(Button(i)); });
        layout->addWidget(button);
        m_buttons[size_t(i)] = button;
    }
    updateButtons();
}

void LMDDBNavigator::setDataset(Dataset *dataset)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        // The destroyed connection is queued, so the refresh runs from the event loop once the
        // dataset is gone rather than during its destruction.
        m_connections << connect(dataset, &Dataset::currentChanged, this, &LMDDBNavigator::updateButtons)
                      << connect(dataset, &Dataset::rowsReset, this, &LMDDBNavigator::updateButtons)
                      << connect(dataset, &Dataset::stateChanged, this, &LMDDBNavigator::updateButtons)
                      << connect(dataset, &QObject::destroyed, this, &LMDDBNavigator::updateButtons, Qt::QueuedConnection);
    }
    updateButtons();
}

// By position rather than by the dataset's Bof and Eof: those only turn true after a move has
// run past an end, so a row reached by Next or by the grid would leave a dead button enabled.
void LMDDBNavigator::updateButtons()
{
    // Example: with 5 rows, RecNo 0 enables only Next and Last, RecNo 4 enables only First and
    // Prior, and a single row enables none.
    const bool active = m_dataset && m_dataset->Active() && m_dataset->RecordCount() > 0;
    const int row = active ? m_dataset->RecNo() : -1;
    const bool backward = active && row > 0;
    const bool forward = active && row >= 0 && row < m_dataset->RecordCount() - 1;
    button(Button::First)->setEnabled(backward);
    button(Button::Prior)->setEnabled(backward);
    button(Button::Next)->setEnabled(forward);
    button(Button::Last)->setEnabled(forward);
}

void LMDDBNavigator::BtnClick(Button which)
{
    // The enabled check also covers key presses, which reach here without a button, so the keys
    // cannot move past either end.
    if (!m_dataset || !button(which)->isEnabled())
        return;
    try {
        (m_dataset->*moves[size_t(which)])();
    } catch (const UserError &error) {
        // The buttons are refreshed even after a refused move, and NavBtnClick is sent only after
        // a move that returns normally.
        updateButtons();
        emit moveFailed(error.message());
        return;
    }
    updateButtons();
    emit NavBtnClick(which);
}

bool LMDDBNavigator::applyTranslation(const QString &property, const QVariant &value)
{
    // Any other property returns false for the caller to handle; entries past the fourth are
    // ignored, and a short list leaves the later buttons unchanged.
    const bool captions = property == QLatin1String("ButtonCaptions");
    if (!captions && property != QLatin1String("ButtonHints"))
        return false;
    const QStringList entries = value.toStringList();
    for (int i = 0; i < ButtonCount && i < entries.size(); ++i) {
        QToolButton *target = m_buttons[size_t(i)];
        if (captions) {
            target->setText(entries.at(i));
        } else {
            // Each hint is split into a tool tip and a status-bar text.
            const HintParts hint = splitHint(entries.at(i));
            target->setToolTip(hint.toolTip);
            target->setStatusTip(hint.statusTip);
        }
    }
    return true;
}

void LMDDBNavigator::keyPressEvent(QKeyEvent *event)
{
    for (const auto &[key, which] : keys) {
        if (event->key() == key) {
            BtnClick(which);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void LMDDBNavigator::paintEvent(QPaintEvent *)
{
    // Only the focus frame is drawn here, and nothing at all without focus.
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void LMDDBNavigator::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repaint so the frame appears or disappears with the focus.
    update();
}

void LMDDBNavigator::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
