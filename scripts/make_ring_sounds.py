#!/usr/bin/env python3
"""Writes the call, message and speaker-test sounds under res/audio/ that are missing: short plain
tones (16-bit mono PCM, 22050 Hz), faded in and out so that they do not click.
Existing files are left alone. Usage: scripts/make_ring_sounds.py [folder]"""

import math
import os
import struct
import sys
import wave

RATE = 22050

# file -> list of (frequency Hz or 0 for silence, milliseconds)
SOUNDS = {
    "new_message.wav": [(880, 90), (0, 40), (1320, 120)],
    "voip_connecting.wav": [(440, 400), (0, 200)],
    "voip_no_response.wav": [(620, 250), (0, 100), (460, 350)],
    "voip_peer_busy.wav": [(480, 250), (0, 250), (480, 250), (0, 250)],
    "voip_peer_reject.wav": [(700, 200), (0, 80), (500, 200), (0, 80), (350, 300)],
    "voip_ring.wav": [(660, 300), (880, 300), (0, 600)],
    "course_over.wav": [(523, 200), (659, 200), (784, 400)],
    # the speaker test of the device check
    "soundTest.wav": [(523, 300), (659, 300), (784, 300), (1047, 500), (0, 200), (784, 300),
                      (1047, 600)],
}


def tone(freq, ms):
    count = RATE * ms // 1000
    fade = min(count // 4, RATE // 100)
    out = bytearray()
    for i in range(count):
        level = 1.0
        if fade:
            level = min(1.0, i / fade, (count - 1 - i) / fade)
        value = 0 if freq == 0 else int(9000 * level * math.sin(2 * math.pi * freq * i / RATE))
        out += struct.pack("<h", value)
    return bytes(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "res", "audio")
    for name, parts in SOUNDS.items():
        path = os.path.join(folder, name)
        if os.path.exists(path):
            continue
        with wave.open(path, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(b"".join(tone(f, ms) for f, ms in parts))
        print("wrote", path)


if __name__ == "__main__":
    main()
