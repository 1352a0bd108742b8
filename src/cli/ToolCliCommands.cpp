/*
 * Provides the rtf-text, rtf-roundtrip, update-publish and update-key commands as CliCommand
 * tables. Each handler reads its positional arguments by index from the parsed command line and
 * delegates the work to the RtfCli or UpdateCli functions. The RTF functions report success as a
 * bool, which doneOrFailed turns into an exit code. The update handlers return Success once their
 * call returns.
 */
#include "cli/ToolCliCommands.h"

#include "rtf/RtfCli.h"
#include "update/UpdateCli.h"

#include <QTextStream>

namespace {

// true maps to Success and false to Failure; there is no other outcome.
ExitCode doneOrFailed(bool done)
{
    return done ? ExitCode::Success : ExitCode::Failure;
}

ExitCode rtfText(const QCommandLineParser &line, QTextStream &out, QTextStream &err)
{
    return doneOrFailed(printRtfText(line.positionalArguments().at(0), out, err));
}

// The two paths are compared before roundTripRtf runs, so nothing is read or written when they
// name the same file.
ExitCode rtfRoundTrip(const QCommandLineParser &line, QTextStream &, QTextStream &err)
{
    const QStringList files = line.positionalArguments();
    requireDifferentFiles(files.at(0), files.at(1), QStringLiteral("the input and the output must be different files."));
    return doneOrFailed(roundTripRtf(files.at(0), files.at(1), err));
}

// --key is the only required option, and it is checked here rather than by the parser. The other
// options are copied as given: an unset value option yields an empty string, and it is left to
// publishFromCommandLine to choose any default.
ExitCode updatePublish(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    update::PublishRequest request;
    request.programFolder = line.positionalArguments().at(0);
    request.releaseFolder = line.positionalArguments().at(1);
    request.keyPath = line.value(QStringLiteral("key"));
    if (request.keyPath.isEmpty())
        throw UsageError(QStringLiteral("--key KEY.pem is required."));
    request.version = line.value(QStringLiteral("version"));
    // values() collects every occurrence of a repeatable option in command-line order; an absent
    // option gives an empty list.
    request.files = line.values(QStringLiteral("file"));
    request.cabinets = line.values(QStringLiteral("cabinet"));
    request.deletions = line.values(QStringLiteral("delete"));
    request.notesFolder = line.value(QStringLiteral("notes"));
    update::publishFromCommandLine(request, out);
    return ExitCode::Success;
}

// Only the private key's path is needed; the public key is printed to out.
ExitCode updateKey(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    update::printPublicKey(line.positionalArguments().at(0), out);
    return ExitCode::Success;
}

} // namespace

// The two RTF commands take no options, only positional files.
QList<CliCommand> rtfCliCommands()
{
    return {
        {QStringLiteral("rtf-text"),
         QStringLiteral("FILE.rtf"),
         QStringLiteral("Prints the text of an RTF file as UTF-8, one line per paragraph."),
         {{QStringLiteral("FILE.rtf"), QStringLiteral("the RTF file to read")}},
         {},
         rtfText},
        {QStringLiteral("rtf-roundtrip"),
         QStringLiteral("IN.rtf OUT.rtf"),
         QStringLiteral("Reads an RTF file and writes it again with Quindrelo's RTF writer."),
         {{QStringLiteral("IN.rtf"), QStringLiteral("the RTF file to read")},
          {QStringLiteral("OUT.rtf"), QStringLiteral("the file to write (never IN.rtf itself)")}},
         {},
         rtfRoundTrip},
    };
}

// update-publish needs two positional folders plus --key, which is enforced in updatePublish.
// update-key needs only the key file.
QList<CliCommand> updateCliCommands()
{
    return {
        {QStringLiteral("update-publish"),
         QStringLiteral("PROGRAM_FOLDER RELEASE_FOLDER --key KEY.pem [--version 1.0.1.0] [--file NAME]...\n"
                        "[--cabinet FILE.cab]... [--delete NAME]... [--notes FOLDER]"),
         QStringLiteral("Writes a signed update: RELEASE_FOLDER/wuQuindrelo/Quindrelo.INF and the files it lists\n"
                        "(by default the executables of PROGRAM_FOLDER). --notes holds whatsnew<CODE>.txt and\n"
                        "eula<CODE>.txt for the codes PT DE EN SP FR IT."),
         {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the built program folder to publish from")},
          {QStringLiteral("RELEASE_FOLDER"), QStringLiteral("where the release is written")}},
         {{{QStringLiteral("key")}, QStringLiteral("The maker's Ed25519 private key (PEM); required."), QStringLiteral("KEY.pem")},
          {{QStringLiteral("version")}, QStringLiteral("The version published; by default this build's."),
           QStringLiteral("VERSION")},
          {{QStringLiteral("file")}, QStringLiteral("A program file to publish, relative to PROGRAM_FOLDER; repeatable."),
           QStringLiteral("NAME")},
          {{QStringLiteral("cabinet")}, QStringLiteral("A cabinet whose entries become program files; repeatable."),
           QStringLiteral("FILE.cab")},
          {{QStringLiteral("delete")}, QStringLiteral("A program file the update removes; repeatable."),
           QStringLiteral("NAME")},
          {{QStringLiteral("notes")}, QStringLiteral("The folder of the release notes and licence texts."),
           QStringLiteral("FOLDER")}},
         updatePublish},
        {QStringLiteral("update-key"),
         QStringLiteral("KEY.pem"),
         QStringLiteral("Prints the public key to build the program with (-DQUINDRELO_UPDATE_PUBLIC_KEY=...)."),
         {{QStringLiteral("KEY.pem"), QStringLiteral("the maker's private key")}},
         {},
         updateKey},
    };
}
