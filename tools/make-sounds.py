#!/usr/bin/env python3
"""Builds the three message-box sounds of Quindrelo from first principles.

    python3 tools/make-sounds.py [output-folder]     (default: resources/sounds)

Every sound is a sum of decaying sine partials (an additive "struck bell / mallet" model):

    note(t) = envelope(t) * sum_k  amplitude_k * exp(-t / decay_k) * sin(2*pi * f * ratio_k * t)

with a short raised-cosine attack (no click), a raised-cosine fade at the very end (the file
ends in silence) and the whole sound scaled to a modest peak, so nothing is harsh or loud.
The output is 16-bit signed PCM, mono, 44100 Hz, written with the standard `wave` module.
Only the standard library is used and nothing is random: the files can be rebuilt byte for
byte and compared with the committed ones.

    index 0  question.wav     a soft rising chime (E5 then A5), for every question
    index 1  warning.wav      a lower, mellow falling pair (A4 then E4)
    index 2  information.wav  a bright glassy ding (C6 with G6 above it)
"""

import math
import os
import struct
import sys
import wave

RATE = 44100


def partial_note(freq, start, length, partials, attack=0.006):
    """One struck note: (start seconds, list of samples as floats)."""
    n = int(length * RATE)
    out = [0.0] * n
    attack_n = max(1, int(attack * RATE))
    release_n = int(0.030 * RATE)
    for i in range(n):
        t = i / RATE
        value = 0.0
        for ratio, amplitude, decay in partials:
            value += amplitude * math.exp(-t / decay) * math.sin(2.0 * math.pi * freq * ratio * t)
        if i < attack_n:  # raised-cosine attack: starts at exactly zero
            value *= 0.5 - 0.5 * math.cos(math.pi * i / attack_n)
        if i >= n - release_n:  # raised-cosine release: the note itself ends at zero
            value *= 0.5 + 0.5 * math.cos(math.pi * (i - (n - release_n) + 1) / release_n)
        out[i] = value
    return start, out


def mix(notes, total, peak):
    """Adds the notes into one buffer of `total` seconds and scales it to `peak` (0..1)."""
    n = int(total * RATE)
    buf = [0.0] * n
    for start, samples in notes:
        offset = int(start * RATE)
        for i, value in enumerate(samples):
            if offset + i < n:
                buf[offset + i] += value
    # Fade the last 40 ms with a raised cosine so the file ends in silence.
    fade = int(0.040 * RATE)
    for i in range(fade):
        buf[n - fade + i] *= 0.5 + 0.5 * math.cos(math.pi * (i + 1) / fade)
    largest = max(abs(v) for v in buf) or 1.0
    return [v * peak / largest for v in buf]


def write_wav(path, samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


# Partials as (frequency ratio, amplitude, decay time in seconds).
SOFT_BELL = [(1.0, 1.00, 0.30), (2.0, 0.28, 0.16), (3.0, 0.08, 0.09), (4.16, 0.03, 0.05)]
MELLOW = [(1.0, 1.00, 0.26), (2.0, 0.18, 0.12), (3.0, 0.04, 0.07)]
GLASS = [(1.0, 1.00, 0.28), (2.0, 0.16, 0.14), (2.76, 0.10, 0.10), (5.40, 0.03, 0.05)]


def question():
    e5, a5 = 659.26, 880.00
    return mix([partial_note(e5, 0.00, 0.80, SOFT_BELL),
                partial_note(a5, 0.13, 0.80, SOFT_BELL)], total=0.95, peak=0.42)


def warning():
    a4, e4 = 440.00, 329.63
    return mix([partial_note(a4, 0.00, 0.70, MELLOW, attack=0.010),
                partial_note(e4, 0.17, 0.80, MELLOW, attack=0.010)], total=1.00, peak=0.50)


def information():
    c6, g6 = 1046.50, 1567.98
    return mix([partial_note(c6, 0.00, 0.70, GLASS, attack=0.004),
                partial_note(g6, 0.05, 0.60, [(r, a * 0.45, d) for r, a, d in GLASS], attack=0.004)],
               total=0.75, peak=0.36)


SOUNDS = [("question.wav", question), ("warning.wav", warning), ("information.wav", information)]


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    target = argv[1] if len(argv) > 1 else os.path.join(here, "..", "resources", "sounds")
    os.makedirs(target, exist_ok=True)
    for name, build in SOUNDS:
        write_wav(os.path.join(target, name), build())
        print(os.path.join(target, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
