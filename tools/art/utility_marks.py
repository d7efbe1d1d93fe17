"""Marks of the utilities for their description pages: each object of the
utility in the product's colours, with the product's padlock in front."""

from mark import Frame, draw_drive_and_lock, draw_ground_shadow, draw_padlock
from palette import (GOLD, GOLD_DEEP, GOLD_EDGE, GOLD_LIGHT, NAVY_DARK, NAVY_EDGE, NAVY_LIGHT,
                     SILVER, SILVER_DARK, SILVER_LIGHT, STEEL_DARK, STEEL_EDGE, WHITE)
from raster import Ellipse, Linear, Solid, with_alpha


def draw_memory_chip(canvas, f):
    """Swap-file encryption: a memory module with its contacts."""
    ow = f.outline
    board = f.rect(3, 12, 45, 32, 1.5)
    canvas.paint(board, Solid(NAVY_EDGE))
    canvas.paint(board.grown(-ow), Linear(0, f.py(12), 0, f.py(32), [(0.0, NAVY_LIGHT), (1.0, NAVY_DARK)]))
    for x in (7, 17, 27):
        chip = f.rect(x, 15, x + 8, 24, 0.5)
        canvas.paint(chip, Solid(STEEL_EDGE))
        canvas.paint(chip.grown(-ow), Solid(SILVER_DARK))
    for x in range(5, 43, 4):
        canvas.paint(f.rect(x, 28, x + 2, 32), Solid(GOLD))


def draw_page_wiped(canvas, f):
    """Wipe utilities: a page whose lower half has been wiped clean."""
    ow = f.outline
    page = f.poly([(6, 4), (28, 4), (36, 12), (36, 44), (6, 44)])
    canvas.paint(page, Solid(STEEL_EDGE))
    canvas.paint(page.grown(-ow), Linear(0, f.py(4), 0, f.py(44), [(0.0, SILVER_LIGHT), (1.0, SILVER)]))
    canvas.paint(f.poly([(28, 4), (36, 12), (28, 12)]), Solid(SILVER_DARK))
    for y in (16, 21, 26):
        canvas.paint(f.rect(10, y, 32, y + 2), Solid(NAVY_LIGHT))
    # The eraser that passed over the rest.
    eraser = f.poly([(4, 38), (20, 24), (30, 33), (14, 47)])
    canvas.paint(eraser, Solid(GOLD_EDGE))
    canvas.paint(eraser.grown(-ow), Linear(f.px(4), 0, f.px(30), 0, [(0.0, GOLD_LIGHT), (1.0, GOLD_DEEP)]))


def draw_archive_box(canvas, f):
    """Encrypted archive: a closed box with a band around it."""
    ow = f.outline
    lid = f.rect(2, 8, 46, 16, 1.5)
    box = f.rect(5, 15, 43, 40, 1.5)
    canvas.paint(lid | box, Solid(GOLD_EDGE))
    canvas.paint(box.grown(-ow), Linear(0, f.py(15), 0, f.py(40), [(0.0, GOLD), (1.0, GOLD_DEEP)]))
    canvas.paint(lid.grown(-ow), Linear(0, f.py(8), 0, f.py(16), [(0.0, GOLD_LIGHT), (1.0, GOLD)]))
    canvas.paint(f.rect(20, 8, 28, 40), Solid(STEEL_DARK))
    canvas.paint(f.rect(21, 9, 23, 39), Solid(with_alpha(WHITE, 0.5)))


def draw_volume(canvas, f):
    """Volume encryption: a disk platter seen from above, in its case."""
    ow = f.outline
    case = f.rect(3, 5, 45, 43, 3)
    canvas.paint(case, Solid(NAVY_EDGE))
    canvas.paint(case.grown(-ow), Linear(0, f.py(5), 0, f.py(43), [(0.0, NAVY_LIGHT), (1.0, NAVY_DARK)]))
    platter = Ellipse(f.px(24), f.py(22), f.length(17), f.length(15))
    canvas.paint(platter, Solid(STEEL_EDGE))
    canvas.paint(platter.grown(-ow), Linear(0, f.py(7), 0, f.py(37), [(0.0, SILVER_LIGHT), (1.0, SILVER_DARK)]))
    canvas.paint(Ellipse(f.px(24), f.py(22), f.length(3), f.length(3)), Solid(STEEL_EDGE))


def _with_lock(draw_object):
    def draw(canvas, x, y, size, snap=True):
        f = Frame(x, y, size, snap)
        draw_ground_shadow(canvas, f, 24, 45.5, 20, 2.2, 0.3)
        draw_object(canvas, f)
        draw_padlock(canvas, f, 26, 28, 46, 46, 15)
    return draw


# Resource number and drawing of each description page's icon, in resource order.
UTILITY_MARKS = (
    (142, "product", draw_drive_and_lock),
    (143, "swap", _with_lock(draw_memory_chip)),
    (144, "wipe", _with_lock(draw_page_wiped)),
    (145, "archive", _with_lock(draw_archive_box)),
    (146, "volume", _with_lock(draw_volume)),
)
