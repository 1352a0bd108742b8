#include "data/CatalogueExport.h"

#include "app/DurableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace CatalogueExport {

namespace {

// The stored columns written, in table order; the format's name follows its number.
const QStringList StoredColumns = {
    QStringLiteral("PK"),         QStringLiteral("nome_serie"), QStringLiteral("nome_original"), QStringLiteral("genero"),
    QStringLiteral("ano"),        QStringLiteral("duracao"),    QStringLiteral("iFormato"),      QStringLiteral("editor"),
    QStringLiteral("temporadas"), QStringLiteral("episodios"),  QStringLiteral("classifica"),    QStringLiteral("iGenero"),
};
const QString FormatName = QStringLiteral("formato");
const QString SynopsisText = QStringLiteral("sinopse");

QHash<qint64, QString> formatNames(const QSqlDatabase &forgen)
{
    QHash<qint64, QString> names;
    QSqlQuery query(forgen);
    if (!query.exec(QStringLiteral("select ID, nome_formato from formatos")))
        throw UserError(QStringLiteral("The formats cannot be read: %1").arg(query.lastError().text()));
    while (query.next())
        names.insert(query.value(0).toLongLong(), query.value(1).toString());
    return names;
}

QString besideTarget(const QString &target, const QString &name)
{
    return QFileInfo(target).absoluteDir().filePath(name);
}

} // namespace

const QStringList &storedColumns()
{
    return StoredColumns;
}

QStringList columns(const Options &options)
{
    QStringList names = StoredColumns;
    names.insert(names.indexOf(QStringLiteral("iFormato")) + 1, FormatName);
    if (options.synopses)
        names << SynopsisText;
    return names;
}

QString csvField(const QVariant &value)
{
    if (value.isNull())
        return {};
    QString text = value.toString();
    const bool quoted = text.isEmpty() || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                        || text.front().isSpace() || text.back().isSpace();
    if (!quoted)
        return text;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

int write(const QSqlDatabase &series, const QSqlDatabase &forgen, const QString &target, const Options &options)
{
    const QHash<qint64, QString> formats = formatNames(forgen);
    const QStringList names = columns(options);
    QStringList selected = StoredColumns;
    if (options.pictures)
        selected << QStringLiteral("imagem");
    if (options.synopses)
        selected << QStringLiteral("texto");
    QSqlQuery query(series);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select %1 from serie order by PK").arg(selected.join(QStringLiteral(", ")))))
        throw UserError(QStringLiteral("The series cannot be read: %1").arg(query.lastError().text()));

    QByteArray csv;
    QJsonArray json;
    if (options.format == Format::Csv) {
        if (options.byteOrderMark)
            csv += "\xEF\xBB\xBF";
        csv += names.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    int count = 0;
    while (query.next()) {
        QHash<QString, QVariant> row;
        for (qsizetype i = 0; i < StoredColumns.size(); ++i)
            row.insert(StoredColumns[i], query.value(static_cast<int>(i)));
        const QVariant format = row.value(QStringLiteral("iFormato"));
        row.insert(FormatName, format.isNull() ? QVariant() : QVariant(formats.value(format.toLongLong())));
        const QString key = row.value(QStringLiteral("PK")).toString();
        if (options.pictures) {
            const QByteArray picture = query.value(QStringLiteral("imagem")).toByteArray();
            if (!picture.isEmpty())
                durable::writeFile(besideTarget(target, key + QStringLiteral(".bmp")), picture);
        }
        if (options.synopses) {
            const QVariant stored = query.value(QStringLiteral("texto"));
            const QByteArray rtf = stored.toByteArray();
            if (!rtf.isEmpty())
                durable::writeFile(besideTarget(target, key + QStringLiteral(".rtf")), rtf);
            row.insert(SynopsisText, stored.isNull() ? QVariant()
                                     : QVariant(options.synopsisText ? options.synopsisText(rtf) : QString::fromUtf8(rtf)));
        }
        if (options.format == Format::Csv) {
            QStringList fields;
            for (const QString &name : names)
                fields << csvField(row.value(name));
            csv += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
        } else {
            QJsonObject object;
            for (const QString &name : names) {
                const QVariant value = row.value(name);
                object.insert(name, value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(value));
            }
            json.append(object);
        }
        ++count;
    }
    if (query.lastError().isValid())
        throw UserError(QStringLiteral("The series cannot be read: %1").arg(query.lastError().text()));
    durable::writeFile(target, options.format == Format::Csv ? csv : QJsonDocument(json).toJson(QJsonDocument::Indented));
    return count;
}

} // namespace CatalogueExport
