#!/usr/bin/env python3
"""Generates the chord shape assets assets/chords/guitar.json and assets/chords/ukulele.json.

Run from the repository root after changing this script, and commit its output:

    python3 tools/chord_assets/generate_chord_assets.py

(`--out DIR` writes the two files elsewhere, `--check` only compares them with the
committed ones and fails when they differ.) Needs Python 3.8 or later, nothing else.

The shapes are computed, not typed in: for every root and every canonical suffix the
script takes the chord's intervals (the same reading of suffixes the app uses), searches
all fingerings of the standard tuning within a four-fret hand span, keeps those a hand can
play (at most four fingers, one index-finger barre, a few muted strings), scores them and
keeps a spread of positions up the neck. A short list of the well-known open shapes is
checked by the same rules and put first, so that the first diagram a player sees is the
one they know.

Format read by the app: {"strings", "tuning", "chords": {root: [{"suffix", "positions":
[{"frets", "fingers", "baseFret", "barres", "capo"}]}]}}; frets and barres count from
baseFret (-1 muted, 0 open), strings lowest-pitched first.
"""

import argparse
import json
import os
import re
import sys

ROOTS = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]

# Open-string pitches as MIDI numbers, lowest-pitched string first. The ukulele is
# re-entrant: its first string (G4) sounds above the second (C4).
INSTRUMENTS = {
    "guitar": {"tuning": ["E2", "A2", "D3", "G3", "B3", "E4"],
               "midi": [40, 45, 50, 55, 59, 64], "voicings": 6},
    "ukulele": {"tuning": ["G4", "C4", "E4", "A4"],
                "midi": [67, 60, 64, 69], "voicings": 4},
}

# Canonical suffixes the data covers: everything the suffix reader can produce for the
# usual chord spellings. Lookups of rarer suffixes fall back to simpler ones.
SUFFIXES = [
    "major", "minor", "5", "6", "m6", "69", "m69",
    "7", "m7", "maj7", "mmaj7", "9", "m9", "maj9", "mmaj9",
    "11", "m11", "maj11", "13", "m13", "maj13",
    "add9", "madd9", "add11", "sus2", "sus4", "7sus4", "m7sus4", "7sus2", "9sus4",
    "aug", "aug7", "aug9", "maj7#5", "dim", "dim7", "m7b5", "7b5",
    "7b9", "7#9", "7#11", "7b13", "7alt", "9#11", "13b9", "maj7#11", "m7b9",
]

# Slash chords with a bass taken from the chord or a common walking bass, as semitones
# above the root. Keys are written as the app asks for them: "/E", "minor/E".
SLASH_BASSES = {"major": [4, 7, 10, 11], "minor": [3, 7, 10], "7": [4, 10]}

MAX_FRET = 15
HAND_SPAN = 3  # highest fretted fret - lowest fretted fret


def intervals_of(suffix):
    """Semitones above the root of a canonical suffix, or None (the app's own reading)."""
    text = {"major": "", "minor": "m"}.get(suffix, suffix)
    alterations = set()

    def take_alteration(match):
        sign = {"+": "#", "-": "b"}.get(match.group(1), match.group(1))
        alterations.add(sign + match.group(2))
        return ""

    text = re.sub(r"(b|#|\+|-)(5|9|11|13)", take_alteration, text)
    if "alt" in text:
        text = text.replace("alt", "")
        alterations.update({"#9", "b13"})
        if text == "":
            text = "7"
    minor = text.startswith("mmaj") or (text.startswith("m") and not text.startswith("maj"))
    if minor:
        text = text[1:]
    major_seventh = False
    if text.startswith("maj"):
        major_seventh = True
        text = text[3:]
    dim_seventh = False
    if text.startswith("dim"):
        text = text[3:]
        fifth = 6
        minor = True
        if text.startswith("7"):
            text = text[1:]
            dim_seventh = True
    elif text.startswith("aug"):
        text = text[3:]
        fifth = 8
    else:
        fifth = 7
    sus2 = "sus2" in text
    sus4 = "sus4" in text
    text = text.replace("sus2", "").replace("sus4", "")
    added = []
    for number in re.findall(r"add(\d+)", text):
        tone = {2: 14, 4: 17, 6: 9, 9: 14, 11: 17, 13: 21}.get(int(number))
        if tone is not None:
            added.append(tone)
    text = re.sub(r"add(\d+)", "", text)
    rests = {"": (False, False, None), "5": (True, False, None), "6": (False, True, None),
             "69": (False, True, 9), "7": (False, False, 7), "9": (False, False, 9),
             "11": (False, False, 11), "13": (False, False, 13)}
    if text not in rests:
        return None
    power, sixth, extension = rests[text]
    seventh = extension is not None and text != "69"
    if text == "69":
        seventh = False
    if text in ("", "5", "6", "69"):
        seventh = major_seventh
    if not seventh and not sixth and not added:
        if any(a.endswith("9") or a.endswith("13") for a in alterations):
            seventh = True
    tones = {0}
    if not power:
        if sus2:
            tones.add(2)
        if sus4:
            tones.add(5)
        no_third = (sus2 or sus4 or (extension == 11 and not minor and not major_seventh
                                      and "#11" not in alterations))
        if not no_third:
            tones.add(3 if minor else 4)
    tones.add(fifth)
    if sixth or dim_seventh:
        tones.add(9)
    if seventh and not dim_seventh:
        tones.add(11 if major_seventh else 10)
    if extension in (9, 11, 13):
        tones.add(14)
    if extension == 11:
        tones.add(17)
    if extension == 13:
        tones.add(21)
    tones.update(added)
    table = {"b5": (7, 6), "#5": (7, 8), "b9": (14, 13), "#9": (14, 15),
             "b11": (17, 16), "#11": (17, 18), "b13": (21, 20), "#13": (21, 22)}
    for alteration in alterations:
        if alteration not in table:
            return None
        source, target = table[alteration]
        tones.discard(source)
        tones.add(target)
    return sorted(tones)


