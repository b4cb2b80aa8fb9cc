#!/usr/bin/env python3
"""Renders the chat's emoji pictures from a colour emoji font.

    render_emoji.py CATALOGUE FONT OUT_DIR [--size N]

Reads the catalogue (an XML file whose root's first child lists entries with "File",
"Tag" and "ID"), draws each entry's characters, named by its file
("emoji_<hex>[_<hex>...].png"), with the font's own colours, and writes an N x N PNG
(24 by default) into OUT_DIR. Fails, naming the entry, for a file name that names no
characters or characters the font lacks, so that a catalogue never ships a blank picture.
"""

import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

from PIL import Image, ImageDraw, ImageFont

# The size of the bitmap strike that colour bitmap emoji fonts carry.
STRIKE = 109
FILE_NAME = re.compile(r"^emoji_([0-9a-f]{2,6}(?:_[0-9a-f]{2,6})*)\.png$")


def characters(file_name):
    match = FILE_NAME.match(file_name)
    if not match:
        return None
    return "".join(chr(int(cp, 16)) for cp in match.group(1).split("_"))


def render(font, text, size):
    canvas = Image.new("RGBA", (STRIKE * 2, STRIKE * 2), (0, 0, 0, 0))
    ImageDraw.Draw(canvas).text((STRIKE // 2, STRIKE // 2), text, font=font,
                                embedded_color=True)
    box = canvas.getbbox()
    if box is None:
        return None
    glyph = canvas.crop(box)
    # Fit the glyph into the square, centred, keeping its proportions.
    scale = size / max(glyph.width, glyph.height)
    w, h = max(1, round(glyph.width * scale)), max(1, round(glyph.height * scale))
    glyph = glyph.resize((w, h), Image.LANCZOS)
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    out.paste(glyph, ((size - w) // 2, (size - h) // 2), glyph)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("catalogue")
    parser.add_argument("font")
    parser.add_argument("out_dir")
    parser.add_argument("--size", type=int, default=24)
    args = parser.parse_args()

    entries = list(ET.parse(args.catalogue).getroot())[0]
    font = ImageFont.truetype(args.font, STRIKE)
    os.makedirs(args.out_dir, exist_ok=True)
    for entry in entries:
        name = entry.get("File", "")
        text = characters(name)
        if text is None or os.path.basename(name) != name:
            sys.exit(f"{args.catalogue}: entry {entry.get('ID')}: file name {name!r} names no characters")
        picture = render(font, text, args.size)
        if picture is None:
            sys.exit(f"{args.catalogue}: entry {entry.get('ID')}: {args.font} draws nothing for {name}")
        path = os.path.join(args.out_dir, name)
        tmp = path + ".tmp"
        picture.save(tmp, "PNG", optimize=True)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
