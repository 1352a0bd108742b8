/*
 * Classifies a stored picture value. A value starting with "BM" is taken as it is. Otherwise the
 * value must start with the Access object signature, and the header-size word at offset 2 says
 * where the OLE1 fields begin. Fields reads those fields in order with bounds checks. A failed
 * read, another class name, or native data that is not a BMP gives Unknown with a problem text.
 */
#include "data/access/StoredPicture.h"

#include <QtEndian>

namespace StoredPicture {

namespace {

constexpr quint16 AccessObjectSignature = 0x1C15;
constexpr quint16 Ole1Version = 0x0501;
constexpr quint32 EmbeddedObject = 2;

bool isBitmap(QByteArrayView bytes)
{
    return bytes.startsWith("BM");
}

// Reads the little-endian fields of an OLE1 object one after the other, never past the end.
class Fields
{
public:
    Fields(QByteArrayView bytes, qsizetype position)
        : m_bytes(bytes)
        , m_position(position)
    {
    }

    bool number(quint32 &value)
    {
        // A negative position, or fewer than 4 bytes left, returns false and leaves the position
        // unchanged.
        if (m_position < 0 || m_bytes.size() - m_position < 4)
            return false;
        value = qFromLittleEndian<quint32>(m_bytes.data() + m_position);
        m_position += 4;
        return true;
    }

    // A field made of its length and then that many bytes.
    bool counted(QByteArrayView &value)
    {
        quint32 length = 0;
        // The length is compared in 64 bits; with 10 bytes left, a length of 12 returns false.
        if (!number(length) || quint64(length) > quint64(m_bytes.size() - m_position))
            return false;
        value = m_bytes.sliced(m_position, length);
        m_position += length;
        return true;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_position;
};

Reading unknown(const ProgramText &problem)
{
    return {Form::Unknown, {}, problem};
}

} // namespace

Reading read(const QByteArray &stored)
{
    if (isBitmap(stored))
        return {Form::Bitmap, stored, {}};
    if (stored.size() < 4 || qFromLittleEndian<quint16>(stored.constData()) != AccessObjectSignature)
        return unknown(ProgramText("PictureNotRecognised", {ProgramText::number(stored.size()), ProgramText::verbatim(QString::fromLatin1(stored.left(8).toHex(' ')))}));
    // A header size beyond the data makes the first number() call fail.
    const quint16 headerSize = qFromLittleEndian<quint16>(stored.constData() + 2);
    Fields fields(stored, headerSize);
    quint32 version = 0;
    quint32 format = 0;
    QByteArrayView className;
    QByteArrayView topic;
    QByteArrayView item;
    QByteArrayView native;
    // Only the low 16 bits of the version word are compared.
    if (!fields.number(version) || (version & 0xffff) != Ole1Version || !fields.number(format) || format != EmbeddedObject
        || !fields.counted(className) || !fields.counted(topic) || !fields.counted(item) || !fields.counted(native))
        return unknown(ProgramText("PictureObjectUnreadable", {ProgramText::number(stored.size())}));
    // A trailing NUL is dropped before the class name is compared.
    const QByteArray name = className.toByteArray().chopped(className.endsWith('\0') ? 1 : 0);
    if (name != "PBrush" || !isBitmap(native))
        return unknown(ProgramText("PictureObjectOtherClass", {ProgramText::verbatim(QString::fromLatin1(name))}));
    return {Form::WrappedBitmap, native.toByteArray(), {}};
}

} // namespace StoredPicture
