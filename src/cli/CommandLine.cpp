/*
 * Builds each command's help text from its CliCommand and runs commands. runCommand gives a fresh
 * QCommandLineParser the command's options plus -h/--help, answers help first and checks the
 * number of positional arguments. When the command carries --password-file it installs the
 * password prompt, then calls command.run. A UsageError from any of these steps, or from run
 * itself, becomes a three-line message on err and ExitCode::BadUsage. The other helpers parse
 * numbers, turn line ends into LF and compare file names for the commands.
 */
#include "cli/CommandLine.h"

#include "cli/CliPasswords.h"
#include "platform/FileAccess.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace {

QString optionName(const QString &name)
{
    // One-letter names take one dash and others two: "h" gives "-h" and "help" gives "--help".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// "--series N", "-h, --help".
QString optionLabel(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << optionName(name);
    QString label = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        label += QLatin1Char(' ') + option.valueName();
    return label;
}

// Two columns, the second one lined up.
QString table(const QList<std::pair<QString, QString>> &rows)
{
    // The widest left cell sets the width, and every left cell is padded to it plus two spaces.
    // With "-h, --help" (10 characters) as the widest, every description starts after 2 + 12
    // characters.
    qsizetype width = 0;
    for (const auto &[left, right] : rows)
        width = std::max(width, left.size());
    QString text;
    for (const auto &[left, right] : rows)
        text += QStringLiteral("  ") + left.leftJustified(width + 2) + right + QLatin1Char('\n');
    return text;
}

QString indented(const QString &lines, int spaces)
{
    QString text;
    // Every piece of the split, including the last, gets the indent and a newline. Text ending in
    // '\n' therefore gains one indented empty line.
    for (const QString &line : lines.split(QLatin1Char('\n')))
        text += QString(spaces, QLatin1Char(' ')) + line + QLatin1Char('\n');
    return text;
}

const QCommandLineOption &helpOption()
{
    static const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this text."));
    return help;
}

// What the parser refused, the option named as it was typed.
QString parseProblem(const QCommandLineParser &line, const QStringList &arguments)
{
    const QStringList unknown = line.unknownOptionNames();
    if (unknown.isEmpty()) {
        // With no unknown option, Qt's own message is used, lowercased at its start so that it
        // reads on after "quindrelo-cli NAME: ".
        QString problem = line.errorText();
        if (!problem.isEmpty())
            problem[0] = problem[0].toLower();
        return problem;
    }
    // Qt reports the unknown name without dashes, so the arguments are searched for the spelling
    // actually used. A word such as "--x=1" is compared by its part before '=', and the search
    // stops at "--", after which nothing is an option.
    QString typed = optionName(unknown.first());
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        if (name.startsWith(QLatin1Char('-')) && name.mid(name.startsWith(QLatin1String("--")) ? 2 : 1) == unknown.first()) {
            typed = name;
            break;
        }
    }
    return QStringLiteral("unknown option '%1'.").arg(typed);
}

} // namespace

QString usageLine(const CliCommand &command)
{
    // A long synopsis goes on over indented lines.
    const QString synopsis = QString(command.synopsis).replace(QLatin1Char('\n'), QStringLiteral("\n      "));
    // trimmed drops the trailing space that an empty synopsis would leave.
    return QStringLiteral("quindrelo-cli %1 %2").arg(command.name, synopsis).trimmed();
}

QString commandHelp(const CliCommand &command)
{
    QString text = QStringLiteral("Usage: ") + usageLine(command) + QStringLiteral("\n\n") + command.description
                   + QLatin1Char('\n');
    if (!command.arguments.isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const CliArgument &argument : command.arguments)
            rows.append({argument.name, argument.description});
        text += QStringLiteral("\nArguments:\n") + table(rows);
    }
    QList<std::pair<QString, QString>> rows;
    for (const QCommandLineOption &option : command.options)
        rows.append({optionLabel(option), option.description()});
    rows.append({optionLabel(helpOption()), helpOption().description()});
    return text + QStringLiteral("\nOptions:\n") + table(rows);
}

QString commandEntry(const CliCommand &command)
{
    // Drops the program name from the usage line, so that "quindrelo-cli import OLD_FOLDER …" is
    // listed as "import OLD_FOLDER …".
    return QStringLiteral("  ") + usageLine(command).mid(QStringLiteral("quindrelo-cli ").size()) + QLatin1Char('\n')
           + indented(command.description, 6);
}

ExitCode runCommand(const CliCommand &command, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser line;
    // "-force" is "--force": no option has a one-letter name to combine with others.
    line.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    line.addOptions(command.options);
    line.addOption(helpOption());
    // QCommandLineParser treats the first word as the program name, so one is put before the words
    // that followed the command name.
    const bool parsed = line.parse(QStringList{QStringLiteral("quindrelo-cli")} + arguments);
    // Help is answered before every other check, so help for a command that needs arguments works
    // without them.
    if (line.isSet(helpOption())) {
        out << commandHelp(command);
        return ExitCode::Success;
    }
    try {
        if (!parsed)
            throw UsageError(parseProblem(line, arguments));
        const QStringList positional = line.positionalArguments();
        // With two arguments expected and one given, the message names the second argument as
        // missing. With three given, the third word is named as unexpected.
        if (positional.size() < command.arguments.size())
            throw UsageError(QStringLiteral("missing %1.").arg(command.arguments.at(positional.size()).name));
        if (positional.size() > command.arguments.size())
            throw UsageError(QStringLiteral("unexpected argument '%1'.").arg(positional.at(command.arguments.size())));
        // A command counts as taking passwords when it carries an option with the same names as
        // --password-file; nothing else marks it.
        const bool takesPasswords = std::any_of(command.options.begin(), command.options.end(), [](const QCommandLineOption &option) {
            return option.names() == passwordFileOption().names();
        });
        if (takesPasswords)
            takePasswordsFrom(line);
        return command.run(line, out, err);
    } catch (const UsageError &error) {
        err << "quindrelo-cli " << command.name << ": " << error.problem() << '\n'
            << "Usage: " << usageLine(command) << '\n'
            << "Try 'quindrelo-cli " << command.name << " --help' for its options.\n";
        return ExitCode::BadUsage;
    }
}

std::optional<int> wholeNumber(const QCommandLineParser &line, const QString &option)
{
    if (!line.isSet(option))
        return std::nullopt;
    const QString text = line.value(option);
    bool ok = false;
    // toInt fails on text and on values beyond int, so "12x" and "99999999999" are refused, as
    // well as "-1" through the bound.
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        throw UsageError(QStringLiteral("--%1 takes a whole number, not '%2'.").arg(option, text));
    return value;
}

QString terminalLines(const QString &message)
{
    // CRLF is replaced first so that it becomes one LF rather than two.
    return QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

bool sameFile(const QString &one, const QString &other)
{
    // Equal absolute names match without asking about links, which also covers a relative name and
    // the absolute name of the same place. Otherwise platform::sameFile decides.
    return QFileInfo(one).absoluteFilePath() == QFileInfo(other).absoluteFilePath() || platform::sameFile(one, other);
}

void requireDifferentFiles(const QString &input, const QString &output, const QString &problem)
{
    if (sameFile(input, output))
        throw UsageError(problem);
}
