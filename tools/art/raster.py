"""A small antialiased vector painter in pure Python.

Shapes are signed distance fields measured in pixels (negative inside). A pixel is
covered by the part of a one-pixel-wide ramp across the edge, which gives clean
antialiased edges without supersampling. Paints give a straight-alpha colour for
each point. The canvas keeps premultiplied floating-point RGBA.
"""

import math


def clamp01(value):
    return 0.0 if value < 0.0 else 1.0 if value > 1.0 else value


def smoothstep(value):
    value = clamp01(value)
    return value * value * (3.0 - 2.0 * value)


def colour(hex_text, alpha=1.0):
    """'#rrggbb' to an (r, g, b, a) tuple of floats."""
    hex_text = hex_text.lstrip("#")
    return tuple(int(hex_text[i:i + 2], 16) / 255.0 for i in (0, 2, 4)) + (alpha,)


def with_alpha(rgba, alpha):
    return rgba[:3] + (alpha,)


def mix(first, second, t):
    return tuple(a + (b - a) * t for a, b in zip(first, second))


# ---------------------------------------------------------------------------
# Shapes


class Shape:
    """A signed distance field with a bounding box (x0, y0, x1, y1) in pixels."""

    bounds = (0.0, 0.0, 0.0, 0.0)

    def dist(self, x, y):
        raise NotImplementedError

    def __or__(self, other):
        return Union(self, other)

    def __and__(self, other):
        return Intersection(self, other)

    def __sub__(self, other):
        return Difference(self, other)

    def grown(self, amount):
        return Offset(self, amount)


class Circle(Shape):
    def __init__(self, cx, cy, radius):
        self.cx, self.cy, self.radius = cx, cy, radius
        self.bounds = (cx - radius, cy - radius, cx + radius, cy + radius)

    def dist(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.radius


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        self.bounds = (cx - rx, cy - ry, cx + rx, cy + ry)

    def dist(self, x, y):
        # First-order distance estimate: exact enough within a pixel of the edge.
        px, py = (x - self.cx) / self.rx, (y - self.cy) / self.ry
        k0 = math.hypot(px, py)
        if k0 == 0.0:
            return -min(self.rx, self.ry)
        k1 = math.hypot(px / self.rx, py / self.ry)
        return k0 * (k0 - 1.0) / k1


class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, radius=0.0):
        self.cx, self.cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
        self.hw, self.hh = (x1 - x0) / 2.0, (y1 - y0) / 2.0
        self.radius = min(radius, self.hw, self.hh)
        self.bounds = (x0, y0, x1, y1)

    def dist(self, x, y):
        r = self.radius
        qx = abs(x - self.cx) - self.hw + r
        qy = abs(y - self.cy) - self.hh + r
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        inside = min(max(qx, qy), 0.0)
        return outside + inside - r


class Polygon(Shape):
    def __init__(self, points):
        self.points = list(points)
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        self.bounds = (min(xs), min(ys), max(xs), max(ys))

    def dist(self, x, y):
        pts = self.points
        best = float("inf")
        inside = False
        j = len(pts) - 1
        for i in range(len(pts)):
            ax, ay = pts[j]
            bx, by = pts[i]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            length2 = ex * ex + ey * ey
            t = clamp01((wx * ex + wy * ey) / length2) if length2 else 0.0
            dx, dy = wx - ex * t, wy - ey * t
            best = min(best, dx * dx + dy * dy)
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
            j = i
        d = math.sqrt(best)
        return -d if inside else d


class Arc(Shape):
    """A stroke of the given width along a circle, between two angles (radians,
    y pointing down, measured clockwise from the +x axis), with round caps."""

    def __init__(self, cx, cy, radius, width, start, end):
        self.cx, self.cy, self.radius, self.half = cx, cy, radius, width / 2.0
        self.start, self.end = start, end
        reach = radius + self.half
        self.bounds = (cx - reach, cy - reach, cx + reach, cy + reach)
        self.ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (start, end)]

    def dist(self, x, y):
        angle = math.atan2(y - self.cy, x - self.cx)
        span = (self.end - self.start) % (2 * math.pi)
        if (angle - self.start) % (2 * math.pi) <= span:
            return abs(math.hypot(x - self.cx, y - self.cy) - self.radius) - self.half
        return min(math.hypot(x - ex, y - ey) for ex, ey in self.ends) - self.half


def _union_bounds(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes
        bounds = shapes[0].bounds
        for shape in shapes[1:]:
            bounds = _union_bounds(bounds, shape.bounds)
        self.bounds = bounds

    def dist(self, x, y):
        return min(shape.dist(x, y) for shape in self.shapes)


class Intersection(Shape):
    def __init__(self, first, second):
        self.first, self.second = first, second
        a, b = first.bounds, second.bounds
        self.bounds = (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))

    def dist(self, x, y):
        return max(self.first.dist(x, y), self.second.dist(x, y))


class Difference(Shape):
    def __init__(self, first, second):
        self.first, self.second = first, second
        self.bounds = first.bounds

    def dist(self, x, y):
        return max(self.first.dist(x, y), -self.second.dist(x, y))


