#include "ui/widgets/MessageDialogPrompter.h"

#include "lang/MessageText.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>

#include <utility>

namespace {

constexpr std::array<std::pair<MessageButton, QMessageBox::StandardButton>, 4> standardButtons{{
    {MessageButton::Yes, QMessageBox::Yes},
    {MessageButton::No, QMessageBox::No},
    {MessageButton::Ok, QMessageBox::Ok},
    {MessageButton::Cancel, QMessageBox::Cancel},
}};

QMessageBox::StandardButton standardButton(MessageButton button)
{
    for (const auto &[ours, standard] : standardButtons) {
        if (ours == button)
            return standard;
    }
    return QMessageBox::NoButton;
}

// By DialogType: warning, error, information, confirmation, custom.
constexpr std::array<QMessageBox::Icon, 5> icons{QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                                 QMessageBox::Question, QMessageBox::NoIcon};

} // namespace

MessageDialogPrompter::MessageDialogPrompter(QWidget *owner)
    : m_owner(owner)
{
}

int MessageDialogPrompter::titleBarWidth(const QString &title, const QFont &font)
{
    // The title in a bold face a little larger than the box's, and room for the window icon
    // and three title-bar buttons.
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() > 0 ? titleFont.pointSizeF() * 1.2 : 12);
    constexpr int TitleBarDecorations = 4 * 32;
    return QFontMetrics(titleFont).horizontalAdvance(title) + TitleBarDecorations;
}

std::unique_ptr<QMessageBox> MessageDialogPrompter::build(const MessageRequest &request, QWidget *owner)
{
    auto box = std::make_unique<QMessageBox>(owner);
    box->setWindowTitle(request.caption);
    // Texts carry user data (series names); none of it is markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(messageLines(request.text));
    box->setIcon(icons.at(size_t(request.type)));
    for (int i = 0; i < request.buttons.size(); ++i) {
        QAbstractButton *button = box->addButton(standardButton(request.buttons.at(i)));
        const QString title = request.titles.value(i);
        if (!title.isEmpty())
            button->setText(title);
    }
    if (const MessageButton chosen = request.defaultButton(); chosen != MessageButton::None)
        box->setDefaultButton(standardButton(chosen));
    // A box as wide as its title needs in the title bar, so that a short text does not cut it.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const int width = titleBarWidth(request.caption, box->font());
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

MessageButton MessageDialogPrompter::answerOf(QMessageBox &box, QAbstractButton *button)
{
    const QMessageBox::StandardButton standard = box.standardButton(button);
    for (const auto &[ours, theirs] : standardButtons) {
        if (theirs == standard)
            return ours;
    }
    return MessageButton::None;
}

MessageButton MessageDialogPrompter::prompt(const MessageRequest &request)
{
    const std::unique_ptr<QMessageBox> box = build(request, m_owner);
    m_sounds.play(request.soundIndex);
    box->exec();
    return answerOf(*box, box->clickedButton());
}
