/*
 * Loads a profile file once into a ProfileText and writes the whole text back through
 * durable::writeFile whenever a write needs it; m_existed and m_isText record what is on disk, so
 * the first write also creates a missing file or replaces binary content.
 */
#include "app/ProfileFile.h"

#include "app/DurableFile.h"
#include "app/UserError.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ProfileFile::ProfileFile(const QString &path)
    : m_path(path)
{
    QFile file(path);
    if (!file.exists())
        return;
    m_existed = true;
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        throw UserError(durable::cannotRead(path, ProgramText::verbatim(reason)));
    const QByteArray bytes = file.readAll();
    // Binary bytes leave m_text empty, so every read finds nothing until a write replaces the
    // file.
    m_isText = ProfileText::isText(bytes);
    if (m_isText)
        m_text = ProfileText(bytes);
}

std::optional<int> ProfileFile::readInteger(QByteArrayView section, QByteArrayView key) const
{
    const std::optional<QByteArray> value = m_text.value(section, key);
    return value ? parseProfileInteger(*value) : std::nullopt;
}

void ProfileFile::writeInteger(QByteArrayView section, QByteArrayView key, int value)
{
    writeText(section, key, QByteArray::number(value));
}

void ProfileFile::writeText(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    // Even an unchanged value is written when the file is missing or not text. The flags change
    // only after writeFile returns, so a throwing write leaves them as they were.
    if (m_text.setValue(section, key, value) || !m_existed || !m_isText) {
        durable::writeFile(m_path, m_text.toBytes());
        m_existed = true;
        m_isText = true;
    }
}
