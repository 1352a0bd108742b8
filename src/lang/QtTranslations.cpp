/*
 * Keeps Qt's own translation catalogues installed on the application for the dispatcher's active
 * language. The constructor applies the current language and then follows languageChanged(). Each
 * apply() first uninstalls and deletes every translator installed before, then loads the new
 * language's catalogues from m_folder in the order catalogues() gives them.
 */
#include "lang/QtTranslations.h"

#include "lang/LanguageDispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QtTranslations::QtTranslations(LanguageDispatcher *dispatcher, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder)
{
    // The slot takes only the new language; with this as the context object, the connection ends
    // when this object is destroyed.
    connect(dispatcher, &LanguageDispatcher::languageChanged, this, [this](int language) { apply(language); });
    apply(dispatcher->ActiveLanguage());
}

QtTranslations::~QtTranslations()
{
    removeAll();
}

QStringList QtTranslations::catalogues(int language)
{
    switch (language) {
    case LanguageDispatcher::Portuguese:
        return {QStringLiteral("qtbase_pt_BR"), QStringLiteral("qt_pt_PT")};
    case LanguageDispatcher::German:
        return {QStringLiteral("qtbase_de")};
    case LanguageDispatcher::English:
        return {QStringLiteral("qtbase_en")};
    case LanguageDispatcher::Spanish:
        return {QStringLiteral("qtbase_es")};
    case LanguageDispatcher::French:
        return {QStringLiteral("qtbase_fr")};
    case LanguageDispatcher::Italian:
        return {QStringLiteral("qtbase_it")};
    default:
        return {};
    }
}

void QtTranslations::removeAll()
{
    for (QTranslator *translator : std::as_const(m_installed)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_installed.clear();
    m_loaded.clear();
}

void QtTranslations::apply(int language)
{
    removeAll();
    // A catalogue that is missing leaves Qt's English texts: nothing the program needs.
    for (const QString &name : catalogues(language)) {
        auto *translator = new QTranslator;
        // Qt consults the most recently installed translator first, so for Portuguese qt_pt_PT,
        // installed after qtbase_pt_BR, wins wherever both translate a text.
        if (translator->load(name, m_folder) && QCoreApplication::installTranslator(translator)) {
            m_installed << translator;
            m_loaded << name;
        } else {
            delete translator;
        }
    }
}
