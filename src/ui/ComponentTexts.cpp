/*
 * Stores each property's value as a string, joining string lists with newlines, replacing any
 * earlier value for that property; every value is accepted.
 */
#include "ui/ComponentTexts.h"

#include <QStringList>

ComponentTexts::ComponentTexts(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

bool ComponentTexts::applyTranslation(const QString &property, const QVariant &value)
{
    m_texts.insert(property, value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char('\n'))
                                                                         : value.toString());
    return true;
}
