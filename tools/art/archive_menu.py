"""The picture at the end of the archive utility's description page: the
commands QSArchive adds to the Explorer pop-up menu of files and folders, as
that menu shows them, each with the archive's mark beside it.

The letters are set in a small pixel font of our own (the generator uses no
font files): at menu size a drawn outline would blur."""

from mark import Frame
from palette import GOLD, GOLD_DEEP, GOLD_EDGE, GOLD_LIGHT, STEEL_DARK
from raster import Canvas, Linear, RoundRect, Solid, colour

# 120 x 40 dialog units of "MS Shell Dlg" 8 pt at 96 DPI.
WIDTH, HEIGHT = 180, 65

COMMANDS = ("Add to encrypted archive...", 'Add to "Documents.qsa"', "Encrypt and e-mail...")

MENU_FACE = colour("#fbfbfb")
MENU_EDGE = colour("#8f969f")
MENU_SHADE = colour("#dde1e6")
SEPARATOR = colour("#d3d7dc")
HIGHLIGHT = colour("#cde3f7")
HIGHLIGHT_EDGE = colour("#7eb4ea")
TEXT = colour("#1b1b1b")

# Glyphs on a grid of nine rows: caps fill rows 0-6, lower case 2-6, descenders reach rows 7 and 8.
GLYPHS = {
    "A": ["..#..", ".#.#.", "#...#", "#...#", "#####", "#...#", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["####", "#...", "#...", "###.", "#...", "#...", "####"],
    "a": ["....", "....", ".##.", "...#", ".###", "#..#", ".###"],
    "c": ["...", "...", ".##", "#..", "#..", "#..", ".##"],
    "d": ["...#", "...#", ".###", "#..#", "#..#", "#..#", ".###"],
    "e": ["....", "....", ".##.", "#..#", "####", "#...", ".###"],
    "h": ["#...", "#...", "###.", "#..#", "#..#", "#..#", "#..#"],
    "i": ["#", ".", "#", "#", "#", "#", "#"],
    "l": ["#", "#", "#", "#", "#", "#", "#"],
    "m": [".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    "n": ["....", "....", "###.", "#..#", "#..#", "#..#", "#..#"],
    "o": ["....", "....", ".##.", "#..#", "#..#", "#..#", ".##."],
    "p": ["....", "....", "###.", "#..#", "#..#", "#..#", "###.", "#...", "#..."],
    "q": ["....", "....", ".###", "#..#", "#..#", "#..#", ".###", "...#", "...#"],
    "r": ["...", "...", "#.#", "##.", "#..", "#..", "#.."],
    "s": ["...", "...", ".##", "#..", ".#.", "..#", "##."],
    "t": ["...", ".#.", "###", ".#.", ".#.", ".#.", "..#"],
    "u": ["....", "....", "#..#", "#..#", "#..#", "#..#", ".###"],
    "v": ["...", "...", "#.#", "#.#", "#.#", "#.#", ".#."],
    "y": ["....", "....", "#..#", "#..#", "#..#", "#..#", ".###", "...#", ".##."],
    ".": [".", ".", ".", ".", ".", ".", "#"],
    '"': ["#.#", "#.#"],
    "-": ["...", "...", "...", "...", "###"],
    " ": ["..", ".."],
}


def _text_width(text):
    return sum(len(GLYPHS[ch][0]) + 1 for ch in text) - 1


def draw_text(canvas, x, top, text, rgba):
    for ch in text:
        glyph = GLYPHS[ch]
        for row, line in enumerate(glyph):
            for column, cell in enumerate(line):
                if cell == "#":
                    canvas.blend_pixel(x + column, top + row, rgba)
        x += len(glyph[0]) + 1


def _draw_archive_mark(canvas, x, y, size):
    """The archive utility's box, without the padlock that would not read at 14 pixels."""
    f = Frame(x, y, size, True)
    lid = f.rect(2, 8, 46, 17)
    box = f.rect(5, 15, 43, 42)
    canvas.paint(lid | box, Solid(GOLD_EDGE))
    canvas.paint(box.grown(-1), Linear(0, f.py(15), 0, f.py(42), [(0.0, GOLD), (1.0, GOLD_DEEP)]))
    canvas.paint(lid.grown(-1), Linear(0, f.py(8), 0, f.py(17), [(0.0, GOLD_LIGHT), (1.0, GOLD)]))
    canvas.paint(f.rect(20, 8, 28, 42), Solid(STEEL_DARK))


def draw_archive_menu():
    canvas = Canvas(WIDTH, HEIGHT)
    whole = RoundRect(0, 0, WIDTH, HEIGHT)
    canvas.paint(whole, Solid(MENU_EDGE))
    canvas.paint(RoundRect(1, 1, WIDTH - 1, HEIGHT - 1), Solid(MENU_FACE))
    # The icon column of a pop-up menu, and the separators that set the commands off from the rest of it.
    canvas.paint(RoundRect(2, 2, 26, HEIGHT - 2), Solid(MENU_SHADE))
    canvas.paint(RoundRect(28, 3, WIDTH - 3, 4), Solid(SEPARATOR))
    canvas.paint(RoundRect(28, HEIGHT - 4, WIDTH - 3, HEIGHT - 3), Solid(SEPARATOR))
    item_height = 18
    for index, command in enumerate(COMMANDS):
        top = 5 + index * item_height
        if index == 0:  # the command under the mouse
            canvas.paint(RoundRect(3, top, WIDTH - 3, top + item_height - 1, 2), Solid(HIGHLIGHT_EDGE))
            canvas.paint(RoundRect(4, top + 1, WIDTH - 4, top + item_height - 2, 1.5), Solid(HIGHLIGHT))
        _draw_archive_mark(canvas, 6, top + 2, 14)
        draw_text(canvas, 33, top + 5, command, TEXT)
    assert all(33 + _text_width(c) < WIDTH - 4 for c in COMMANDS)
    return canvas
