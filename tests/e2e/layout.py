"""Where the controls lie: the windows' twips tables, turned into screen pixels.

At 96 dpi a pixel is 15 twips. A control inside a frame is placed relative to the frame.
"""


def px(twips):
    return int(twips / 15 + 0.5)


class Place:
    """A rectangle on the screen, in pixels."""

    def __init__(self, left, top, width, height):
        self.left, self.top, self.width, self.height = left, top, width, height

    @property
    def centre(self):
        return self.left + self.width // 2, self.top + self.height // 2

    @property
    def right(self):
        return self.left + self.width

    @property
    def bottom(self):
        return self.top + self.height

    def contains(self, x, y):
        return self.left <= x < self.right and self.top <= y < self.bottom

    def __repr__(self):
        return f"Place({self.left}, {self.top}, {self.width}, {self.height})"


# name: (left, top, width, height[, frame]) in twips, within the client area or the frame.
FORM1 = {
    "OLE1": (1410, 330, 7815, 5055),
    "Command1": (3600, 5640, 2895, 855),
}

FORM2 = {
    "Label1": (360, 240, 9135, 495),
    "HScroll1": (480, 1080, 5895, 255),
    "Command2": (360, 1560, 6255, 735),
    "Text1": (360, 2880, 735, 375),
    "Command1": (3120, 2880, 1575, 615),
    "Command3": (360, 4080, 1695, 615),
}

FORM3 = {
    "Label1": (1800, 360, 6135, 375),
    "Label2": (720, 2040, 2175, 375),
    "Text1": (3720, 2040, 735, 495),
    "Label3": (600, 2880, 2775, 375),
    "Text2": (3720, 2880, 735, 495),
    "Label4": (5160, 1920, 2415, 495),
    "Text3": (8160, 1920, 735, 495),
    "Label5": (5160, 3000, 2775, 375),
    "Text4": (8160, 2880, 735, 495),
    "Command1": (1080, 5640, 1935, 735),
    "Command2": (5160, 5640, 1935, 735),
}

FORM4 = {
    "Frame1": (240, 120, 2775, 1695),
    "Label1": (120, 480, 1695, 375, "Frame1"),
    "Text1": (1920, 480, 495, 375, "Frame1"),
    "Label2": (120, 1200, 1695, 375, "Frame1"),
    "Text2": (1920, 1200, 495, 375, "Frame1"),
    "Frame2": (240, 2280, 2775, 2415),
    "Label3": (120, 360, 1335, 375, "Frame2"),
    "Text3": (1080, 240, 495, 375, "Frame2"),
    "Label4": (120, 960, 1455, 495, "Frame2"),
    "Text4": (1080, 840, 495, 375, "Frame2"),
    "Label5": (120, 1440, 2385, 720, "Frame2"),
    "Command1": (3240, 240, 1695, 615),
    "Command4": (3240, 1320, 1695, 615),
    "Command2": (3240, 2400, 1695, 615),
    "Command5": (3240, 3480, 1695, 615),
    "Command3": (480, 4800, 1695, 615),
}


def place(table, name, origin):
    """The control's rectangle on the screen, given the client area's top-left corner."""
    entry = table[name]
    left, top = origin
    if len(entry) == 5:
        frame = table[entry[4]]
        left += px(frame[0])
        top += px(frame[1])
    return Place(left + px(entry[0]), top + px(entry[1]), px(entry[2]), px(entry[3]))


def top_level_places(table, origin):
    """The rectangles of the controls that lie directly on the window (frames hold the rest)."""
    return [place(table, name, origin) for name, entry in table.items() if len(entry) == 4]
