/*
 * Keeps the actions in creation order and by name, and their execute and update handlers in hashes
 * keyed by action. A trigger goes through execute, which runs the handler under the error report.
 * Before each wait of the event loop, updateActions enables an action only when it has an execute
 * handler and its rule, if it has one, returns true without an error.
 */
#include "ui/ActionList.h"

#include "app/ErrorBoundary.h"
#include "ui/GeneralErrorReport.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>

ActionList::ActionList(GeneralErrorReport &errors, QObject *parent)
    : QObject(parent)
    , m_errors(errors)
{
    setObjectName(QStringLiteral("ActionList"));
    // Without an event dispatcher for the thread, only explicit updateActions calls refresh the
    // flags.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ActionList::updateActions);
}

QAction *ActionList::add(const QString &name, const QKeySequence &shortcut)
{
    auto *action = new QAction(this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // Disabled until the first update decides.
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, action] { execute(action); });
    m_actions.append(action);
    m_byName.insert(name, action);
    return action;
}

void ActionList::setExecute(QAction *action, std::function<void()> execute)
{
    m_execute.insert(action, std::move(execute));
}

void ActionList::setUpdate(QAction *action, std::function<bool()> enabled)
{
    m_update.insert(action, std::move(enabled));
}

void ActionList::execute(QAction *action)
{
    if (action->isCheckable())
        action->setChecked(!action->isChecked());
    const auto handler = m_execute.constFind(action);
    if (handler != m_execute.constEnd())
        m_errors.run(*handler);
}

bool ActionList::enabledByRule(QAction *action, const std::function<bool()> &rule)
{
    bool enabled = false;
    // A rule that throws counts as disabled, not as an uncaught error.
    const std::optional<QString> error = ErrorBoundary::run([&] { enabled = rule(); });
    if (!error)
        return enabled;
    // Reported once: the next idle moment would otherwise report it again, and again. Marked
    // before the box is shown, since the box's own event loop goes idle too.
    if (!m_failedRules.contains(action)) {
        // Never cleared, so a later failure of the same action's rule is not reported again.
        m_failedRules.insert(action);
        m_errors.report(*error);
    }
    return false;
}

void ActionList::updateActions()
{
    // A nested call, from an event loop started while the rules run, returns at once.
    if (m_updating)
        return;
    m_updating = true;
    // A copy, so a rule that adds actions does not disturb this loop.
    const QList<QAction *> actions = m_actions;
    for (QAction *action : actions) {
        bool enabled = false;
        if (m_execute.contains(action)) {
            const auto rule = m_update.constFind(action);
            enabled = rule == m_update.constEnd() || enabledByRule(action, *rule);
        }
        // Only real changes are set, so each idle moment does not emit changed signals for every
        // action.
        if (action->isEnabled() != enabled)
            action->setEnabled(enabled);
    }
    m_updating = false;
}
