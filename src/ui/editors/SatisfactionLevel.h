#pragma once

#include <QObject>

class Dataset;
class DatasetSpinBox;
class DesktopAlert;
class FieldLink;
class HelpButton;
class StringHolder;
class QLabel;
class QVariant;
class QWidget;

// The user's satisfaction with the current series: the spin box `JvDBClassificacao` on
// `classifica` (5 to 100 %, steps of 5), the help button `LMDsbNivel` with the legend notice, and
// the level the value falls in, shown as the gauge picture `igmSatisfy` and the level name
// `lblSatisfy`. The widgets are children of the panel given; the window places them.
//
// The level follows the field: whenever the current series or its value changes, a value from
// 5 to 100 shows its level's picture and name (in the active language); no value (an empty
// field) shows neither; a value outside the range leaves the level shown before on screen. Both
// are empty until the first value in range.
class SatisfactionLevel : public QObject
{
    Q_OBJECT

public:
    static constexpr int LegendWidth = 220;
    static constexpr int LegendHeight = 140;
    static constexpr int LegendTime = 10000; // milliseconds

    // `messages` gives the level names and the legend; `alert` is the window's notice. Both must
    // outlive this object.
    SatisfactionLevel(QWidget *panel, StringHolder *messages, DesktopAlert *alert);

    DatasetSpinBox *box() const { return m_box; }          // JvDBClassificacao
    HelpButton *helpButton() const { return m_help; }      // LMDsbNivel, 23 x 22
    QLabel *picture() const { return m_picture; }          // igmSatisfy, 92 x 23
    QLabel *levelName() const { return m_name; }           // lblSatisfy

    // The series dataset whose `classifica` the box edits and the level shows (nullptr lets go).
    void bind(Dataset *series);

    // The level on screen, 1..5; 0 while none has been shown.
    int level() const { return m_level; }

    // The legend: a notice of 220 x 140 pixels for ten seconds, header message 19, and the five
    // ranges with their level names. Returns at once.
    void showLegend();

signals:
    // The dataset refused the user's input; `message` is its error text.
    void errorOccurred(const QString &message);

private:
    void showLevel(const QVariant &value);

    StringHolder *m_messages;
    DesktopAlert *m_alert;
    DatasetSpinBox *m_box;
    HelpButton *m_help;
    QLabel *m_picture;
    QLabel *m_name;
    FieldLink *m_value;
    int m_level = 0;
};
