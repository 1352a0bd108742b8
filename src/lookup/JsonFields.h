#pragma once

#include "lookup/ShowRecord.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reading the documented fields of a show database's JSON answers: a field of another type than
// documented (or null) reads as absent.
namespace lookup::json {

// Throws LookupError: source's answer could not be read, and why.
[[noreturn]] void malformed(const QString &source, const QString &why);
// The answer parsed; throws LookupError when it is not JSON.
QJsonDocument document(const QByteArray &answer, const QString &source);

QString text(const QJsonObject &object, const char *key); // trimmed
// A whole number from 0 to 10^9.
std::optional<int> whole(const QJsonValue &value);
std::optional<int> whole(const QJsonObject &object, const char *key);
QDate date(const QJsonObject &object, const char *key); // "YYYY-MM-DD"

} // namespace lookup::json
