#include "update/UpdateCli.h"

#include "update/DescriptionSignature.h"
#include "update/ReleasePublisher.h"

#include <QDir>
#include <QTextStream>

namespace {

constexpr int Success = 0;
constexpr int BadUsage = 2;

int badUsage(QTextStream &err, const QString &problem)
{
    err << "quindrelo-cli: " << problem << "\n\n" << updateCliUsage();
    return BadUsage;
}

int publishCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    update::PublishRequest request;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &option = args.at(i);
        if (!option.startsWith(QLatin1String("--"))) {
            positional << option;
            continue;
        }
        if (i + 1 >= args.size())
            return badUsage(err, QStringLiteral("%1 needs a value.").arg(option));
        const QString value = args.at(++i);
        if (option == QLatin1String("--key"))
            request.keyPath = value;
        else if (option == QLatin1String("--version"))
            request.version = value;
        else if (option == QLatin1String("--file"))
            request.files << value;
        else if (option == QLatin1String("--cabinet"))
            request.cabinets << value;
        else if (option == QLatin1String("--delete"))
            request.deletions << value;
        else if (option == QLatin1String("--notes"))
            request.notesFolder = value;
        else
            return badUsage(err, QStringLiteral("unknown option '%1'.").arg(option));
    }
    if (positional.size() != 2)
        return badUsage(err, QStringLiteral("update-publish takes a program folder and a release folder."));
    if (request.keyPath.isEmpty())
        return badUsage(err, QStringLiteral("update-publish needs --key PRIVATE_KEY.pem."));
    request.programFolder = positional.at(0);
    request.releaseFolder = positional.at(1);
    const update::UpdateDescription description = update::publishRelease(request);
    const QString path = QDir(QDir(request.releaseFolder).filePath(update::ReleaseSubfolder))
                             .filePath(update::DescriptionFileName);
    out << "Published version " << description.version.toString() << ": " << description.files.size() << " files, "
        << description.cabinets.size() << " cabinets, signed in " << path << ".\n";
    return Success;
}

int keyCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1)
        return badUsage(err, QStringLiteral("update-key takes the private key file."));
    const update::SigningKey key(args.at(0));
    out << key.publicKey().toBase64() << '\n';
    return Success;
}

} // namespace

QString updateCliUsage()
{
    return QStringLiteral(
        "  update-publish PROGRAM_FOLDER RELEASE_FOLDER --key KEY.pem [--version 1.0.1.0]\n"
        "                 [--file NAME]... [--cabinet FILE.cab]... [--delete NAME]... [--notes FOLDER]\n"
        "      Writes a signed update: RELEASE_FOLDER/wuQuindrelo/Quindrelo.INF and the files it lists\n"
        "      (by default the executables of PROGRAM_FOLDER). --notes holds whatsnew<CODE>.txt and\n"
        "      eula<CODE>.txt for the codes PT DE EN SP FR IT.\n"
        "  update-key KEY.pem\n"
        "      Prints the public key to build the program with (-DQUINDRELO_UPDATE_PUBLIC_KEY=...).\n");
}

int runUpdateCliCommand(const QString &command, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (command == QLatin1String("update-publish"))
        return publishCommand(arguments, out, err);
    if (command == QLatin1String("update-key"))
        return keyCommand(arguments, out, err);
    return badUsage(err, QStringLiteral("unknown command '%1'.").arg(command));
}
