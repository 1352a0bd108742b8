/*
 * Stands in for the main window as the settings file's subject. It keeps language, position, size,
 * maximized state and checked commands in public fields, so tests can save, load and compare
 * settings with no window. Its starting state is language 1, the designed size, and the ascending
 * direction with the number attribute checked.
 */
#pragma once

#include "app/SettingsFile.h"

#include <QHash>
#include <QStringList>

// What the main window offers the settings file, with the window's designed state: Portuguese,
// sorted by number, ascending.
class FakeSettingsWindow : public SettingsSubject
{
public:
    // The two sort directions and nine attributes. setChecked asserts commands come from these
    // lists, and choose sets all of them.
    static inline const QStringList Directions = {"AtAscendent", "AtDescendant"};
    static inline const QStringList Attributes = {"AtFormato", "AtGenero",  "AtNomeOriginal", "AtNomeSerie",   "AtNumber",
                                                  "AtProducer", "AtSeasons", "AtYear",         "AtSatisfaction"};

    static constexpr QSize DesignedSize{1008, 730};

    explicit FakeSettingsWindow(QPoint designedPosition = {})
        : position(designedPosition)
    {
        checks["AtAscendent"] = true;
        checks["AtNumber"] = true;
    }

    int activeLanguage() const override { return language; }
    void setActiveLanguage(int value) override
    {
        // Values outside 1 to 6 are ignored and keep the previous language.
        if (value >= 1 && value <= 6)
            language = value;
    }
    QPoint windowPosition() const override { return position; }
    void setWindowPosition(QPoint value) override { position = value; }
    // The size as the file gives it: the window, not the file, judges it.
    QSize windowSize() const override { return size; }
    void setWindowSize(QSize value) override { size = value; }
    bool isWindowMaximized() const override { return maximized; }
    void setWindowMaximized(bool value) override { maximized = value; }
    // Commands never set read as unchecked through QHash::value.
    bool isChecked(const QString &command) const override { return checks.value(command); }
    void setChecked(const QString &command, bool checked) override
    {
        Q_ASSERT(Directions.contains(command) || Attributes.contains(command));
        checks[command] = checked;
    }

    // The checked commands of a group, in the group's order.
    QStringList checked(const QStringList &group) const
    {
        QStringList result;
        for (const QString &command : group) {
            if (checks.value(command))
                result << command;
        }
        return result;
    }

    // Leaves only the given direction and attribute checked. Example: choose("AtDescendant",
    // "AtYear") clears AtAscendent and AtNumber.
    void choose(const QString &direction, const QString &attribute)
    {
        for (const QString &command : Directions + Attributes)
            checks[command] = command == direction || command == attribute;
    }

    int language = 1;
    QPoint position;
    QSize size = DesignedSize;
    bool maximized = false;
    QHash<QString, bool> checks;
};
