"""What the plot window should show, from the program's own construction.

The calls the construction makes for given inputs come from the morventa_plot_calls tool, which
runs the real set-up and CALCOLA against a logging canvas; here they are only mapped to device
pixels for the window's real client size: x / scale width * client width, y / scale height *
client height. The dots are 3 x 3 pixel squares centred on the pixel the point falls in. Lines
(axes and chords) are rasterised by Qt, so here they only widen the set of colours allowed along a
band around them.
"""

import math
import subprocess

# The program's palette, in the colour order of the CGA text modes.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0x80), (0x00, 0x80, 0x00), (0x00, 0x80, 0x80),
    (0x80, 0x00, 0x00), (0x80, 0x00, 0x80), (0x80, 0x80, 0x00), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0x00, 0x00, 0xFF), (0x00, 0xFF, 0x00), (0x00, 0xFF, 0xFF),
    (0xFF, 0x00, 0x00), (0xFF, 0x00, 0xFF), (0xFF, 0xFF, 0x00), (0xFF, 0xFF, 0xFF),
]
FOREGROUND = 0

# The morventa_plot_calls executable; set by the runner.
TOOL = None


def recorded_calls(mode, incr, miocolor, values, inputs):
    """The construction's calls: (scale, ops, messages, colour after) from the tool's output."""
    arguments = [TOOL, mode, repr(float(incr)), str(miocolor)]
    arguments += ["-" if v is None else repr(float(v)) for v in values]
    arguments += [repr(float(v)) for v in inputs]
    output = subprocess.run(arguments, check=True, capture_output=True, text=True).stdout
    scale, ops, messages, colour = None, [], [], None
    for line in output.splitlines():
        kind, _, rest = line.partition(" ")
        fields = rest.split(" ")
        if kind == "scale":
            scale = (float.fromhex(fields[0]), float.fromhex(fields[1]))
        elif kind == "line":
            x1, y1, x2, y2 = (float.fromhex(f) for f in fields[:4])
            ops.append(("line", x1, y1, x2, y2, int(fields[5]), int(fields[4])))
        elif kind == "dot":
            ops.append(("dot", float.fromhex(fields[0]), float.fromhex(fields[1]), int(fields[3])))
        elif kind == "message":
            messages.append(rest)
        elif kind == "colour":
            colour = int(fields[0])
    if scale is None or colour is None:
        raise RuntimeError(f"unexpected output of {TOOL}: {output!r}")
    return scale, ops, messages, colour


class Plot:
    """The plot window's canvas as a list of drawing operations, and the state they depend on."""

    def __init__(self, width, height, incr, miocolor=0):
        self.width = width
        self.height = height
        self.incr = incr
        self.miocolor = miocolor
        self.ops = []
        self.messages = []
        self.scale_width = 600.0
        self.scale_height = 0.0

    # -- the window's procedures ----------------------------------------------------------------

    def _record(self, mode, values, inputs):
        scale, ops, messages, self.miocolor = recorded_calls(mode, self.incr, self.miocolor,
                                                             values, inputs)
        self.scale_width, self.scale_height = scale
        for op in ops:
            if op[0] == "dot":
                self._dot(op[1], op[2], op[3])
            else:
                self._line(*op[1:])
        self.messages += messages

    def activate(self, values, inputs):
        self._record("activate", values, inputs)

    def clear(self, values, inputs):
        self.ops = []
        self.activate(values, inputs)

    def calcola(self, values, inputs, chords):
        """One curve set. values: VALa..VALd; inputs: V1e, V2e, PX, PY (already repaired)."""
        self._record("chords" if chords else "run", values, inputs)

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
