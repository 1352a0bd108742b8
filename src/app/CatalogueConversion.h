#pragma once

#include "app/uSettings.h"

#include <QString>
#include <QStringList>

// A start that finds the catalogue of an earlier installation (Microsoft Access databases)
// hands it to this. The window layer supplies one that asks the user and converts the files;
// without one the start refuses such a catalogue.
class CatalogueConversion
{
public:
    virtual ~CatalogueConversion() = default;

    // Asks the user whether to convert the catalogue now, in the interface language (1 to 6)
    // of the installation's settings.
    virtual bool confirm(int language) = 0;

    // Converts one plain Access database of the pair into a catalogue database written at
    // target. Throws UserError, with target then not written.
    virtual void convert(uSettings::PairId id, const QString &accessFile, const QString &target) = 0;

    // Every database was converted and is in place; keptOriginals names the files that keep the
    // original sealed ones.
    virtual void converted(const QStringList &keptOriginals) = 0;
    // The conversion failed for reason and nothing was changed; the start ends.
    virtual void failed(const QString &reason) = 0;
};
