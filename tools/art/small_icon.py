"""The 16x16 application icon, placed pixel by pixel: at this size a scaled-down
drawing blurs, so the drive and the padlock are laid out by hand in layers that
are composited in order (the padlock's soft corners blend over the drive)."""

from raster import Canvas, colour

PIXEL_COLOURS = {
    # drive
    "K": colour("#0b1d3d"),
    "k": colour("#0b1d3d", 0.55),
    "T": colour("#eef2f8"),
    "t": colour("#bcc8d8"),
    "w": colour("#5f88c4"),
    "B": colour("#2b5698"),
    "b": colour("#1f437e"),
    "n": colour("#163366"),
    "L": colour("#ffd55a"),
    "l": colour("#b98f3c"),
    "y": colour("#000000", 0.18),
    # shackle
    "S": colour("#465163"),
    ",": colour("#465163", 0.45),
    "s": colour("#eef2f7"),
    "m": colour("#b4beca"),
    "d": colour("#8893a4"),
    # padlock body
    "E": colour("#7a4b0a"),
    "e": colour("#7a4b0a", 0.6),
    "P": colour("#fff0c0"),
    "g": colour("#fcd775"),
    "G": colour("#f6c142"),
    "D": colour("#e6a42a"),
    "q": colour("#f7cf78"),
    "o": colour("#9a7a3c"),
    "h": colour("#112a57"),
}

DRIVE = """
................
................
................
................
.kKKKKKKKKKKKk..
kKTTTTTTTTTTTK..
KttttttttttttK..
KwwwwwwwwwwwwK..
KBBBBBBBBBBBBK..
KbLlbbbbbbbbbK..
KnnnnnnnnnnnnK..
kKKKKKKKKKKKKk..
.yyyyyy.........
................
................
................
"""

PADLOCK = """
................
................
........,SSSS,..
.......,SssmmS,.
.......SsSSSSmS.
.......SsS..SmS.
.......SsS..SmS.
.......SsS..SmS.
......eEEEEEEEEe
......EPPPPPPPPE
......EggohhoggE
......EGGGhhGGGE
......EGGGhhGGGE
......EDDDqqDDDE
......EDDDDDDDDE
......eEEEEEEEEe
"""


def _layer_rows(text):
    rows = text.strip("\n").split("\n")
    assert len(rows) == 16 and all(len(row) == 16 for row in rows), "layers are 16x16"
    return rows


def draw_small_icon():
    canvas = Canvas(16, 16)
    for layer in (DRIVE, PADLOCK):
        for y, row in enumerate(_layer_rows(layer)):
            for x, key in enumerate(row):
                if key == ".":
                    continue
                canvas.blend_pixel(x, y, PIXEL_COLOURS[key])
    return canvas
