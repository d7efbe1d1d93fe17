"""The product mark: a gold padlock with a steel shackle, alone or standing in
front of a blue drive. Drawn on a 48-unit design grid and scaled to any size."""

from palette import (AMBER_LED, BLUE_GLINT, GOLD, GOLD_DEEP, GOLD_EDGE, GOLD_LIGHT, GOLD_PALE,
                     NAVY_DARK, NAVY_EDGE, NAVY_LIGHT, SHADOW, SILVER, SILVER_DARK,
                     SILVER_LIGHT, STEEL, STEEL_DARK, STEEL_EDGE, STEEL_LIGHT, WHITE)
from raster import (AcrossShape, Circle, Ellipse, Linear, Polygon, Radial, RoundRect, Shifted,
                    Solid, colour, with_alpha)


class Frame:
    """Maps design units (0..48) to pixels. Small renderings snap positions to
    whole pixels so that straight edges and one-pixel outlines stay crisp."""

    def __init__(self, x, y, size, snap):
        self.x, self.y = x, y
        self.scale = size / 48.0
        self.snap = snap
        # Outlines stay one pixel wide up to 64 pixels and thicken slowly beyond.
        self.outline = max(1.0, size / 80.0)

    def px(self, v):
        value = v * self.scale
        return self.x + (round(value) if self.snap else value)

    def py(self, v):
        value = v * self.scale
        return self.y + (round(value) if self.snap else value)

    def length(self, v):
        return v * self.scale

    def snapped(self, pixels):
        """A length in pixels, whole when snapping."""
        return max(1, round(pixels)) if self.snap else pixels

    def rect(self, x0, y0, x1, y1, radius=0.0):
        return RoundRect(self.px(x0), self.py(y0), self.px(x1), self.py(y1), self.length(radius))

    def poly(self, points):
        return Polygon([(self.px(x), self.py(y)) for x, y in points])


def draw_padlock(canvas, f, left, top, right, bottom, shackle_top):
    """A padlock whose body fills (left, top)-(right, bottom) in design units."""
    ow = f.outline
    x0, y0, x1, y1 = f.px(left), f.py(top), f.px(right), f.py(bottom)
    width = x1 - x0

    # Shackle: a U of steel tube, centred on the body, its feet hidden inside it.
    margin = f.snapped(width * 0.14)
    tube = max(2 * ow + 1, f.snapped(width * 0.19))
    sx0, sx1 = x0 + margin, x1 - margin
    half = (sx1 - sx0) / 2.0
    sy0, sy1 = f.py(shackle_top), (y0 + y1) / 2.0
    outer = RoundRect(sx0, sy0, sx1, sy1, half)
    inner = RoundRect(sx0 + tube, sy0 + tube, sx1 - tube, sy1 + tube, half - tube)
    shackle = outer - inner
    canvas.paint(shackle, Solid(STEEL_EDGE))
    canvas.paint(shackle.grown(-ow), AcrossShape(
        outer.grown(-ow), tube - 2 * ow,
        [(0.0, STEEL_DARK), (0.28, STEEL_LIGHT), (0.5, STEEL), (0.85, STEEL_DARK), (1.0, STEEL_DARK)]))

    body = RoundRect(x0, y0, x1, y1, width * 0.12)
    canvas.paint(body, Solid(GOLD_EDGE))
    inside = body.grown(-ow)
    canvas.paint(inside, Linear(0, y0, 0, y1, [(0.0, GOLD_LIGHT), (0.45, GOLD), (1.0, GOLD_DEEP)]))
    # A soft light along the rim, a sheen over the upper half and a darker
    # lower rim, so that the body reads as a rounded block.
    canvas.paint(inside, AcrossShape(inside, max(1.0, f.length(2.2)),
                                     [(0.0, with_alpha(GOLD_PALE, 0.9)), (1.0, with_alpha(GOLD_PALE, 0.0))]))
    canvas.paint(inside, Linear(0, y0, 0, y1, [(0.0, with_alpha(WHITE, 0.35)), (0.5, with_alpha(WHITE, 0.0))]))
    canvas.paint(inside, Linear(0, y0, 0, y1, [(0.7, with_alpha(GOLD_EDGE, 0.0)), (1.0, with_alpha(GOLD_EDGE, 0.35))]))

    # Keyhole: a round head over a slot. Widths keep the parity of the body's
    # width so that the hole sits centred on whole pixels.
    cx = (x0 + x1) / 2.0
    slot = f.snapped(width * 0.1)
    head = f.snapped(width * 0.23)
    if f.snap:
        slot += (width - slot) % 2
        head += (width - head) % 2
    head_y = f.snapped(y0 + (y1 - y0) * 0.42) + (head % 2) / 2.0
    slot_bottom = min(f.snapped(head_y + head * 1.3), f.snapped(y0 + (y1 - y0) * 0.8))
    # The slot widens downwards where there are pixels enough to show it.
    flare = slot * 0.35 if width >= 20 else 0
    hole = (Circle(cx, head_y, head / 2.0)
            | Polygon([(cx - slot / 2.0, head_y), (cx + slot / 2.0, head_y),
                       (cx + slot / 2.0 + flare, slot_bottom), (cx - slot / 2.0 - flare, slot_bottom)]))
    if width >= 14:
        # The hole is pressed in: its lower lip catches the light.
        canvas.paint(Shifted(hole, 0, ow), Solid(with_alpha(GOLD_PALE, 0.6)))
    canvas.paint(hole, Solid(NAVY_DARK))


