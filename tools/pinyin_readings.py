#!/usr/bin/env python3
"""Writes the page's pinyin readings, a JS module, from Debian's Unihan data.

Every reading a current dictionary gives a character is kept (行 is both
xing and hang), without tones; u-umlaut is written v, as pinyin keyboards
type it. The module maps each syllable to the characters read so:
export default { "hang": "行航...", ... }.
"""
import bz2
import json
import sys
import unicodedata

# The everyday readings: the standard and modern dictionaries and the
# frequency list, plus the one reading Unihan names for any other character.
FIELDS = ("kMandarin", "kTGHZ2013", "kXHC1983", "kHanyuPinlu")


def toneless(reading):
    text = unicodedata.normalize("NFD", reading.lower())
    text = text.replace("u\u0308", "v")
    return "".join(c for c in text if "a" <= c <= "z")


def readings_of(field, value):
    out = []
    for token in value.split():
        if field in ("kTGHZ2013", "kXHC1983"):
            token = token.split(":", 1)[-1]
        elif field == "kHanyuPinlu":
            token = token.split("(", 1)[0]
        for part in token.split(","):
            syllable = toneless(part)
            if syllable:
                out.append(syllable)
    return out


def in_scope(code):
    # The unified ideographs of the basic block: names on a desktop use
    # these; the rarer extensions would only grow the page.
    return 0x4E00 <= code <= 0x9FFF


def main(source, target):
    by_char = {}
    with bz2.open(source, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            if field not in FIELDS:
                continue
            code = int(cp[2:], 16)
            if not in_scope(code):
                continue
            found = by_char.setdefault(chr(code), [])
            for syllable in readings_of(field, value):
                if syllable not in found:
                    found.append(syllable)
    by_syllable = {}
    for char in sorted(by_char):
        for syllable in by_char[char]:
            by_syllable.setdefault(syllable, []).append(char)
    table = {s: "".join(chars) for s, chars in sorted(by_syllable.items())}
    with open(target, "w", encoding="utf-8") as out:
        out.write("// Generated from Unihan by tools/pinyin_readings.py; not edited by hand.\n")
        out.write("export default ")
        json.dump(table, out, ensure_ascii=False, separators=(",", ":"))
        out.write(";\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: pinyin_readings.py Unihan_Readings.txt.bz2 OUT.js")
    main(sys.argv[1], sys.argv[2])
