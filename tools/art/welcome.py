"""The picture on the left of the Welcome page: the product mark on a deep blue
gradient, with faint concentric arcs around it and a fading field of dots."""

import math

from mark import draw_drive_and_lock
from palette import GOLD, WHITE
from raster import Arc, Canvas, Circle, Linear, Radial, RoundRect, Solid, colour, with_alpha

# 111 x 194 dialog units of "MS Shell Dlg" 8 pt at 96 DPI.
WIDTH, HEIGHT = 167, 315

TOP = colour("#2a5c9f")
MIDDLE = colour("#17407f")
BOTTOM = colour("#0b2250")


class _FadingAlongArc:
    """A colour whose opacity peaks at the middle of an arc and fades to nothing
    at its ends, so that the arcs dissolve instead of stopping."""

    def __init__(self, rgba, cx, cy, start, end):
        self.rgba, self.cx, self.cy = rgba, cx, cy
        self.start, self.span = start, (end - start) % (2 * math.pi)

    def __call__(self, x, y):
        along = ((math.atan2(y - self.cy, x - self.cx) - self.start) % (2 * math.pi)) / self.span
        fade = math.sin(math.pi * min(max(along, 0.0), 1.0)) ** 1.5
        return self.rgba[:3] + (self.rgba[3] * fade,)


def _fading_arc(canvas, cx, cy, radius, width, start_degrees, end_degrees, rgba):
    start, end = math.radians(start_degrees), math.radians(end_degrees)
    canvas.paint(Arc(cx, cy, radius, width, start, end), _FadingAlongArc(rgba, cx, cy, start, end))


def draw_welcome():
    canvas = Canvas(WIDTH, HEIGHT)
    whole = RoundRect(0, 0, WIDTH, HEIGHT)
    canvas.paint(whole, Linear(0, 0, 0, HEIGHT, [(0.0, TOP), (0.5, MIDDLE), (1.0, BOTTOM)]))

    mark_size = 118
    cx, cy = WIDTH / 2.0, 132.0

    # A wide, soft light behind the mark.
    canvas.paint(whole, Radial(cx, cy, 120, 130, [(0.0, with_alpha(colour("#6d9be0"), 0.45)),
                                                 (1.0, with_alpha(colour("#6d9be0"), 0.0))]))

    # Concentric arcs, fading as they widen; one of them in gold.
    for index, radius in enumerate(range(72, 330, 24)):
        alpha = 0.22 * (1.0 - index / 11.0)
        _fading_arc(canvas, cx, cy, radius, 1.2, -215, 35, with_alpha(WHITE, alpha))
    _fading_arc(canvas, cx, cy, 96, 1.6, -170, -10, with_alpha(GOLD, 0.6))

    # A field of dots in the lower part, growing towards the bottom.
    spacing = 9.0
    for row in range(int(HEIGHT / spacing) + 1):
        y = row * spacing + spacing / 2
        depth = (y - 210) / (HEIGHT - 210)
        if depth <= 0:
            continue
        for column in range(int(WIDTH / spacing) + 1):
            x = column * spacing + spacing / 2 + (spacing / 2 if row % 2 else 0)
            canvas.paint(Circle(x, y, 0.5 + 1.3 * depth), Solid(with_alpha(WHITE, 0.05 + 0.07 * depth)))

    draw_drive_and_lock(canvas, cx - mark_size / 2.0, cy - mark_size / 2.0, mark_size, snap=False)
    return canvas