def draw_drive(canvas, f):
    ow = f.outline
    top_face = f.poly([(7, 15), (37, 15), (42, 24), (2, 24)])
    front = f.rect(2, 23, 42, 39, 2)
    canvas.paint(top_face | front, Solid(NAVY_EDGE))
    canvas.paint(top_face.grown(-ow), Linear(0, f.py(15), 0, f.py(24),
                                              [(0.0, SILVER_LIGHT), (0.6, SILVER), (1.0, SILVER_DARK)]))
    inner = front.grown(-ow)
    canvas.paint(inner, Linear(0, f.py(23), 0, f.py(39), [(0.0, NAVY_LIGHT), (1.0, NAVY_DARK)]))
    # Light catching the front's upper edge.
    canvas.paint(f.rect(2, 23, 42, 24) & inner, Solid(BLUE_GLINT))
    # A recessed seam across the front.
    seam_y = 31
    canvas.paint(f.rect(12, seam_y, 40, seam_y + 1), Solid(NAVY_EDGE))
    canvas.paint(f.rect(12, seam_y + 1, 40, seam_y + 2), Solid(with_alpha(BLUE_GLINT, 0.55)))
    # Activity light with its glow.
    cx, cy = f.px(7), f.py(31.5)
    glow = Circle(cx, cy, f.length(4.0))
    canvas.paint(glow, Radial(cx, cy, f.length(4.0), f.length(4.0),
                              [(0.0, with_alpha(AMBER_LED, 0.55)), (1.0, with_alpha(AMBER_LED, 0.0))]))
    canvas.paint(Circle(cx, cy, f.length(1.7)), Radial(cx - f.length(0.5), cy - f.length(0.5), f.length(2.0), f.length(2.0),
                                                     [(0.0, colour("#fff3c4")), (1.0, AMBER_LED)]))


def draw_ground_shadow(canvas, f, cx, cy, rx, ry, strength):
    shadow = Ellipse(f.px(cx), f.py(cy), f.length(rx), f.length(ry))
    canvas.paint(shadow, Solid(SHADOW), opacity=strength, softness=max(2.0, f.length(4)))


def draw_drive_and_lock(canvas, x, y, size, snap=True):
    """The application mark in the square (x, y, size)."""
    f = Frame(x, y, size, snap)
    draw_ground_shadow(canvas, f, 24, 44.5, 22, 2.6, 0.35)
    draw_drive(canvas, f)
    draw_padlock(canvas, f, 22, 25, 46, 46, 7)


def draw_lock(canvas, x, y, size, snap=True):
    """The padlock alone, for the header band."""
    f = Frame(x, y, size, snap)
    draw_ground_shadow(canvas, f, 24, 45.5, 16, 2.0, 0.3)
    draw_padlock(canvas, f, 9, 20, 39, 46, 2)
