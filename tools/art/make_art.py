#!/usr/bin/env python3
"""Redraws the setup's icons, Welcome picture and archive menu picture into setup/resources.

    python3 tools/art/make_art.py [--preview DIR]

Pure Python 3, no libraries. The outputs are committed, so building the setup
needs none of this. --preview also writes enlarged PNGs of everything to DIR.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree

from archive_menu import draw_archive_menu  # noqa: E402
from bitmap_file import encode_bmp  # noqa: E402
from icon_file import encode_ico  # noqa: E402
from mark import draw_drive_and_lock, draw_lock  # noqa: E402
from png_file import encode_png  # noqa: E402
from raster import Canvas  # noqa: E402
from small_icon import draw_small_icon  # noqa: E402
from utility_marks import UTILITY_MARKS  # noqa: E402
from welcome import draw_welcome  # noqa: E402

RESOURCES = os.path.join(HERE, "..", "..", "setup", "resources")


def _render(draw, size):
    canvas = Canvas(size, size)
    draw(canvas, 0, 0, size, snap=size <= 64)
    return canvas


def application_icon_sizes():
    canvases = {16: draw_small_icon()}
    for size in (24, 32, 48, 256):
        canvases[size] = _render(draw_drive_and_lock, size)
    return canvases


def header_icon_sizes():
    return {size: _render(draw_lock, size) for size in (32, 48, 64)}


def _write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as output:
        output.write(data)
    print("wrote %s (%d bytes)" % (os.path.relpath(path), len(data)))


def _enlarged(rows, factor, background):
    """Nearest-neighbour enlargement over an opaque background, for looking at."""
    out = []
    for row in rows:
        line = []
        for pixel in row:
            r, g, b, a = pixel if len(pixel) == 4 else pixel + (255,)
            blended = tuple(int(round(c * a / 255.0 + bc * (1 - a / 255.0)))
                            for c, bc in zip((r, g, b), background)) + (255,)
            line.extend([blended] * factor)
        out.extend([line] * factor)
    return out


def _write_previews(folder, icons, welcome, archive_menu):
    for name, canvases in icons.items():
        for size, canvas in canvases.items():
            factor = max(1, 192 // size)
            for label, background in (("white", (255, 255, 255)), ("grey", (212, 208, 200))):
                _write(os.path.join(folder, "%s-%d-%s.png" % (name, size, label)),
                       encode_png(_enlarged(canvas.pixels(), factor, background)))
    _write(os.path.join(folder, "welcome-x2.png"), encode_png(_enlarged(welcome, 2, (0, 0, 0))))
    _write(os.path.join(folder, "archive-menu-x3.png"), encode_png(_enlarged(archive_menu, 3, (0, 0, 0))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--preview", metavar="DIR", help="also write enlarged PNGs here")
    args = parser.parse_args()

    icons = {"setup": application_icon_sizes(), "header": header_icon_sizes()}
    for _, name, draw in UTILITY_MARKS:
        icons["utility-" + name] = {size: _render(draw, size) for size in (32, 48)}
    for name, canvases in icons.items():
        images = [canvases[size].pixels() for size in sorted(canvases)]
        _write(os.path.join(RESOURCES, "icons", name + ".ico"), encode_ico(images))
    welcome = draw_welcome().opaque_pixels()
    _write(os.path.join(RESOURCES, "bitmaps", "welcome.bmp"), encode_bmp(welcome))
    archive_menu = draw_archive_menu().opaque_pixels(dither=False)
    _write(os.path.join(RESOURCES, "bitmaps", "archive-menu.bmp"), encode_bmp(archive_menu))
    if args.preview:
        _write_previews(args.preview, icons, welcome, archive_menu)


if __name__ == "__main__":
    main()