def core_tones(intervals, string_count):
    """Pitch classes (above the root) a voicing must sound; the rest are optional.

    The perfect fifth is left out first, then the ninth under an eleventh or a
    thirteenth; a four-string instrument drops further colour tones until it fits."""
    tones = set(intervals)
    optional = []
    if 7 in tones and len(tones) >= 4:
        optional.append(7)
    if 14 in tones and (17 in tones or 21 in tones or 18 in tones or 20 in tones or 22 in tones):
        optional.append(14)
    core = [t for t in intervals if t not in optional]
    for drop in (14, 20, 17, 7):
        if len(core) <= string_count:
            break
        if drop in core:
            core.remove(drop)
    return {t % 12 for t in core}


def fingering(frets):
    """Fingers (1 index .. 4 little, 0 none) for absolute frets, or None when unplayable.

    Up to four fretted notes take a finger each, lower frets first. More notes, or three
    on the lowest fret, need a finger to hold several strings: first the index finger barred across the lowest
    fret, from the first string at that fret to the last (every string under it fretted
    at or above it); otherwise one finger may hold a run of neighbouring strings on one
    fret (the ring-finger barre of x32333)."""
    fretted = sorted((fret, string) for string, fret in enumerate(frets) if fret > 0)
    fingers = [0] * len(frets)
    if not fretted:
        return fingers
    three_on_lowest = sum(1 for f, _ in fretted if f == fretted[0][0]) >= 3

    def runs(notes):
        units = []
        for fret, string in sorted(notes, key=lambda n: (n[0], n[1])):
            if units and units[-1][0] == fret and units[-1][1][-1] == string - 1:
                units[-1][1].append(string)
            else:
                units.append((fret, [string]))
        return units

    lowest = fretted[0][0]
    at_lowest = [string for fret, string in fretted if fret == lowest]
    first, last = min(at_lowest), max(at_lowest)
    units = None
    if (len(fretted) > 4 or three_on_lowest) and last > first and all(frets[s] >= lowest for s in range(first, last + 1)):
        rest = [(f, s) for f, s in fretted if not (f == lowest and first <= s <= last)]
        rest_units = [(f, [s]) for f, s in rest] if len(rest) <= 3 else runs(rest)
        if len(rest_units) <= 3:
            units = [(lowest, [s for s in range(first, last + 1) if frets[s] == lowest])]
            units += sorted(rest_units, key=lambda u: (u[0], u[1][0]))
            if len(rest_units) == 1 and len(rest_units[0][1]) > 1:
                units.insert(1, None)  # the A-shape: the ring finger holds the run
    if units is None and len(fretted) <= 4:
        units = [(f, [s]) for f, s in fretted]
    if units is None:
        units = runs(fretted)
        if len(units) > 4:
            return None
    # A finger per fret from the lowest where the hand allows it (1 at the lowest fret,
    # 3 two frets up); when that needs a fifth finger, fingers follow one another.
    numbers, previous = [], 0
    for unit in units:
        if unit is None:
            previous += 1
            continue
        previous = max(previous + 1, 1 + unit[0] - lowest)
        numbers.append(previous)
    if not numbers or numbers[-1] > 4:
        numbers, previous = [], 0
        for unit in units:
            previous += 1
            if unit is not None:
                numbers.append(previous)
    for number, unit in zip(numbers, [u for u in units if u is not None]):
        for string in unit[1]:
            fingers[string] = number
    return fingers