class Shifted(Shape):
    def __init__(self, shape, dx, dy):
        self.shape, self.dx, self.dy = shape, dx, dy
        x0, y0, x1, y1 = shape.bounds
        self.bounds = (x0 + dx, y0 + dy, x1 + dx, y1 + dy)

    def dist(self, x, y):
        return self.shape.dist(x - self.dx, y - self.dy)


class Offset(Shape):
    """The shape grown outwards (positive amount) or shrunk (negative)."""

    def __init__(self, shape, amount):
        self.shape, self.amount = shape, amount
        x0, y0, x1, y1 = shape.bounds
        grow = max(amount, 0.0)
        self.bounds = (x0 - grow, y0 - grow, x1 + grow, y1 + grow)

    def dist(self, x, y):
        return self.shape.dist(x, y) - self.amount


# ---------------------------------------------------------------------------
# Paints


class Solid:
    def __init__(self, rgba):
        self.rgba = rgba

    def __call__(self, x, y):
        return self.rgba


def _ramp(stops, t):
    """Colour at t along [(position, rgba), ...] sorted by position."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 1.0)
    return stops[-1][1]


class Linear:
    """Gradient along the line from (x0, y0) to (x1, y1)."""

    def __init__(self, x0, y0, x1, y1, stops):
        self.x0, self.y0 = x0, y0
        self.dx, self.dy = x1 - x0, y1 - y0
        self.length2 = self.dx * self.dx + self.dy * self.dy or 1.0
        self.stops = stops

    def __call__(self, x, y):
        t = ((x - self.x0) * self.dx + (y - self.y0) * self.dy) / self.length2
        return _ramp(self.stops, t)


class Radial:
    def __init__(self, cx, cy, rx, ry, stops):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        self.stops = stops

    def __call__(self, x, y):
        t = math.hypot((x - self.cx) / self.rx, (y - self.cy) / self.ry)
        return _ramp(self.stops, t)


class AcrossShape:
    """Gradient by depth inside a shape: 0 at its edge, 1 at `depth` pixels in.
    Shades tubes and bevels the same way all along a curved outline."""

    def __init__(self, shape, depth, stops):
        self.shape, self.depth, self.stops = shape, depth, stops

    def __call__(self, x, y):
        return _ramp(self.stops, -self.shape.dist(x, y) / self.depth)


# ---------------------------------------------------------------------------
# Canvas


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        size = width * height
        self.r = [0.0] * size
        self.g = [0.0] * size
        self.b = [0.0] * size
        self.a = [0.0] * size

    def paint(self, shape, paint, opacity=1.0, softness=1.0):
        """Composite `paint` inside `shape` over the canvas. A softness above one
        pixel widens the edge ramp (for shadows and glows)."""
        x0, y0, x1, y1 = shape.bounds
        pad = softness
        left = max(0, int(math.floor(x0 - pad)))
        top = max(0, int(math.floor(y0 - pad)))
        right = min(self.width, int(math.ceil(x1 + pad)))
        bottom = min(self.height, int(math.ceil(y1 + pad)))
        half = softness / 2.0
        for y in range(top, bottom):
            py = y + 0.5
            row = y * self.width
            for x in range(left, right):
                px = x + 0.5
                d = shape.dist(px, py)
                if d >= half:
                    continue
                if softness == 1.0:
                    cover = 1.0 if d <= -0.5 else 0.5 - d
                else:
                    cover = smoothstep(0.5 - d / softness)
                r, g, b, a = paint(px, py)
                a *= cover * opacity
                if a <= 0.0:
                    continue
                i = row + x
                keep = 1.0 - a
                self.r[i] = r * a + self.r[i] * keep
                self.g[i] = g * a + self.g[i] * keep
                self.b[i] = b * a + self.b[i] * keep
                self.a[i] = a + self.a[i] * keep

    def blend_pixel(self, x, y, rgba):
        r, g, b, a = rgba
        i = y * self.width + x
        keep = 1.0 - a
        self.r[i] = r * a + self.r[i] * keep
        self.g[i] = g * a + self.g[i] * keep
        self.b[i] = b * a + self.b[i] * keep
        self.a[i] = a + self.a[i] * keep

    def pixels(self):
        """Rows of straight-alpha (r, g, b, a) byte tuples, top row first."""
        rows = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                i = y * self.width + x
                a = self.a[i]
                if a <= 0.0:
                    row.append((0, 0, 0, 0))
                    continue
                row.append(tuple(int(round(clamp01(c / a) * 255)) for c in (self.r[i], self.g[i], self.b[i]))
                           + (int(round(clamp01(a) * 255)),))
            rows.append(row)
        return rows

    def opaque_pixels(self, dither=True):
        """Rows of (r, g, b) byte tuples over black, with an ordered dither that
        keeps long gradients free of bands."""
        bayer = ((0, 8, 2, 10), (12, 4, 14, 6), (3, 11, 1, 9), (15, 7, 13, 5))
        rows = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                i = y * self.width + x
                offset = (bayer[y % 4][x % 4] + 0.5) / 16.0 if dither else 0.5
                row.append(tuple(min(255, int(clamp01(c) * 255 + offset)) for c in (self.r[i], self.g[i], self.b[i])))
            rows.append(row)
        return rows
