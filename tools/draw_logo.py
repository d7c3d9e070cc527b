#!/usr/bin/python3
"""Draws the local screen's logo, ui/icono.svg.

The figure and the speech scroll are painted as cells of an 8-unit grid and traced into stepped outlines;
the letters on the keys are the outlines of Atkinson Hyperlegible bold, read from the installed font package.
Needs Debian's python3-fonttools and python3-brotli (the font is WOFF2).

    /usr/bin/python3 tools/draw_logo.py --root .
"""

import argparse
import math
import os

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

WIDTH, HEIGHT = 700, 640
# The figure and the scroll are painted on a grid of 8-unit cells; cell (0, 0) has its corner at (3, 1), so the
# grid lines meet the figure's edges at x 35 and y 65.
CELL = 8
X0, Y0 = 3, 1
COLS, ROWS = 87, 80

INK = "#2a1b16"
OCHRE = "#c88830"
TEAL = "#2fb8a6"
TEAL_DARK = "#1c8576"
CREAM = "#f3e6cf"

KEY = 95
FACE = 72
# Top-left corners of the five keys, top to bottom, with the letter each one carries.
KEYS = [(478, 21, "A"), (580, 89, "S"), (580, 198, "D"), (580, 306, "F"), (580, 415, "G")]
FONT = "ui/node_modules/@fontsource/atkinson-hyperlegible/files/atkinson-hyperlegible-latin-700-normal.woff2"
LETTER_SIZE = 50


def polygon(*points):
    def inside(x, y):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def stroke(points, width_from, width_to=None):
    """A band along a polyline whose width changes evenly from one end to the other."""
    width_to = width_from if width_to is None else width_to
    points = [p for i, p in enumerate(points) if i == 0 or p != points[i - 1]]
    lengths = [0.0]
    for (x1, y1), (x2, y2) in zip(points, points[1:]):
        lengths.append(lengths[-1] + math.hypot(x2 - x1, y2 - y1))
    total = lengths[-1]

    def inside(x, y):
        for i, ((x1, y1), (x2, y2)) in enumerate(zip(points, points[1:])):
            dx, dy = x2 - x1, y2 - y1
            t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
            along = (lengths[i] + t * (lengths[i + 1] - lengths[i])) / total
            width = width_from + (width_to - width_from) * along
            if math.hypot(x - x1 - t * dx, y - y1 - t * dy) <= width / 2:
                return True
        return False
    return inside


def spiral(cx, cy, start_angle, turns, r_from, r_to, steps=120):
    """Points of a spiral that winds inwards from r_from to r_to; angles grow counter-clockwise on screen."""
    points = []
    for i in range(steps + 1):
        t = i / steps
        angle = start_angle + t * turns * 2 * math.pi
        r = r_from + (r_to - r_from) * t
        points.append((cx + r * math.cos(angle), cy - r * math.sin(angle)))
    return points


class Cells:
    """Grid cells, painted by adding and cutting shapes tested at each cell's centre."""

    def __init__(self):
        self.on = set()

    def paint(self, shape, value=True):
        for c in range(COLS):
            for r in range(ROWS):
                if shape(X0 + (c + 0.5) * CELL, Y0 + (r + 0.5) * CELL):
                    if value:
                        self.on.add((c, r))
                    else:
                        self.on.discard((c, r))

    def add(self, *shapes):
        for shape in shapes:
            self.paint(shape)

    def cut(self, *shapes):
        for shape in shapes:
            self.paint(shape, False)


def figure():
    f = Cells()
    # Knot of hair on the crown, tied at its base.
    f.add(ellipse(190, 86, 40, 22), rect(174, 100, 206, 122))
    # Head in profile, facing right: brow, nose, open mouth, lips, chin and jaw.
    f.add(polygon((164, 122), (250, 106), (304, 110), (338, 126), (356, 150), (366, 182), (374, 208),
                  (396, 224), (412, 244), (406, 256), (382, 260), (396, 266), (396, 270), (362, 270),
                  (362, 294), (392, 294), (392, 304), (376, 310), (380, 326), (362, 340), (312, 346),
                  (200, 346), (160, 320), (136, 290), (126, 250), (130, 200), (142, 160)))
    f.cut(rect(315, 177, 347, 193))  # eye, its back corner rounded off
    f.add(rect(315, 185, 323, 193))
    f.add(rect(236, 330, 296, 386))  # neck
    # Torso, leaning a little forward, the chest rounded.
    f.add(polygon((150, 404), (196, 382), (300, 378), (336, 396), (352, 426), (354, 462), (342, 488),
                  (148, 488), (134, 446)))
    # Seated, crossed legs: the thigh over the shin, the knee forward and the back foot at the left.
    f.add(polygon((146, 478), (342, 478), (410, 490), (446, 510), (456, 536), (446, 560), (452, 598),
                  (36, 598), (36, 566), (64, 546), (110, 532), (136, 506)))
    f.cut(stroke([(100, 553), (424, 553)], 8))
    # The arm across the body, from the elbow at the back to the fist before the chest.
    across = [(172, 468), (312, 448)]
    f.cut(stroke(across, 32), rect(298, 420, 368, 478))
    f.add(stroke(across, 16), rect(306, 428, 360, 470))
    # The other arm reaching forward to the keys: open hand, spread fingers, raised thumb.
    f.cut(stroke([(306, 404), (440, 404)], 48))
    f.add(stroke([(290, 404), (440, 404)], 32))
    f.add(rect(424, 353, 464, 425), rect(432, 321, 448, 353))
    for top in (353, 369, 385, 417):
        f.add(rect(460, top, 512, top + 8))
    # Square ear ornament set off from the head, with a long pendant that ends in a bead.
    f.cut(rect(176, 194, 272, 290))
    f.add(rect(184, 202, 264, 282))
    f.cut(rect(204, 222, 244, 262))
    f.add(rect(216, 234, 232, 250))
    f.cut(rect(204, 282, 244, 370), rect(196, 362, 252, 418))
    f.add(rect(212, 282, 236, 378), rect(204, 370, 244, 410))
    return f