def barres_of(frets, fingers):
    """Absolute frets on which one finger holds two or more strings."""
    held = {}
    for fret, finger in zip(frets, fingers):
        if finger > 0 and fret > 0:
            held.setdefault(finger, []).append(fret)
    return sorted({f[0] for f in held.values() if len(f) >= 2 and len(set(f)) == 1})


class Chord:
    def __init__(self, root, suffix, bass=None):
        self.root = root
        self.suffix = suffix
        self.intervals = intervals_of(suffix)
        if self.intervals is None:
            raise ValueError("no interval set for " + suffix)
        self.bass = bass  # pitch class of a slash bass, or None
        self.tones = {(root + i) % 12 for i in self.intervals}
        self.allowed = self.tones | ({bass} if bass is not None else set())


def analyse(frets, midi, chord, core):
    """Checks one absolute fret list against the chord's rules; returns a score or None."""
    sounding = [(midi[s] + f, s) for s, f in enumerate(frets) if f >= 0]
    count = len(frets)
    guitar = count == 6
    power = chord.suffix == "5"
    min_sounding = (3 if power else 4) if guitar else 3
    if len(sounding) < min_sounding:
        return None
    played = [s for s, f in enumerate(frets) if f >= 0]
    lead = played[0]
    trail = count - 1 - played[-1]
    interior = sum(1 for s in range(played[0], played[-1] + 1) if frets[s] < 0)
    if guitar:
        if lead > 2 or interior > 1 or (trail > 1 and not power):
            return None
    elif lead + trail + interior > (1 if power else 0):
        return None
    classes = {(pitch) % 12 for pitch, _ in sounding}
    if not classes <= chord.allowed:
        return None
    needed = {(chord.root + t) % 12 for t in core}
    if not needed <= classes:
        return None
    lowest_pitch = min(sounding)[0] % 12
    if chord.bass is not None:
        if lowest_pitch != chord.bass:
            return None
    elif guitar and lowest_pitch != chord.root:
        return None
    fingers = fingering(frets)
    if fingers is None:
        return None
    fretted = [f for f in frets if f > 0]
    low = min(fretted) if fretted else 0
    span = (max(fretted) - low) if fretted else 0
    opens = sum(1 for f in frets if f == 0)
    missing = len(chord.tones - classes)
    barre = 1 if barres_of(frets, fingers) else 0
    used = len({f for f in fingers if f > 0})
    edge_mutes = lead + (0 if power else trail)
    # A second finger lying flat over several strings is harder than the index barre.
    flat = sum(1 for finger in (2, 3, 4) if fingers.count(finger) >= 2)
    score = (4.0 * missing + 1.5 * edge_mutes + 4.0 * interior + 1.0 * flat
             + 0.5 * used + 0.8 * barre + 1.0 * max(0, span - 2)
             + 0.3 * low)
    # Open strings help in the first position; far up the neck they stretch the hand.
    if fretted and max(fretted) <= 3:
        score -= 0.4 * opens
    elif fretted:
        score += 0.8 * opens
    return score, fingers


def search(chord, midi, core):
    """All playable voicings of a chord, best first: (score, frets, fingers)."""
    count = len(midi)
    options = []
    for s in range(count):
        choice = [-1]
        for fret in range(0, MAX_FRET + 1):
            if (midi[s] + fret) % 12 in chord.allowed:
                choice.append(fret)
        options.append(choice)
    found = []
    frets = [0] * count

    def walk(s, low, high):
        if s == count:
            # Open strings ring only with a hand in the first position.
            if high > 4 and any(f == 0 for f in frets):
                return
            result = analyse(frets, midi, chord, core)
            if result is not None:
                found.append((result[0], list(frets), result[1]))
            return
        for fret in options[s]:
            nlow, nhigh = low, high
            if fret > 0:
                nlow, nhigh = min(low, fret), max(high, fret)
                if nhigh - nlow > HAND_SPAN:
                    continue
            frets[s] = fret
            walk(s + 1, nlow, nhigh)

    walk(0, 99, 0)
    found.sort(key=lambda item: (item[0], item[1]))
    return found


