# The home screen's and the chapter list's pictures: the departure figure, the swinging
# bell, the chapter card frame, its light, the path arrow and the two digit sets (cards and
# flowchart), drawn stroke by stroke in the theme palette (byte-stable, no fonts involved).
import math

from . import palette as P
from .canvas import mix, shade


def _clear(c):
    c.buf[:] = bytes((0, 0, 0, 0)) * (c.w * c.h)


def _stroke(c, pts, width, color, alpha=1.0):
    """A polyline with round joints and ends."""
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        c.line(x0, y0, x1, y1, width, color, alpha)
    for x, y in pts:
        c.circle(x, y, width / 2, color, alpha)


def _arc(cx, cy, rx, ry, a0, a1, n=18):
    """Points of an elliptic arc, angles in degrees (0 = right, 90 = down)."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


# Digits on a 0..1 x 0..1 box (y down); each is a list of strokes.
DIGITS = {
    "0": [_arc(0.5, 0.5, 0.36, 0.46, 0, 360, 36)],
    "1": [[(0.3, 0.2), (0.55, 0.04), (0.55, 0.96)], [(0.3, 0.96), (0.8, 0.96)]],
    "2": [_arc(0.5, 0.3, 0.34, 0.26, 200, 380) + [(0.16, 0.96), (0.86, 0.96)]],
    "3": [_arc(0.48, 0.27, 0.3, 0.23, 200, 450), _arc(0.48, 0.72, 0.34, 0.24, 270, 520)],
    "4": [[(0.66, 0.96), (0.66, 0.04), (0.12, 0.7), (0.9, 0.7)]],
    "5": [[(0.82, 0.04), (0.24, 0.04), (0.2, 0.46)] + _arc(0.5, 0.68, 0.34, 0.28, 230, 520)],
    "6": [_arc(0.52, 0.68, 0.32, 0.28, 0, 360, 30), [(0.2, 0.66), (0.3, 0.3), (0.6, 0.04)]],
    "7": [[(0.14, 0.04), (0.86, 0.04), (0.42, 0.96)]],
    "8": [_arc(0.5, 0.26, 0.28, 0.22, 0, 360, 30), _arc(0.5, 0.72, 0.34, 0.24, 0, 360, 30)],
    "9": [_arc(0.48, 0.32, 0.32, 0.28, 0, 360, 30), [(0.8, 0.34), (0.7, 0.7), (0.4, 0.96)]],
}


def _digit(c, ch, color, outline, width):
    W, H = c.w, c.h
    pad_x, pad_y = W * 0.18, H * 0.12
    scale = lambda p: (pad_x + p[0] * (W - 2 * pad_x), pad_y + p[1] * (H - 2 * pad_y))
    strokes = [[scale(p) for p in s] for s in DIGITS[ch]]
    for s in strokes:
        _stroke(c, s, width + 6, outline, 0.85)
    for s in strokes:
        _stroke(c, s, width, color)


def _digit_recipe(ch, color, outline):
    def recipe(c, rng):
        _clear(c)
        _digit(c, ch, color, outline, max(4, c.w // 9))
    recipe.__name__ = "digit"
    return recipe


def vantro(c, rng):
    """The departure figure: a student with a backpack walking right, torch beam ahead."""
    _clear(c)
    W, H = c.w, c.h
    body = mix(P.PANEL, P.NEAR_BLACK, 0.4)
    rim = mix(P.MOON, P.PANEL, 0.35)
    # The torch beam, fading out to the right.
    for i in range(14):
        f = i / 14
        c.polygon([(W * 0.62, H * 0.47), (W * (0.66 + 0.34 * (1 - f)), H * (0.36 - 0.1 * (1 - f))),
                   (W * (0.66 + 0.34 * (1 - f)), H * (0.62 + 0.1 * (1 - f)))], P.GOLD, 0.035)
    c.glow(W * 0.64, H * 0.47, 26, 26, P.GOLD, 0.9)
    # Legs in mid-stride, the back one shaded.
    c.line(W * 0.46, H * 0.62, W * 0.32, H * 0.9, 34, shade(body, 0.8))
    c.line(W * 0.32, H * 0.9, W * 0.26, H * 0.97, 30, shade(body, 0.8))
    c.line(W * 0.5, H * 0.62, W * 0.6, H * 0.88, 36, body)
    c.line(W * 0.6, H * 0.88, W * 0.7, H * 0.96, 30, body)
    # Backpack, coat and head.
    c.round_rect(W * 0.22, H * 0.28, W * 0.42, H * 0.54, 26, mix(P.ACCENT, P.NEAR_BLACK, 0.55))
    c.round_rect(W * 0.34, H * 0.24, W * 0.6, H * 0.66, 40, body)
    c.line(W * 0.58, H * 0.34, W * 0.63, H * 0.47, 22, body)
    c.circle(W * 0.5, H * 0.15, W * 0.1, body)
    # Moonlight on the back edge: the figure reads against the dark background.
    c.line(W * 0.35, H * 0.27, W * 0.35, H * 0.62, 4, rim, 0.8)
    c.line(W * 0.42, H * 0.09, W * 0.41, H * 0.19, 4, rim, 0.8)
    c.line(W * 0.23, H * 0.3, W * 0.23, H * 0.52, 3, rim, 0.6)
    c.ellipse(W * 0.48, H * 0.985, W * 0.26, H * 0.012, (0, 0, 0), 0.6)


def bell(c, rng):
    """The old school bell swinging on its bracket (the home screen's shaking image)."""
    _clear(c)
    W, H = c.w, c.h
    metal = mix(P.GOLD, P.WOOD_DARK, 0.45)
    c.rect(W * 0.1, H * 0.06, W * 0.9, H * 0.12, P.WOOD_DARK)
    c.line(W * 0.5, H * 0.12, W * 0.5, H * 0.24, 10, P.METAL)
    c.polygon([(W * 0.4, H * 0.24), (W * 0.6, H * 0.24), (W * 0.78, H * 0.74), (W * 0.86, H * 0.8),
               (W * 0.14, H * 0.8), (W * 0.22, H * 0.74)], metal)
    c.polygon([(W * 0.43, H * 0.27), (W * 0.5, H * 0.27), (W * 0.36, H * 0.74), (W * 0.28, H * 0.74)],
              mix(metal, P.BONE, 0.35), 0.7)
    c.rect(W * 0.16, H * 0.76, W * 0.84, H * 0.8, shade(metal, 0.7))
    c.circle(W * 0.5, H * 0.86, W * 0.07, shade(metal, 0.6))
    # Rust streaks.
    for _ in range(6):
        x = W * (0.3 + 0.4 * rng.random())
        c.line(x, H * 0.5, x + 4, H * (0.6 + 0.15 * rng.random()), 3, P.ACCENT, 0.45)


def card_frame(c, rng):
    """The chapter card's frame: dark border, gold inner line, corner marks; clear middle."""
    _clear(c)
    W, H = c.w, c.h
    b = 18
    dark = mix(P.PANEL, P.NEAR_BLACK, 0.3)
    c.rect(0, 0, W, b, dark)
    c.rect(0, H - b, W, H, dark)
    c.rect(0, b, b, H - b, dark)
    c.rect(W - b, b, W, H - b, dark)
    c.rect(b, b, W - b, b + 2, P.GOLD, 0.8)
    c.rect(b, H - b - 2, W - b, H - b, P.GOLD, 0.8)
    c.rect(b, b, b + 2, H - b, P.GOLD, 0.8)
    c.rect(W - b - 2, b, W - b, H - b, P.GOLD, 0.8)
    for (x, y, sx, sy) in ((0, 0, 1, 1), (W, 0, -1, 1), (0, H, 1, -1), (W, H, -1, -1)):
        c.polygon([(x, y), (x + sx * 56, y), (x, y + sy * 56)], P.ACCENT)
        c.line(x + sx * 8, y + sy * 40, x + sx * 40, y + sy * 8, 3, P.GOLD)
    # The title band at the bottom fades up into the cover.
    c.vgrad(b + 2, H - 150, W - b - 2, H - b - 2, (0, 0, 0), P.NEAR_BLACK, 0.0, 0.92)


def card_light(c, rng):
    """The glow behind the card of the chapter the player is in."""
    _clear(c)
    W, H = c.w, c.h
    c.glow(W / 2, H / 2, W * 0.5, H * 0.5, P.GOLD, 0.9, 18)
    c.glow(W / 2, H / 2, W * 0.4, H * 0.42, mix(P.GOLD, P.BONE, 0.3), 0.45, 10)


def path_arrow(c, rng):
    """The path to the next card: footprints of light rising to the upper right, an arrow head."""
    _clear(c)
    W, H = c.w, c.h
    pts = _arc(W * 0.92, H * 0.95, W * 0.78, H * 0.8, 180, 250, 8)
    col = mix(P.GOLD, P.SECONDARY, 0.35)
    for i, (x, y) in enumerate(pts[:-1]):
        c.circle(x, y, 5 + i * 0.4, col, 0.5 + 0.06 * i)
    x0, y0 = pts[-2]
    x1, y1 = pts[-1]
    a = math.atan2(y1 - y0, x1 - x0)
    tip = (x1 + 18 * math.cos(a), y1 + 18 * math.sin(a))
    c.polygon([tip, (x1 + 20 * math.cos(a + 2.3), y1 + 20 * math.sin(a + 2.3)),
               (x1 + 20 * math.cos(a - 2.3), y1 + 20 * math.sin(a - 2.3))], P.GOLD)


PICTURES = {
    "vantro": vantro,
    "bell": bell,
    "card_frame": card_frame,
    "card_light": card_light,
    "path_arrow": path_arrow,
}
for _d in "0123456789":
    PICTURES["num_" + _d] = _digit_recipe(_d, P.BONE, mix(P.ACCENT, P.NEAR_BLACK, 0.3))
    PICTURES["pointnum_" + _d] = _digit_recipe(_d, P.GOLD, P.NEAR_BLACK)
