#pragma once

#include "cli/ExitCode.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class QTextStream;

// A command line that does not fit its command. Reported in one line with the command's usage
// and a pointer to `quindrelo-cli COMMAND --help`; the exit code is BadUsage.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString &problem)
        : std::runtime_error(problem.toStdString())
        , m_problem(problem)
    {
    }
    const QString &problem() const { return m_problem; }

private:
    QString m_problem;
};

// One positional argument of a command, as its help names it.
struct CliArgument
{
    QString name;
    QString description;
};

// One command of quindrelo-cli: what its help shows, what its parser accepts, what it does.
// Every command takes exactly its positional arguments; -h and --help are always accepted.
struct CliCommand
{
    QString name;
    QString synopsis;    // what follows the name on the usage line
    QString description; // sentences, '\n' between the lines as they are shown
    QList<CliArgument> arguments;
    QList<QCommandLineOption> options;
    // Runs with a parser that has read a command line fitting the command. Throws UsageError
    // for what the parser cannot check (options that exclude each other, a bad number), and
    // UserError for a failure.
    std::function<ExitCode(const QCommandLineParser &line, QTextStream &out, QTextStream &err)> run;
};

// "quindrelo-cli NAME SYNOPSIS".
QString usageLine(const CliCommand &command);
// The text of `quindrelo-cli NAME --help`.
QString commandHelp(const CliCommand &command);
// The command's entry in the list of commands: its usage and description, indented.
QString commandEntry(const CliCommand &command);

// Parses `arguments` (the words after the command's name) for `command` and runs it: the help
// when asked for, a one-line error with the usage when the line does not fit. Throws what the
// command throws, UsageError excepted.
ExitCode runCommand(const CliCommand &command, const QStringList &arguments, QTextStream &out, QTextStream &err);

// The value of a numeric option as a whole number of at least 0; nothing when the option is not
// given. Throws UsageError for anything else.
std::optional<int> wholeNumber(const QCommandLineParser &line, const QString &option);

// A message of the program's tables as a terminal shows it: the tables' line breaks (CR) as LF.
QString terminalLines(const QString &message);

// Whether two names lead to one file: the same name, or names that lead to one file through a
// symbolic or hard link (a name of no file yet is always another file).
bool sameFile(const QString &one, const QString &other);
// A command that reads one file and writes another refuses one file under two names: throws
// UsageError.
void requireDifferentFiles(const QString &input, const QString &output, const QString &problem);
