"""What the plot window should show, worked out independently of the program.

The curve construction is followed step by step in Python with the same double and single
precision places, and its dots and lines are mapped to device pixels for the window's real client
size: x / scale width * client width, y / scale height * client height. The dots are 3 x 3 pixel
squares centred on the pixel the point falls in. Lines (axes and chords) are rasterised by Qt, so
here they only widen the set of colours allowed along a band around them.
"""

import ctypes
import ctypes.util
import math
import struct

# The program's palette, in the colour order of the CGA text modes.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0x80), (0x00, 0x80, 0x00), (0x00, 0x80, 0x80),
    (0x80, 0x00, 0x00), (0x80, 0x00, 0x80), (0x80, 0x80, 0x00), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0x00, 0x00, 0xFF), (0x00, 0xFF, 0x00), (0x00, 0xFF, 0xFF),
    (0xFF, 0x00, 0x00), (0xFF, 0x00, 0xFF), (0xFF, 0xFF, 0x00), (0xFF, 0xFF, 0xFF),
]
FOREGROUND = 0

_libm = ctypes.CDLL(ctypes.util.find_library("m"))
_libm.sinf.restype = ctypes.c_float
_libm.sinf.argtypes = [ctypes.c_float]


def f32(value):
    """The value rounded to single precision, as a C++ float conversion gives it."""
    if math.isnan(value) or math.isinf(value):
        return value
    try:
        return struct.unpack("<f", struct.pack("<f", value))[0]
    except OverflowError:
        return math.copysign(math.inf, value)


def sinf(value):
    return float(_libm.sinf(value))


def round_half_even(value):
    if not math.isfinite(value):
        return value
    return float(round(value))


P1 = f32(f32(3.1415927) / f32(180.0))


def _outside(value, half):
    return not (abs(value) <= half)


class Plot:
    """The plot window's canvas as a list of drawing operations, and the state they depend on."""

    def __init__(self, width, height, incr, miocolor=0):
        self.width = width
        self.height = height
        self.incr = incr
        self.miocolor = miocolor
        self.ops = []
        self.messages = []
        self.scale_width = f32(600.0)
        self.scale_height = 0.0
        self.CX = 0.0
        self.CY = 0.0

    # -- the window's procedures ----------------------------------------------------------------

    def activate(self, values, inputs):
        self.scale_width = f32(600.0)
        self.scale_height = f32(self.incr * self.scale_width)
        self.CX = f32(self.scale_width / 2.0 + 10.0)
        self.CY = f32(self.scale_height / 2.0)
        self._line(self.CX, 0.0, self.CX, self.scale_height, FOREGROUND, 2)
        self._line(0.0, self.CY, self.scale_width, self.CY, FOREGROUND, 2)
        self.calcola(values, inputs, chords=False)

    def clear(self, values, inputs):
        self.ops = []
        self.activate(values, inputs)

    def calcola(self, values, inputs, chords):
        """One curve set. values: VALa..VALd; inputs: V1e, V2e, PX, PY (already repaired)."""
        vala, valb, valc, vald = values
        v1e, v2e, px_, py_ = inputs
        self.miocolor += 1
        p1 = P1
        OA, BETA1 = vala, p1 * valb
        AB, BETA2 = valc, p1 * vald
        CX, CY = self.CX, self.CY
        k = None
        for step in range(181):
            theta = step * 0.5
            s = math.sin(p1 * theta)
            f1 = 1.0
            if v1e != 0.0:
                a2 = round_half_even(v1e * theta)
                f1 = sinf(f32(P1 * f32(a2)))
            x1 = s * OA * math.cos(f1 * BETA1)
            y1 = s * OA * math.sin(f1 * BETA1)
            if not _outside(x1, CX) and not _outside(y1, CY):
                self._dot(f32(CX + x1), f32(CY - y1), self.miocolor)
                f2 = 1.0 if v2e == 0.0 else math.sin(p1 * (v2e * theta))
                if px_ == 0.0 and py_ == 0.0:
                    sx, sy = OA * math.cos(BETA1), OA * math.sin(BETA1)
                else:
                    sx, sy = px_, py_
                x2 = sx + s * AB * math.cos(f2 * BETA2)
                y2 = sy + s * AB * math.sin(f2 * BETA2)
                if not _outside(x2, CX) and not _outside(y2, CY):
                    self._dot(f32(CX + x2), f32(CY - y2), self.miocolor)
                    if chords:
                        if k == 4:
                            k = 0
                            self._line(f32(CX + x1), f32(CY - y1), f32(CX + x2), f32(CY - y2),
                                       self.miocolor + 1, 1)
                        else:
                            k = 1 if k is None else k + 1
                    xe = x1 + s * (x2 - x1)
                    ye = y1 + s * (y2 - y1)
                    if _outside(xe, CX):
                        self.messages.append("fuori campo XE")
                    elif _outside(ye, CY):
                        self.messages.append("fuori campo YE")
                    else:
                        self._dot(f32(CX + xe), f32(CY - ye), FOREGROUND)
            if self.miocolor == 14:
                self.miocolor = 1

    # -- mapping to pixels ----------------------------------------------------------------------

    def device(self, x, y):
        return (x / self.scale_width * self.width * 1.0,
                y / self.scale_height * self.height * 1.0)

    def _dot(self, x, y, colour):
        dx, dy = self.device(x, y)
        if not (dx > -3 and dx < self.width + 3 and dy > -3 and dy < self.height + 3):
            return
        self.ops.append(("dot", math.floor(dx), math.floor(dy), colour))

    def _line(self, x1, y1, x2, y2, colour, pen):
        ax, ay = self.device(x1, y1)
        bx, by = self.device(x2, y2)
        self.ops.append(("line", ax, ay, bx, by, colour, pen))

    def dots(self, colour=None):
        return [op for op in self.ops if op[0] == "dot" and (colour is None or op[3] == colour)]

    def lines(self, colour=None, pen=None):
        return [op for op in self.ops if op[0] == "line" and (colour is None or op[5] == colour)
                and (pen is None or op[6] == pen)]

    # -- what the screen may show ---------------------------------------------------------------

    def allowed_colours(self):
        """Client pixel -> the colours it may show; pixels not listed show the background."""
        allowed = {}
        for op in self.ops:
            if op[0] == "dot":
                _, cx, cy, colour = op
                for y in range(cy - 1, cy + 2):
                    for x in range(cx - 1, cx + 2):
                        if 0 <= x < self.width and 0 <= y < self.height:
                            allowed[(x, y)] = {PALETTE[colour]}
            else:
                _, ax, ay, bx, by, colour, pen = op
                for pixel in line_band(ax, ay, bx, by, pen, self.width, self.height):
                    allowed[pixel] = allowed.get(pixel, {None}) | {PALETTE[colour]}
        return allowed