def scroll():
    s = Cells()
    # The stream leaves the mouth wide, narrows as it rises and winds into the spiral at the top.
    top = spiral(418, 90, 0, 1.1, 50, 12)
    s.add(stroke([(366, 282), (424, 282), (452, 272), (464, 248), (468, 200), (468, 140)] + top, 30, 16))
    # Band under the first key, then down beside the others with stepped edges.
    s.add(rect(456, 124, 556, 156))
    for i, y in enumerate(range(124, 520, 32)):
        left = 520 if i % 2 == 0 else 532
        s.add(rect(left, y, left + 36, y + 32))
    # The second spiral, at the bottom.
    s.add(stroke([(538, 516), (538, 566)] + spiral(590, 566, math.pi, 1.1, 52, 12), 28, 16))
    return s


def outline(cells):
    """Traces the cells into closed stepped outlines, one path for the even-odd fill rule."""
    edges = {}
    for c, r in cells.on:
        corners = [(c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1)]
        neighbours = [(c, r - 1), (c + 1, r), (c, r + 1), (c - 1, r)]
        for side in range(4):
            if neighbours[side] not in cells.on:
                edges.setdefault(corners[side], []).append(corners[(side + 1) % 4])
    loops = []
    while edges:
        start = min(edges)
        loop = [start]
        point = start
        while True:
            ends = edges[point]
            nxt = ends.pop()
            if not ends:
                del edges[point]
            if nxt == start:
                break
            loop.append(nxt)
            point = nxt
        loops.append(corners_only(loop))
    parts = []
    for loop in loops:
        x, y = X0 + loop[0][0] * CELL, Y0 + loop[0][1] * CELL
        part = [f"M{x} {y}"]
        for (c0, r0), (c1, r1) in zip(loop, loop[1:]):
            part.append(f"h{(c1 - c0) * CELL}" if r0 == r1 else f"v{(r1 - r0) * CELL}")
        parts.append("".join(part) + "z")
    return "".join(parts)


def corners_only(loop):
    """Drops the points of a closed loop that lie on a straight run."""
    kept = []
    for i, point in enumerate(loop):
        before, after = loop[i - 1], loop[(i + 1) % len(loop)]
        if not (before[0] == point[0] == after[0] or before[1] == point[1] == after[1]):
            kept.append(point)
    return kept


def key_shapes():
    frames, faces = [], []
    inset = (KEY - FACE) / 2
    for x, y, _ in KEYS:
        # The frame's hole is a unit smaller than the face on each side, so no seam shows between them.
        hole = FACE - 2
        frames.append(f"M{x} {y}h{KEY}v{KEY}h-{KEY}z"
                      f"M{fmt(x + inset + 1)} {fmt(y + inset + 1)}v{hole}h{hole}v-{hole}z")
        faces.append(f"M{fmt(x + inset)} {fmt(y + inset)}h{FACE}v{FACE}h-{FACE}z")
    return "".join(frames), "".join(faces)


def letter_paths(font_path):
    font = TTFont(font_path)
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    scale = LETTER_SIZE / font["head"].unitsPerEm
    paths = []
    for x, y, letter in KEYS:
        glyph = glyphs[cmap[ord(letter)]]
        bounds = BoundsPen(glyphs)
        glyph.draw(bounds)
        x_min, y_min, x_max, y_max = bounds.bounds
        centre_x, centre_y = x + KEY / 2, y + KEY / 2
        # Font units grow upwards; the transform flips them and centres the glyph's box on the key face.
        dx = centre_x - scale * (x_min + x_max) / 2
        dy = centre_y + scale * (y_min + y_max) / 2
        pen = SVGPathPen(glyphs, ntos=fmt)
        glyph.draw(TransformPen(pen, (scale, 0, 0, -scale, dx, dy)))
        paths.append((letter, pen.getCommands()))
    return paths


def fmt(value):
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def svg(font_path):
    frames, faces = key_shapes()
    lines = [
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 700 640">',
        f'<rect width="{WIDTH}" height="{HEIGHT}" rx="51" fill="{INK}"/>',
        f'<path fill="{OCHRE}" fill-rule="evenodd" d="{outline(scroll())}"/>',
        f'<path fill="{TEAL}" fill-rule="evenodd" d="{frames}"/>',
        f'<path fill="{TEAL_DARK}" fill-rule="evenodd" d="{faces}"/>',
        f'<path fill="{CREAM}" fill-rule="evenodd" d="{outline(figure())}"/>',
    ]
    for letter, d in letter_paths(font_path):
        lines.append(f'<path fill="{CREAM}" role="img" aria-label="{letter}" d="{d}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Draws ui/icono.svg.")
    parser.add_argument("--root", default=".", help="the repository's root folder")
    args = parser.parse_args()
    font_path = os.path.join(args.root, FONT)
    if not os.path.isfile(font_path):
        raise SystemExit(f"draw_logo: {font_path} is missing; run scripts/setup (npm ci in ui/) first")
    with open(os.path.join(args.root, "ui", "icono.svg"), "w", encoding="utf-8", newline="\n") as out:
        out.write(svg(font_path))


if __name__ == "__main__":
    main()
