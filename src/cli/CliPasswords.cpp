/*
 * Turns the password options into passwords, either from the first line of a named file or read
 * hidden at the terminal. takePasswordsFrom installs a prompt callback in cataloguekeys, and the
 * catalogue code calls it whenever a protected file is opened. Buffers that held a password are
 * wiped with sodium_memzero before they are dropped or an error is thrown. Each result is handed
 * over through passwordseal::Password::take.
 */
#include "cli/CliPasswords.h"

#include "app/CatalogueKeys.h"
#include "platform/FileAccess.h"
#include "platform/TerminalInput.h"

#include <QFile>

#include <memory>

#include <sodium.h>

namespace {

const QString PasswordFile = QStringLiteral("password-file");
// A password file is one line; a larger file is not one.
constexpr qint64 LargestPasswordFile = 4096;
constexpr int TerminalAttempts = 3;

} // namespace

QCommandLineOption passwordFileOption()
{
    return {{PasswordFile},
            QStringLiteral("Reads the catalogue's password from the first line of FILE (asked at a terminal without it)."),
            QStringLiteral("FILE")};
}

QCommandLineOption newPasswordFileOption()
{
    return {{QStringLiteral("new-password-file")},
            QStringLiteral("Reads the new password from the first line of FILE (asked twice at a terminal without it)."),
            QStringLiteral("FILE")};
}

passwordseal::Password passwordFromFile(const QString &path)
{
    QFile file(path);
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        throw UserError(ProgramText("FileNotRead", {ProgramText::path(path), ProgramText::verbatim(reason)}));
    // Reading one byte past the limit tells a file of exactly 4096 bytes from a larger one: a
    // 5000-byte file yields 4097 bytes here and is refused.
    QByteArray bytes = file.read(LargestPasswordFile + 1);
    if (bytes.size() > LargestPasswordFile || bytes.isEmpty()) {
        sodium_memzero(bytes.data(), size_t(bytes.size()));
        throw UserError(ProgramText("PasswordEmpty"));
    }
    // Without a newline, the whole content is the password. For "secret\r\n" the line is
    // "secret\r", and the CR is cut below, so files with Windows line ends give the same password.
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = bytes.left(end < 0 ? bytes.size() : end);
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    if (line.endsWith('\r'))
        line.chop(1);
    return passwordseal::Password::take(line);
}

void takePasswordsFrom(const QCommandLineParser &line)
{
    const QString file = line.value(PasswordFile);
    // Shared by every call of the callback and never reset, so the three terminal attempts cover
    // all requests made during the command, not each request separately.
    auto attempts = std::make_shared<int>(0);
    cataloguekeys::setPrompt([file, attempts](const cataloguekeys::PasswordRequest &request) -> std::optional<passwordseal::Password> {
        if (!file.isEmpty()) {
            // A request marked again means the password from the file was refused, so nothing is
            // returned instead of offering the same file once more.
            if (request.again)
                return std::nullopt;
            return passwordFromFile(file);
        }
        // The fourth call returns nothing: 1, 2 and 3 pass, and 4 > 3 refuses.
        if (++*attempts > TerminalAttempts)
            return std::nullopt;
        const QString prompt = request.question.in(ProgramText::English)
                               + (request.again ? QStringLiteral(" The password is wrong.") : QString()) + QStringLiteral(" Password: ");
        std::optional<QByteArray> answer = platform::readHiddenLine(prompt);
        if (!answer)
            return std::nullopt;
        return passwordseal::Password::take(*answer);
    });
}

std::optional<passwordseal::Password> passwordFrom(const QCommandLineParser &line, const QString &option,
                                                   const QString &prompt, bool confirm)
{
    if (line.isSet(option))
        return passwordFromFile(line.value(option));
    std::optional<QByteArray> answer = platform::readHiddenLine(prompt);
    if (!answer)
        return std::nullopt;
    if (confirm) {
        std::optional<QByteArray> again = platform::readHiddenLine(QStringLiteral("Again: "));
        // A second answer that could not be read counts as a mismatch.
        const bool same = again && *again == *answer;
        if (again)
            sodium_memzero(again->data(), size_t(again->size()));
        if (!same) {
            sodium_memzero(answer->data(), size_t(answer->size()));
            throw UserError(ProgramText("PasswordsDiffer"));
        }
    }
    return passwordseal::Password::take(*answer);
}
