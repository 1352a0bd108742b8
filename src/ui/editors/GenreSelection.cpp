/*
 * Creates the genre widgets on the panel and keeps the check list in step with the field `genero`
 * through a FieldLink. Tick changes reach store(), which writes the list text and posts. The
 * link's valueChanged reaches follow(), which sets the ticks from the field. m_storing makes
 * follow() ignore the signals raised during the write and post, and one follow() afterwards
 * applies the result.
 */
#include "ui/editors/GenreSelection.h"

#include "app/ErrorBoundary.h"
#include "data/Dataset.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/editors/CheckedComboBox.h"
#include "ui/editors/DatasetMemo.h"
#include "ui/editors/DesktopAlert.h"
#include "ui/editors/FieldLink.h"
#include "ui/editors/HelpButton.h"

#include <QWidget>

#include <optional>

namespace {

const QString GenreField = QStringLiteral("genero");

} // namespace

GenreSelection::GenreSelection(QWidget *panel, StringHolder *messages, DesktopAlert *alert)
    : QObject(panel)
    , m_messages(messages)
    , m_alert(alert)
    , m_list(new CheckedComboBox(panel))
    , m_stored(new DatasetMemo(GenreField, panel))
    , m_help(new HelpButton(QStringLiteral("LMDsbGenero"), panel))
    , m_genres(new FieldLink(GenreField, this))
{
    m_list->setObjectName(QStringLiteral("JvccbGeneros"));
    m_stored->setObjectName(QStringLiteral("DBMemo1"));
    m_stored->setFixedSize(266, 35);

    connect(m_list, &CheckedComboBox::changed, this, &GenreSelection::store);
    connect(m_genres, &FieldLink::valueChanged, this, &GenreSelection::follow);
    connect(m_help, &QAbstractButton::clicked, this, &GenreSelection::showHelp);
}

void GenreSelection::bind(Dataset *series)
{
    m_stored->setDataset(series);
    m_genres->setDataset(series);
}

void GenreSelection::refill(const QStringList &names)
{
    m_list->clearItems();
    for (const QString &name : names)
        m_list->addName(name);
    // Clearing the items drops the ticks, so they are set again from the field.
    follow();
}

void GenreSelection::showHelp()
{
    m_alert->execute({HelpWidth, HelpHeight}, HelpTime, m_messages->at(MessageIndex::Genres),
                     m_messages->at(MessageIndex::GenreHelp));
}

void GenreSelection::store()
{
    if (!m_genres->dataset())
        return;
    // Taken first: starting an edit on an empty catalogue begins a new row, which the list
    // would otherwise follow and clear.
    const QString text = m_list->text();
    m_storing = true;
    // The write and the post run inside ErrorBoundary::run, whose failure comes back as a message,
    // so the flag below is cleared before the error is emitted.
    const std::optional<QString> failure = ErrorBoundary::run([&] {
        m_genres->write(text);
        m_genres->dataset()->Post();
    });
    m_storing = false;
    follow();
    if (failure)
        emit errorOccurred(*failure);
}

void GenreSelection::follow()
{
    if (m_storing)
        return;
    const QVariant stored = m_genres->value();
    // A null field unticks everything.
    m_list->setCheckedText(stored.isNull() ? QString() : stored.toString());
}
