/*
 * Creates the satisfaction widgets on the panel. The spin box edits `classifica` itself, and a
 * FieldLink on the same field feeds showLevel(). showLevel() maps the value to a band through
 * SatisfactionLevels and sets the gauge picture and the level name. The help button builds the
 * legend from the five level names of the message table and shows it through the window's notice.
 */
#include "ui/editors/SatisfactionLevel.h"

#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/art/Art.h"
#include "ui/editors/DatasetSpinBox.h"
#include "ui/editors/DesktopAlert.h"
#include "ui/editors/FieldLink.h"
#include "ui/editors/HelpButton.h"
#include "ui/editors/SatisfactionLevels.h"
#include "ui/texts/FontFaces.h"

#include <QLabel>

namespace {

const QString LevelField = QStringLiteral("classifica");

} // namespace

SatisfactionLevel::SatisfactionLevel(QWidget *panel, StringHolder *messages, DesktopAlert *alert)
    : QObject(panel)
    , m_messages(messages)
    , m_alert(alert)
    , m_box(new DatasetSpinBox(LevelField, panel))
    , m_help(new HelpButton(QStringLiteral("LMDsbNivel"), panel))
    , m_picture(new QLabel(panel))
    , m_name(new QLabel(panel))
    , m_value(new FieldLink(LevelField, this))
{
    m_box->setObjectName(QStringLiteral("JvDBClassificacao"));
    // Typing and stepping stay within 5..100 in steps of 5, the span the level bands cover.
    m_box->setRange(SatisfactionLevels::Minimum, SatisfactionLevels::Maximum);
    m_box->setSingleStep(SatisfactionLevels::Step);
    m_box->setSuffix(QStringLiteral("%"));

    m_picture->setObjectName(QStringLiteral("igmSatisfy"));
    m_picture->setFixedSize(Art::pictureSize(QStringLiteral("LEVEL_1")));

    m_name->setObjectName(QStringLiteral("lblSatisfy"));
    QFont font = m_name->font();
    font.setFamilies(FontFaces::families(QStringLiteral("Tahoma")));
    font.setPixelSize(12);
    m_name->setFont(font);
    QPalette colours = m_name->palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    m_name->setPalette(colours);

    connect(m_box, &DatasetSpinBox::errorOccurred, this, &SatisfactionLevel::errorOccurred);
    connect(m_value, &FieldLink::valueChanged, this, &SatisfactionLevel::showLevel);
    connect(m_help, &QAbstractButton::clicked, this, &SatisfactionLevel::showLegend);
}

void SatisfactionLevel::bind(Dataset *series)
{
    m_box->setDataset(series);
    m_value->setDataset(series);
}

void SatisfactionLevel::showLegend()
{
    QStringList names;
    for (int level = 1; level <= SatisfactionLevels::Count; ++level)
        names << m_messages->at(SatisfactionLevels::nameIndex(level));
    m_alert->execute({LegendWidth, LegendHeight}, LegendTime, m_messages->at(MessageIndex::Levels),
                     SatisfactionLevels::legend(names));
}

void SatisfactionLevel::showLevel(const QVariant &value)
{
    // A series without a value has no level: nothing of the series shown before may stay.
    if (value.isNull()) {
        m_level = 0;
        m_picture->clear();
        m_name->clear();
        return;
    }
    // A fraction is dropped.
    const int level = SatisfactionLevels::levelOf(int(value.toDouble()));
    // A value outside the bands leaves the picture, the name and m_level as they were.
    if (level == 0)
        return;
    // The same level again (its row read anew after a filter or a save) keeps its picture: a new
    // one would be made and painted for nothing.
    const qreal ratio = m_picture->devicePixelRatioF();
    const QPixmap shown = m_picture->pixmap();
    // A new picture is also made when the label has none yet or its pixel ratio no longer matches
    // the label's, for example after the window moves from a 1.0 screen to a 2.0 screen.
    if (level != m_level || shown.isNull() || shown.devicePixelRatio() != ratio)
        m_picture->setPixmap(Art::levelPicture(level, ratio));
    m_level = level;
    // The name is set on every call, so it takes the message table's current text even when the
    // picture is kept.
    m_name->setText(m_messages->at(SatisfactionLevels::nameIndex(level)));
}
