"""Prints, as JSON, every accessible object of the applications on the session's AT-SPI bus.

Run as a separate process by session.py, so that a program that does not answer costs a timeout
and not a stuck test. Each object: depth (1 for a window), window (its window's name), role, name,
extents on the screen, text (for objects with a text interface), value (for those with a value
interface, such as sliders) and a few states.
"""

import json
import sys

import pyatspi


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def extents_of(node):
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return None
    return [box.x, box.y, box.width, box.height]


def value_of(node):
    try:
        return node.queryValue().currentValue
    except NotImplementedError:
        return None


def walk(node, depth, window, out):
    states = node.getState()
    name = node.name
    if depth == 1:
        window = name
    out.append({
        "depth": depth,
        "window": window,
        "role": node.getRoleName(),
        "name": name,
        "extents": extents_of(node),
        "text": text_of(node),
        "value": value_of(node),
        "active": states.contains(pyatspi.STATE_ACTIVE),
        "showing": states.contains(pyatspi.STATE_SHOWING),
        "focused": states.contains(pyatspi.STATE_FOCUSED),
        "checked": states.contains(pyatspi.STATE_CHECKED),
    })
    for child in node:
        if child is not None:
            walk(child, depth + 1, window, out)


def main():
    out = []
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is not None:
            walk(application, 0, None, out)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
