#pragma once

#include <QObject>

#include <array>

class QSoundEffect;

// Plays the three message sounds (Art::sound). Where the system has no audio output (a server,
// the offscreen platform, a session without a sound service) it plays nothing and says nothing,
// and the caller never waits for it.
class WavePlayer : public QObject
{
    Q_OBJECT

public:
    explicit WavePlayer(QObject *parent = nullptr);

    // Starts sound `index` and returns at once. false when nothing plays: an index outside
    // 0..2, or no audio output.
    bool play(int index);

    // Whether the system offers an audio output now.
    static bool hasAudioOutput();

private:
    std::array<QSoundEffect *, 3> m_effects{};
};
