#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class LanguageDispatcher;
class QTranslator;

// Qt's own texts (the file dialog, the standard buttons, the text boxes' context menus) in the
// active interface language: Qt's translation catalogues for it are installed on the
// application, and exchanged whenever the dispatcher's language changes.
//
// Portuguese has no European catalogue of Qt's current texts: the Brazilian one is loaded, and
// the older European one over it, so its words win where it has them ("ficheiro").
class QtTranslations : public QObject
{
    Q_OBJECT

public:
    // folder: where the catalogues lie; empty for Qt's own translations folder.
    explicit QtTranslations(LanguageDispatcher *dispatcher, const QString &folder = QString(), QObject *parent = nullptr);
    ~QtTranslations() override;

    // The catalogue names for language 1..6, the first installed first ("qtbase_de").
    static QStringList catalogues(int language);

    // The catalogues loaded for the language last applied.
    QStringList loaded() const { return m_loaded; }

private:
    void apply(int language);
    void removeAll();

    QString m_folder;
    QList<QTranslator *> m_installed;
    QStringList m_loaded;
};
