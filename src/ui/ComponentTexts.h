#pragma once

#include "ui/texts/Translator.h"

#include <QHash>
#include <QObject>
#include <QString>

// Holds the texts that the language tables give a component of the window whose own work is not
// part of the window yet (the update component, its wizard and language sets): every row that
// names it is kept, by property, for that component to read. It shows nothing itself.
class ComponentTexts : public QObject, public TranslationTarget
{
    Q_OBJECT

public:
    explicit ComponentTexts(const QString &name, QObject *parent = nullptr);

    // The last value a table gave `property` ("URL", "Welcome", "Font.Name"); empty if none.
    QString text(const QString &property) const { return m_texts.value(property); }

    bool applyTranslation(const QString &property, const QVariant &value) override;

private:
    QHash<QString, QString> m_texts;
};