def pick(found, wanted):
    """The best voicing, then the best one of each other hand position up the neck."""
    chosen = []

    def position(frets):
        fretted = [f for f in frets if f > 0]
        bass = next(s for s, f in enumerate(frets) if f >= 0)
        return (min(fretted) if fretted else 0), bass

    for score, frets, fingers in found:
        low, bass = position(frets)
        clash = False
        for _, other, _ in chosen:
            olow, obass = position(other)
            if abs(olow - low) < 2 and bass == obass:
                clash = True
                break
        if not clash:
            chosen.append((score, frets, fingers))
        if len(chosen) == wanted:
            break
    if not chosen:
        return []
    rest = sorted(chosen[1:], key=lambda item: (position(item[1])[0], item[0]))
    return [chosen[0]] + rest


def position_json(frets, fingers):
    fretted = [f for f in frets if f > 0]
    base = min(fretted) if fretted and max(fretted) > 4 else 1
    relative = [f if f <= 0 else f - base + 1 for f in frets]
    return {
        "frets": relative,
        "fingers": fingers,
        "baseFret": base,
        "barres": [b - base + 1 for b in barres_of(frets, fingers)],
        "capo": False,
    }


def parse_shape(text):
    return [-1 if c == "x" else int(c) for c in text.split()]


# The open shapes every player learns first, as (frets, fingers). They must pass the
# same checks as the searched shapes; they are offered first for their chord.
STANDARD_SHAPES = {
    "guitar": {
        ("C", "major"): ("x 3 2 0 1 0", "0 3 2 0 1 0"),
        ("A", "major"): ("x 0 2 2 2 0", "0 0 1 2 3 0"),
        ("G", "major"): ("3 2 0 0 0 3", "2 1 0 0 0 3"),
        ("E", "major"): ("0 2 2 1 0 0", "0 2 3 1 0 0"),
        ("D", "major"): ("x x 0 2 3 2", "0 0 0 1 3 2"),
        ("F", "major"): ("1 3 3 2 1 1", "1 3 4 2 1 1"),
        ("A", "minor"): ("x 0 2 2 1 0", "0 0 2 3 1 0"),
        ("E", "minor"): ("0 2 2 0 0 0", "0 2 3 0 0 0"),
        ("D", "minor"): ("x x 0 2 3 1", "0 0 0 2 3 1"),
        ("B", "minor"): ("x 2 4 4 3 2", "0 1 3 4 2 1"),
        ("C", "minor"): ("x 3 5 5 4 3", "0 1 3 4 2 1"),
        ("F#", "minor"): ("2 4 4 2 2 2", "1 3 4 1 1 1"),
        ("F", "minor"): ("1 3 3 1 1 1", "1 3 4 1 1 1"),
        ("G", "minor"): ("3 5 5 3 3 3", "1 3 4 1 1 1"),
        ("C", "7"): ("x 3 2 3 1 0", "0 3 2 4 1 0"),
        ("A", "7"): ("x 0 2 0 2 0", "0 0 2 0 3 0"),
        ("G", "7"): ("3 2 0 0 0 1", "3 2 0 0 0 1"),
        ("E", "7"): ("0 2 0 1 0 0", "0 2 0 1 0 0"),
        ("D", "7"): ("x x 0 2 1 2", "0 0 0 2 1 3"),
        ("B", "7"): ("x 2 1 2 0 2", "0 2 1 3 0 4"),
        ("A", "m7"): ("x 0 2 0 1 0", "0 0 2 0 1 0"),
        ("E", "m7"): ("0 2 0 0 0 0", "0 2 0 0 0 0"),
        ("D", "m7"): ("x x 0 2 1 1", "0 0 0 2 1 1"),
        ("C", "maj7"): ("x 3 2 0 0 0", "0 3 2 0 0 0"),
        ("F", "maj7"): ("x x 3 2 1 0", "0 0 3 2 1 0"),
        ("A", "maj7"): ("x 0 2 1 2 0", "0 0 2 1 3 0"),
        ("D", "maj7"): ("x x 0 2 2 2", "0 0 0 1 1 1"),
        ("A", "sus2"): ("x 0 2 2 0 0", "0 0 1 2 0 0"),
        ("A", "sus4"): ("x 0 2 2 3 0", "0 0 1 2 3 0"),
        ("D", "sus2"): ("x x 0 2 3 0", "0 0 0 1 3 0"),
        ("D", "sus4"): ("x x 0 2 3 3", "0 0 0 1 3 4"),
        ("E", "sus4"): ("0 2 2 2 0 0", "0 2 3 4 0 0"),
    },
    "ukulele": {
        ("C", "major"): ("0 0 0 3", "0 0 0 3"),
        ("G", "major"): ("0 2 3 2", "0 1 3 2"),
        ("F", "major"): ("2 0 1 0", "2 0 1 0"),
        ("A", "minor"): ("2 0 0 0", "2 0 0 0"),
        ("D", "major"): ("2 2 2 0", "1 2 3 0"),
        ("A", "major"): ("2 1 0 0", "2 1 0 0"),
        ("E", "minor"): ("0 4 3 2", "0 3 2 1"),
        ("D", "minor"): ("2 2 1 0", "2 3 1 0"),
        ("A#", "major"): ("3 2 1 1", "3 2 1 1"),
        ("C", "7"): ("0 0 0 1", "0 0 0 1"),
        ("G", "7"): ("0 2 1 2", "0 2 1 3"),
        ("A", "7"): ("0 1 0 0", "0 1 0 0"),
        ("D", "7"): ("2 2 2 3", "1 1 1 2"),
        ("E", "7"): ("1 2 0 2", "1 2 0 3"),
        ("A", "m7"): ("0 0 0 0", "0 0 0 0"),
        ("C", "maj7"): ("0 0 0 2", "0 0 0 2"),
    },
}