def line_band(ax, ay, bx, by, pen, width, height):
    """The pixels near the segment that a pen of that width may touch."""
    reach = pen / 2.0 + 1.0
    left = max(0, int(math.floor(min(ax, bx) - reach)))
    right = min(width - 1, int(math.ceil(max(ax, bx) + reach)))
    top = max(0, int(math.floor(min(ay, by) - reach)))
    bottom = min(height - 1, int(math.ceil(max(ay, by) + reach)))
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            px, py = x + 0.5, y + 0.5
            t = 0.0
            if length2 != 0:
                t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
            qx, qy = ax + t * dx - px, ay + t * dy - py
            if qx * qx + qy * qy <= reach * reach:
                yield (x, y)


def compare(screenshot, origin, plot, masked, background):
    """Mismatching pixels of the client area: (x, y, seen, allowed) in client coordinates.

    masked: screen rectangles (Places) covered by controls, left out of the comparison.
    background: the colour of pixels nothing was drawn on (None in an allowed set means it).
    """
    ox, oy = origin
    allowed = plot.allowed_colours()
    by_row = {}
    for (x, y), colours in allowed.items():
        by_row.setdefault(y, []).append((x, colours))
    masks = [(m.left - ox, m.top - oy, m.right - ox, m.bottom - oy) for m in masked]
    bg_row = bytes(background) * plot.width
    mismatches = []
    for y in range(plot.height):
        row = screenshot.row(oy + y, ox, ox + plot.width)
        entries = by_row.get(y)
        if entries is None and row == bg_row:
            continue
        expected = bytearray(bg_row)
        for x, colours in entries or ():
            seen = tuple(row[3 * x : 3 * x + 3])
            options = {background if c is None else c for c in colours}
            expected[3 * x : 3 * x + 3] = bytes(seen if seen in options else next(iter(options)))
        for left, top, right, bottom in masks:
            if top <= y < bottom:
                a, b = max(0, left), min(plot.width, right)
                if a < b:
                    expected[3 * a : 3 * b] = row[3 * a : 3 * b]
        if bytes(expected) != row:
            for x in range(plot.width):
                if expected[3 * x : 3 * x + 3] != row[3 * x : 3 * x + 3]:
                    mismatches.append((x, y, tuple(row[3 * x : 3 * x + 3]),
                                       tuple(expected[3 * x : 3 * x + 3])))
    return mismatches
