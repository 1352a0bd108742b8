#include "ui/widgets/WavePlayer.h"

#include "ui/art/Art.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

namespace {

QtMessageHandler g_forward = nullptr;

// The first look for audio devices connects to the sound service, and Qt reports a missing
// service as a warning on every run of a machine without sound; that absence is what the caller
// asks about, not a fault.
void withoutSoundServiceNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    g_forward(type, context, message);
}

} // namespace

WavePlayer::WavePlayer(QObject *parent)
    : QObject(parent)
{
}

bool WavePlayer::hasAudioOutput()
{
    static bool serviceAsked = false;
    if (serviceAsked)
        return !QMediaDevices::audioOutputs().isEmpty();
    serviceAsked = true;
    g_forward = qInstallMessageHandler(withoutSoundServiceNotice);
    const bool found = !QMediaDevices::audioOutputs().isEmpty();
    qInstallMessageHandler(g_forward);
    return found;
}

bool WavePlayer::play(int index)
{
    if (index < 0 || index >= int(m_effects.size()) || !hasAudioOutput())
        return false;
    QSoundEffect *&effect = m_effects[size_t(index)];
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(Art::sound(index));
    }
    effect->setAudioDevice(QMediaDevices::defaultAudioOutput());
    // A sound still loading starts once it has loaded.
    effect->play();
    return true;
}
