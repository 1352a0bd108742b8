/*
 * Helpers that read fields from a database's JSON answer. A parse error becomes a LookupError, and
 * a field of the wrong type reads as empty.
 */
#include "lookup/JsonFields.h"

#include <QJsonParseError>

namespace lookup::json {

void malformed(const QString &source, const QString &why)
{
    throw LookupError(ProgramText("LookupAnswerMalformed", {ProgramText::verbatim(source), ProgramText::verbatim(why)}));
}

QJsonDocument document(const QByteArray &answer, const QString &source)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError)
        malformed(source, QStringLiteral("%1 (byte %2)").arg(error.errorString()).arg(error.offset));
    return parsed;
}

QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().trimmed() : QString();
}

std::optional<int> whole(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // This rejects negatives, values above 1e9 and fractions. For example 3.5 fails because
    // qint64(3.5) is 3, while 1e9 still fits in an int.
    if (number < 0 || number > 1e9 || number != double(qint64(number)))
        return std::nullopt;
    return int(number);
}

std::optional<int> whole(const QJsonObject &object, const char *key)
{
    return whole(object.value(QLatin1String(key)));
}

QDate date(const QJsonObject &object, const char *key)
{
    // An absent or malformed date gives an invalid QDate.
    return QDate::fromString(text(object, key), Qt::ISODate);
}

} // namespace lookup::json