def standard_entry(instrument, root_name, suffix, chord, midi):
    shape = STANDARD_SHAPES[instrument].get((root_name, suffix))
    if shape is None:
        return None
    frets, fingers = parse_shape(shape[0]), [int(f) for f in shape[1].split()]
    classes = {(midi[s] + f) % 12 for s, f in enumerate(frets) if f >= 0}
    if not classes <= chord.allowed or chord.root not in classes:
        raise SystemExit("standard shape %s%s on %s is not that chord" % (root_name, suffix, instrument))
    return frets, fingers


def same_hand(a, b):
    return a == b


def build(instrument):
    spec = INSTRUMENTS[instrument]
    midi = spec["midi"]
    strings = len(midi)
    chords = {}
    for root, root_name in enumerate(ROOTS):
        entries = []
        keys = [(suffix, None) for suffix in SUFFIXES]
        if strings == 6:
            for suffix, basses in SLASH_BASSES.items():
                keys += [(suffix, (root + b) % 12) for b in basses]
        for suffix, bass in keys:
            chord = Chord(root, suffix, bass)
            core = core_tones(chord.intervals, strings)
            found = search(chord, midi, core)
            # Dense chords: let a voicing leave out colour tones before giving up.
            relax = [t for t in (14, 7, 20, 17, 9) if t % 12 in core and t != 0]
            while not found and relax:
                core = core - {relax.pop(0) % 12}
                found = search(chord, midi, core)
            if not found:
                raise SystemExit("no voicing for %s%s on %s" % (root_name, suffix, instrument))
            chosen = [(frets, fingers) for _, frets, fingers in pick(found, spec["voicings"])]
            standard = standard_entry(instrument, root_name, suffix, chord, midi) if bass is None else None
            if standard is not None:
                chosen = [standard] + [c for c in chosen if c[0] != standard[0]]
                chosen = chosen[:spec["voicings"]]
            if bass is None:
                key = suffix
            else:
                key = ("" if suffix == "major" else suffix) + "/" + ROOTS[bass]
            entries.append({"suffix": key,
                            "positions": [position_json(f, g) for f, g in chosen]})
        chords[root_name] = entries
    return {"strings": strings, "tuning": spec["tuning"], "chords": chords}


def render(document):
    """JSON with one position per line: small diffs, still readable."""
    lines = ["{", '  "strings": %d,' % document["strings"],
             '  "tuning": %s,' % json.dumps(document["tuning"]), '  "chords": {']
    roots = list(document["chords"].items())
    for r, (root, entries) in enumerate(roots):
        lines.append('    %s: [' % json.dumps(root))
        for e, entry in enumerate(entries):
            lines.append('      {"suffix": %s, "positions": [' % json.dumps(entry["suffix"]))
            for p, position in enumerate(entry["positions"]):
                comma = "," if p + 1 < len(entry["positions"]) else ""
                lines.append("        " + json.dumps(position, separators=(", ", ": ")) + comma)
            lines.append("      ]}" + ("," if e + 1 < len(entries) else ""))
        lines.append("    ]" + ("," if r + 1 < len(roots) else ""))
    lines += ["  }", "}", ""]
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "assets", "chords"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=default_out)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    stale = False
    for instrument in INSTRUMENTS:
        text = render(build(instrument))
        path = os.path.join(args.out, instrument + ".json")
        if args.check:
            with open(path, encoding="utf-8") as handle:
                if handle.read() != text:
                    print("out of date: " + path, file=sys.stderr)
                    stale = True
            continue
        os.makedirs(args.out, exist_ok=True)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)
        print("wrote " + path)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
