#!/usr/bin/env python3
"""Writes assets/sounds/metronome_click.wav: the metronome's click, our own.

A 40 ms woodblock-like tick: two damped sines (2.1 kHz and 3.4 kHz) with a
2 ms attack, 16-bit mono at 44.1 kHz. Run it again only to change the sound.
"""
import math
import struct
import sys
import wave

RATE = 44100
LENGTH = int(RATE * 0.040)


def sample(i):
    t = i / RATE
    attack = min(1.0, t / 0.002)
    body = math.exp(-t * 110) * (0.7 * math.sin(2 * math.pi * 2100 * t) + 0.3 * math.sin(2 * math.pi * 3400 * t))
    return attack * body


def main(path):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, sample(i))) * 30000)) for i in range(LENGTH))
        out.writeframes(frames)


USAGE = "usage: make_click_sound.py [OUT.wav]   (default: assets/sounds/metronome_click.wav)\n"

if __name__ == "__main__":
    if any(a in ("--help", "-h") for a in sys.argv[1:]):
        sys.stdout.write(USAGE)
        sys.exit(0)
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/sounds/metronome_click.wav")
