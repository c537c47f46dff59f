#!/usr/bin/python3
"""Cuts a font down to the glyphs the app's texts need.

usage: subset_font.py TEXTS SOURCE OUTPUT [--latin] [--faces N] [--merge-latin FONT]

TEXTS is a UTF-8 file with every text of the string table. --latin also keeps the
printable ASCII, Latin-1 and Latin Extended-A ranges and the common punctuation, for
the fonts that draw text made at run time (numbers, names). A collection (.ttc) is
subset face by face and written as a collection again, so face indices stay valid;
--faces N keeps only its first N faces (the ones the app picks by language).
--merge-latin FONT adds FONT's printable ASCII glyphs, so that one font draws a
sentence that mixes the script with a Latin name ("Google Play" in Arabic): the text
engine chooses one font per text.
Layout features are all kept: Arabic joining and CJK locale forms depend on them.
"""
import sys

import os
import tempfile

from fontTools import subset
from fontTools.merge import Merger
from fontTools.ttLib import TTCollection, TTFont

LATIN_RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0x100, 0x17F), (0x2010, 0x2027), (0x2030, 0x203A), (0x20AC, 0x20AC)]
ALWAYS = [0x20, 0xA0, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x2B, 0x3D, 0x3F]


def options():
    o = subset.Options()
    o.layout_features = ["*"]
    o.name_IDs = ["*"]
    o.name_languages = ["*"]
    o.notdef_outline = True
    o.glyph_names = False
    o.recalc_bounds = True
    return o


def cut(font, unicodes):
    subsetter = subset.Subsetter(options())
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    return font


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    texts, source, output = argv[1:4]
    latin = "--latin" in argv[4:]
    face_count = None
    if "--faces" in argv[4:]:
        face_count = int(argv[argv.index("--faces") + 1])
    with open(texts, encoding="utf-8") as f:
        unicodes = {ord(c) for c in f.read() if c not in "\r\n"}
    unicodes.update(ALWAYS)
    if latin:
        for low, high in LATIN_RANGES:
            unicodes.update(range(low, high + 1))
    if source.lower().endswith(".ttc"):
        collection = TTCollection(source)
        faces = [cut(TTFont(source, fontNumber=i, lazy=False), unicodes) for i in range(len(collection.fonts))[:face_count]]
        out = TTCollection()
        out.fonts = faces
        out.save(output)
    elif "--merge-latin" in argv[4:]:
        latin_source = argv[argv.index("--merge-latin") + 1]
        with tempfile.TemporaryDirectory() as work:
            script_part = os.path.join(work, "script.ttf")
            latin_part = os.path.join(work, "latin.ttf")
            cut(TTFont(source), unicodes).save(script_part)
            cut(TTFont(latin_source), set(range(0x20, 0x7F))).save(latin_part)
            Merger().merge([script_part, latin_part]).save(output)
    else:
        cut(TTFont(source), unicodes).save(output)


if __name__ == "__main__":
    main(sys.argv)
