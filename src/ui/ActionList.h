#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

class GeneralErrorReport;
class QAction;

// The window's commands. Each action runs its execute handler when triggered and takes its
// enabled flag from its update handler; the update handlers run whenever the application becomes
// idle (the event loop is about to wait for input), so an enabled flag is always a function of
// the state, never something a command remembers to set. An action without an execute handler
// has no work to do and stays disabled.
//
// An update handler runs outside any command, from the event loop itself, so it runs inside the
// error boundary like every handler: one that fails leaves its action disabled, and its error is
// reported once (not at every idle moment after it).
//
// Check marks belong to the handlers: the toggle Qt makes on a checkable action before it
// triggers is undone, so the handler sees the marks as they were and sets them itself.
class ActionList : public QObject
{
    Q_OBJECT

public:
    ActionList(GeneralErrorReport &errors, QObject *parent);

    // A new action named `name` (its objectName, which the language tables use).
    QAction *add(const QString &name, const QKeySequence &shortcut = {});
    QAction *action(const QString &name) const { return m_byName.value(name); }
    const QList<QAction *> &actions() const { return m_actions; }

    void setExecute(QAction *action, std::function<void()> execute);
    void setUpdate(QAction *action, std::function<bool()> enabled);

    // Runs every update handler now (the idle hook does the same).
    void updateActions();

private:
    void execute(QAction *action);
    bool enabledByRule(QAction *action, const std::function<bool()> &rule);

    GeneralErrorReport &m_errors;
    QList<QAction *> m_actions;
    QHash<QString, QAction *> m_byName;
    QHash<QAction *, std::function<void()>> m_execute;
    QHash<QAction *, std::function<bool()>> m_update;
    QSet<QAction *> m_failedRules; // reported already
    bool m_updating = false;       // a report's own event loop goes idle too
};
