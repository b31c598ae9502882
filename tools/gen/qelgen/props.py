# Prop pictures for the exploration scenes and the notebook: each painter fills a transparent
# canvas of any size with one object and may return text items (drawn afterwards with the CJK
# font by text.overlay). Icons reuse the same painters at a small size.
import math

from . import palette as P
from .canvas import mix, shade
from .text import SERIF, SANS


def _clear(c):
    c.buf[:] = bytes((0, 0, 0, 0)) * (c.w * c.h)


def _paper(c, x0, y0, x1, y1, tilt=0.0, color=None):
    color = color or mix(P.BONE, P.SECONDARY, 0.25)
    dx = (y1 - y0) * tilt
    c.polygon([(x0 + dx, y0), (x1 + dx, y0), (x1, y1), (x0, y1)], shade(color, 0.6), 0.5)
    c.polygon([(x0 + dx - 3, y0 - 3), (x1 + dx - 3, y0 - 3), (x1 - 3, y1 - 3), (x0 - 3, y1 - 3)], color)


def desk(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.polygon([(W * 0.06, H * 0.1), (W * 0.94, H * 0.1), (W * 1.0, H * 0.7), (W * 0.0, H * 0.7)], shade(P.WOOD, 1.35))
    c.rect(0, H * 0.7, W, H * 0.82, P.WOOD)
    c.rect(W * 0.04, H * 0.82, W * 0.08, H, P.WOOD_DARK)
    c.rect(W * 0.92, H * 0.82, W * 0.96, H, P.WOOD_DARK)
    for k in range(5):  # grain
        y = H * (0.2 + k * 0.1)
        c.line(W * 0.1, y, W * 0.9, y + rng.uniform(-3, 3), 1.5, P.WOOD_DARK, 0.5)
    return [dict(text="晚", x="w*0.55", y="h*0.25", size=int(H * 0.3), color=P.WOOD_DARK, font=SERIF, alpha=0.9)]


def blackboard_text(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.WOOD_DARK)
    c.rect(W * 0.03, H * 0.06, W * 0.97, H * 0.9, P.BOARD)
    c.rect(W * 0.03, H * 0.9, W * 0.97, H * 0.95, shade(P.WOOD, 1.2))
    for _ in range(20):  # old smears
        x = rng.uniform(W * 0.05, W * 0.85)
        y = rng.uniform(H * 0.1, H * 0.8)
        c.ellipse(x, y, rng.uniform(20, 60) * W / 520, rng.uniform(6, 14) * H / 260, P.BONE, 0.02)
    return [dict(text="还差一个人", x="(w-text_w)/2", y="(h-text_h)/2-h*0.04", size=int(H * 0.22), color=P.BONE, font=SERIF, alpha=0.9)]


def chalk_word(c, rng):
    _clear(c)
    return [dict(text="别回头", x="(w-text_w)/2", y="(h-text_h)/2", size=int(c.h * 0.6), color=P.BONE, font=SERIF, alpha=0.85)]


def roster(c, rng):
    _clear(c)
    W, H = c.w, c.h
    _paper(c, W * 0.06, H * 0.04, W * 0.96, H * 0.98)
    for r in range(8):
        y = H * (0.2 + r * 0.095)
        c.rect(W * 0.1, y, W * 0.9, y + max(1, H * 0.004), P.SECONDARY)
    for k in range(4):
        x = W * (0.1 + k * 0.2667)
        c.rect(x, H * 0.2, x + max(1, W * 0.006), H * 0.87, P.SECONDARY)
    # The name struck through in red.
    c.line(W * 0.38, H * 0.64, W * 0.62, H * 0.6, max(2, W * 0.025), P.ACCENT, 0.9)
    big = W >= 200
    items = [dict(text="值日表", x="(w-text_w)/2", y="h*0.07", size=int(H * 0.08), color=P.PANEL, font=SERIF)]
    if big:
        items.append(dict(text="十二月十七日   苏晚", x="w*0.14", y="h*0.585", size=int(H * 0.045), color=P.PANEL, font=SANS))
    return items


def ribbon(c, rng):
    _clear(c)
    W, H = c.w, c.h
    col = mix(P.ACCENT, P.SECONDARY, 0.3)
    pts = [(W * (0.05 + 0.9 * t / 20), H * (0.5 + 0.25 * math.sin(t * 0.9))) for t in range(21)]
    for a, b in zip(pts, pts[1:]):
        c.line(a[0], a[1], b[0], b[1], max(2, H * 0.1), col)
    c.circle(W * 0.5, H * 0.5, H * 0.2, shade(col, 0.8))


def _class_photo(c, rng, blur_face=True):
    W, H = c.w, c.h
    c.rect(0, 0, W, H, mix(P.BONE, P.SECONDARY, 0.4))
    c.rect(W * 0.03, H * 0.04, W * 0.97, H * 0.96, (70, 68, 64))
    c.vgrad(W * 0.03, H * 0.04, W * 0.97, H * 0.5, (96, 94, 88), (70, 68, 64))
    rows = [(0.34, 10), (0.52, 12), (0.72, 12)]
    r = W * 0.022
    for ry, n in rows:
        for k in range(n):
            x = W * (0.1 + k * 0.8 / (n - 1))
            y = H * ry
            c.ellipse(x, y + r * 3.2, r * 1.6, r * 1.8, (44, 44, 50))
            c.circle(x, y, r, (170, 160, 146))
            c.ellipse(x, y - r * 0.6, r * 1.05, r * 0.6, (40, 36, 36))
    if blur_face == "clear":
        # Release 2: the extra face is plainly her: pale skin, black bob, dark eyes.
        x, y = W * 0.93, H * 0.3
        c.ellipse(x, y + r * 3.2, r * 1.6, r * 1.8, (170, 172, 180))
        c.ellipse(x, y - r * 0.1, r * 1.25, r * 1.2, (14, 14, 18))
        c.circle(x, y + r * 0.1, r * 0.95, mix(P.BONE, (170, 190, 205), 0.35))
        c.ellipse(x, y - r * 0.55, r * 1.0, r * 0.45, (14, 14, 18))
        c.circle(x - r * 0.35, y + r * 0.1, r * 0.12, P.NEAR_BLACK)
        c.circle(x + r * 0.35, y + r * 0.1, r * 0.12, P.NEAR_BLACK)
        c.line(x - r * 0.25, y + r * 0.55, x + r * 0.25, y + r * 0.55, max(1, r * 0.08), P.ACCENT)
    elif blur_face:
        # The extra face at the back row's end: soft and pale, no features.
        x, y = W * 0.93, H * 0.3
        c.glow(x, y, r * 2.2, r * 2.4, P.BONE, 0.6)
        c.circle(x, y, r * 0.9, mix(P.BONE, (170, 160, 146), 0.5), 0.6)
    c.rect(0, 0, W, H, (120, 100, 70), 0.12)  # sepia age


def class_photo(c, rng):
    _class_photo(c, rng)


def _torn(c, keep_left, rng):
    """Makes the canvas's other half transparent along a ragged vertical tear."""
    W, H = c.w, c.h
    x = W * 0.5
    for y in range(H):
        x += rng.uniform(-2.5, 2.5) * W / 300
        x = max(W * 0.4, min(W * 0.6, x))
        a, b = (int(x), W) if keep_left else (0, int(x))
        s = (y * W + a) * 4
        c.buf[s:(y * W + b) * 4] = bytes(4 * (b - a))


def photo_left(c, rng):
    _class_photo(c, rng, blur_face=False)
    _torn(c, True, rng)


def photo_right(c, rng):
    _class_photo(c, rng)
    _torn(c, False, rng)


def photo_whole(c, rng):
    _class_photo(c, rng)
    W, H = c.w, c.h
    # The tape that holds the halves together.
    c.rect(W * 0.46, H * 0.02, W * 0.54, H * 0.2, P.BONE, 0.45)
    c.rect(W * 0.46, H * 0.8, W * 0.54, H * 0.98, P.BONE, 0.45)


def photo_piece(c, rng, index):
    """Quarter `index` (0..3) of the whole photo, for the jigsaw."""
    from .canvas import Canvas
    full = Canvas(c.w * 2, c.h * 2, (0, 0, 0), 0)
    photo_whole(full, rng)
    x0 = (index % 2) * c.w
    y0 = (index // 2) * c.h
    c.paste(full.crop(x0, y0, c.w, c.h), 0, 0)


def curtain(c, rng):
    _clear(c)
    W, H = c.w, c.h
    col = mix(P.ACCENT, P.NEAR_BLACK, 0.45)
    c.rect(0, 0, W, H * 0.04, P.METAL)
    folds = 6
    for k in range(folds):
        x0 = W * k / folds
        x1 = W * (k + 1) / folds
        c.rect(x0, H * 0.03, x1, H, shade(col, 0.85 if k % 2 else 1.1))
        c.rect(x0 + (x1 - x0) * 0.4, H * 0.03, x0 + (x1 - x0) * 0.6, H, shade(col, 1.25), 0.4)


def _door(c, rng, col, window=True, plate=None):
    _clear(c)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.WALL_DARK)
    c.rect(W * 0.06, H * 0.03, W * 0.94, H, col)
    c.rect(W * 0.14, H * 0.56, W * 0.86, H * 0.94, shade(col, 0.85))
    if window:
        c.rect(W * 0.2, H * 0.1, W * 0.8, H * 0.4, P.MOON_DIM)
        c.rect(W * 0.48, H * 0.1, W * 0.52, H * 0.4, shade(col, 0.8))
    c.circle(W * 0.8, H * 0.5, W * 0.05, P.GOLD)
    return plate


def backdoor(c, rng):
    _door(c, rng, P.WOOD)


def hidden_door(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.rect(W * 0.05, H * 0.1, W * 0.95, H, P.NEAR_BLACK)
    c.ellipse(W * 0.5, H * 0.12, W * 0.45, H * 0.1, P.NEAR_BLACK)
    c.rect(W * 0.1, H * 0.15, W * 0.9, H * 0.98, P.WOOD_DARK)
    c.circle(W * 0.75, H * 0.6, W * 0.05, P.METAL)
    c.rect(W * 0.1, H * 0.96, W * 0.9, H * 0.98, P.GOLD, 0.6)


def archive_door_prop(c, rng):
    _door(c, rng, P.METAL, window=False)


def archive_exit(c, rng):
    _door(c, rng, shade(P.METAL, 0.85), window=True)
    c.rect(c.w * 0.06, c.h * 0.97, c.w * 0.94, c.h, P.GOLD, 0.7)


def chalkbox(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.rect(W * 0.05, H * 0.35, W * 0.95, H * 0.95, mix(P.BONE, P.WOOD, 0.5))
    for k in range(7):
        x = W * (0.12 + k * 0.11)
        col = P.BONE if k != 3 else P.ACCENT
        c.rect(x, H * 0.1 + (k % 3) * 4, x + W * 0.08, H * 0.45, col)
    c.rect(W * 0.05, H * 0.35, W * 0.95, H * 0.45, shade(mix(P.BONE, P.WOOD, 0.5), 0.8))


def _mirror(c, rng, broken):
    _clear(c)
    W, H = c.w, c.h
    c.round_rect(W * 0.05, 0, W * 0.95, H * 0.92, W * 0.3, P.WOOD)
    c.round_rect(W * 0.12, H * 0.03, W * 0.88, H * 0.89, W * 0.25, mix(P.MOON_DIM, P.PANEL, 0.4))
    c.polygon([(W * 0.2, H * 0.1), (W * 0.35, H * 0.1), (W * 0.2, H * 0.45)], P.MOON, 0.25)
    # A dim figure in the glass, a moment behind.
    c.ellipse(W * 0.5, H * 0.35, W * 0.12, H * 0.05, P.NEAR_BLACK, 0.5)
    c.ellipse(W * 0.5, H * 0.6, W * 0.22, H * 0.2, P.NEAR_BLACK, 0.45)
    c.rect(W * 0.2, H * 0.92, W * 0.3, H, P.WOOD_DARK)
    c.rect(W * 0.7, H * 0.92, W * 0.8, H, P.WOOD_DARK)
    if broken:
        cx, cy = W * 0.55, H * 0.4
        for k in range(9):
            a = k * 2 * math.pi / 9 + rng.uniform(-0.2, 0.2)
            length = rng.uniform(0.25, 0.5) * H
            c.line(cx, cy, cx + math.cos(a) * length * 0.5, cy + math.sin(a) * length, max(1.5, W * 0.012), P.BONE, 0.8)
        c.circle(cx, cy, W * 0.04, P.BONE, 0.6)


def mirror(c, rng):
    _mirror(c, rng, False)


def mirror_broken(c, rng):
    _mirror(c, rng, True)


def radio(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.round_rect(W * 0.04, H * 0.15, W * 0.96, H * 0.96, H * 0.12, P.WOOD)
    c.round_rect(W * 0.1, H * 0.26, W * 0.56, H * 0.86, H * 0.06, P.WOOD_DARK)
    for k in range(6):
        y = H * (0.32 + k * 0.09)
        c.rect(W * 0.14, y, W * 0.52, y + max(1, H * 0.03), P.WOOD, 0.8)
    c.rect(W * 0.62, H * 0.3, W * 0.9, H * 0.46, P.GOLD, 0.8)
    c.rect(W * 0.7, H * 0.3, W * 0.71, H * 0.46, P.ACCENT)
    c.circle(W * 0.68, H * 0.68, H * 0.1, P.SECONDARY)
    c.circle(W * 0.84, H * 0.68, H * 0.1, P.SECONDARY)
    c.line(W * 0.8, H * 0.15, W * 0.95, H * 0.0, max(2, W * 0.02), P.METAL)


def letter(c, rng):
    _clear(c)
    W, H = c.w, c.h
    col = mix(P.BONE, P.SECONDARY, 0.2)
    c.rect(W * 0.04, H * 0.08, W * 0.96, H * 0.92, col)
    c.polygon([(W * 0.04, H * 0.08), (W * 0.96, H * 0.08), (W * 0.5, H * 0.55)], shade(col, 0.85))
    c.circle(W * 0.5, H * 0.52, min(W, H) * 0.1, P.ACCENT)


SUBJECTS = ["语文", "数学", "英语", "物理", "化学", "数学", "语文", "体育", "历史", "英语",
            "地理", "生物", "语文", "数学", "音乐", "英语", "物理", "自习", "政治", "美术"]


def timetable(c, rng, filled=20, words=False):
    _clear(c)
    W, H = c.w, c.h
    _paper(c, W * 0.04, H * 0.04, W * 0.96, H * 0.96, 0.0, mix(P.BONE, P.GOLD, 0.15))
    cols, rows = 5, 4
    items = []
    for r in range(rows + 1):
        y = H * (0.18 + r * 0.19)
        c.rect(W * 0.08, y, W * 0.92, y + max(1, H * 0.006), P.SECONDARY)
    for k in range(cols + 1):
        x = W * (0.08 + k * 0.168)
        c.rect(x, H * 0.18, x + max(1, W * 0.005), H * 0.94, P.SECONDARY)
    n = 0
    for r in range(rows):
        for k in range(cols):
            if words and n >= filled:
                items.append(dict(text=SUBJECTS[n], x="%d" % (W * (0.1 + k * 0.168)), y="%d" % (H * (0.22 + r * 0.19)),
                                  size=int(H * 0.07), color=P.PANEL, font=SANS))
            elif n < filled:
                items.append(dict(text="晚", x="%d" % (W * (0.105 + k * 0.168)), y="%d" % (H * (0.2 + r * 0.19)),
                                  size=int(H * 0.14), color=P.ACCENT if n == filled - 1 else P.PANEL, font=SERIF))
            n += 1
    items.append(dict(text="课程表", x="(w-text_w)/2", y="h*0.05", size=int(H * 0.1), color=P.PANEL, font=SERIF))
    return items


def timetable_step(c, rng, step):
    return timetable(c, rng, filled=(0, 9, 20)[step], words=True)


def window_fog(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.WALL_DARK)
    c.rect(W * 0.06, H * 0.05, W * 0.94, H * 0.95, mix(P.MOON, P.SECONDARY, 0.5))
    for _ in range(40):
        c.ellipse(rng.uniform(0, W), rng.uniform(0, H), rng.uniform(20, 60) * W / 240, rng.uniform(14, 40) * H / 260, P.BONE, 0.08)
    c.rect(W * 0.48, H * 0.05, W * 0.52, H * 0.95, P.WALL_DARK)


def _handprint(c, x, y, s, color, alpha):
    c.ellipse(x, y, s * 0.5, s * 0.6, color, alpha)
    for k, (dx, ln) in enumerate(((-0.42, 0.7), (-0.18, 0.95), (0.06, 1.0), (0.3, 0.85))):
        c.line(x + dx * s, y - s * 0.4, x + dx * s * 1.2, y - s * (0.4 + ln), s * 0.16, color, alpha)
    c.line(x + s * 0.45, y, x + s * 0.85, y - s * 0.35, s * 0.16, color, alpha)


def window_clear(c, rng):
    """The window wiped clean: behind the glass there is only a brick wall, with handprints."""
    _clear(c)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.WALL_DARK)
    x0, y0, x1, y1 = W * 0.06, H * 0.05, W * 0.94, H * 0.95
    c.rect(x0, y0, x1, y1, (58, 40, 36))
    bh = H * 0.05
    row = 0
    y = y0
    while y < y1:
        off = (bh * 1.1) if row % 2 else 0
        x = x0 - off
        while x < x1:
            c.rect(max(x0, x + 2), y + 2, min(x1, x + bh * 2.2 - 2), min(y1, y + bh - 2), shade((96, 60, 50), 0.8 + 0.3 * rng.random()))
            x += bh * 2.2
        y += bh
        row += 1
    for hx, hy, r in ((0.3, 0.35, 0.09), (0.62, 0.5, 0.08), (0.45, 0.72, 0.07), (0.75, 0.25, 0.06)):
        _handprint(c, W * hx, H * hy, W * r, mix(P.ACCENT, P.NEAR_BLACK, 0.3), 0.7)
    c.rect(0, 0, W, H, P.MOON, 0.06)
    c.rect(W * 0.48, y0, W * 0.52, y1, P.WALL_DARK)


def desk_drawer(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.WOOD)
    c.rect(W * 0.04, H * 0.1, W * 0.96, H * 0.9, shade(P.WOOD, 0.85))
    c.rect(W * 0.36, H * 0.25, W * 0.64, H * 0.75, P.METAL)
    for k in range(4):
        x = W * (0.385 + k * 0.062)
        c.rect(x, H * 0.35, x + W * 0.045, H * 0.65, P.BONE)
        c.rect(x, H * 0.48, x + W * 0.045, H * 0.52, P.SECONDARY)


def key(c, rng):
    from .pictures import icon_key_fixed
    icon_key_fixed(c, rng)


def projector(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.rect(W * 0.45, 0, W * 0.55, H * 0.3, P.METAL)
    c.round_rect(W * 0.05, H * 0.3, W * 0.95, H * 0.9, H * 0.1, mix(P.BONE, P.GREY, 0.6))
    c.circle(W * 0.28, H * 0.6, H * 0.22, P.NEAR_BLACK)
    c.circle(W * 0.28, H * 0.6, H * 0.12, mix(P.MOON, P.PANEL, 0.5))
    c.circle(W * 0.8, H * 0.45, H * 0.04, P.ACCENT)


def desk_note(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.polygon([(W * 0.08, H * 0.2), (W * 0.9, H * 0.08), (W * 0.95, H * 0.85), (W * 0.12, H * 0.95)], mix(P.BONE, P.GOLD, 0.1))
    c.line(W * 0.5, H * 0.14, W * 0.54, H * 0.9, max(1, W * 0.02), P.SECONDARY, 0.6)
    for k in range(3):
        c.line(W * 0.2, H * (0.35 + k * 0.18), W * 0.8, H * (0.3 + k * 0.18), max(1, H * 0.04), P.PANEL, 0.5)


def shelf(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.METAL)
    for d in range(6):
        y = H * (0.03 + d * 0.16)
        c.rect(W * 0.06, y, W * 0.94, y + H * 0.14, shade(P.METAL, 1.15))
        c.rect(W * 0.4, y + H * 0.05, W * 0.6, y + H * 0.07, P.SECONDARY)
        c.rect(W * 0.42, y + H * 0.085, W * 0.58, y + H * 0.11, P.BONE, 0.7)


def card(c, rng):
    _clear(c)
    W, H = c.w, c.h
    c.round_rect(0, 0, W, H, min(W, H) * 0.06, mix(P.BONE, P.SECONDARY, 0.3))
    c.rect(0, H * 0.0, W, H * 0.18, P.ACCENT)
    c.rect(W * 0.06, H * 0.28, W * 0.34, H * 0.86, (70, 68, 64))
    c.circle(W * 0.2, H * 0.48, W * 0.07, (170, 160, 146))
    c.ellipse(W * 0.2, H * 0.72, W * 0.11, H * 0.12, (44, 44, 50))
    if W < 200:
        return []
    return [dict(text="学籍卡", x="w*0.06", y="h*0.03", size=int(H * 0.11), color=P.BONE, font=SERIF),
            dict(text="姓名  苏晚\n班级  高二（3）班\n备注  休学", x="w*0.4", y="h*0.32", size=int(H * 0.08),
                 color=P.PANEL, font=SANS, spacing=int(H * 0.06))]


def cat(c, rng):
    _clear(c)
    W, H = c.w, c.h
    col = (10, 10, 14)
    c.ellipse(W * 0.5, H * 0.68, W * 0.3, H * 0.25, col)
    c.circle(W * 0.26, H * 0.42, H * 0.2, col)
    c.polygon([(W * 0.14, H * 0.3), (W * 0.18, H * 0.08), (W * 0.26, H * 0.26)], col)
    c.polygon([(W * 0.28, H * 0.25), (W * 0.36, H * 0.08), (W * 0.38, H * 0.32)], col)
    c.line(W * 0.78, H * 0.75, W * 0.96, H * 0.4, max(2, H * 0.07), col)
    c.ellipse(W * 0.2, H * 0.42, W * 0.03, H * 0.035, P.GOLD)
    c.ellipse(W * 0.31, H * 0.42, W * 0.03, H * 0.035, P.GOLD)
    c.rect(W * 0.195, H * 0.395, W * 0.205, H * 0.445, col)
    c.rect(W * 0.305, H * 0.395, W * 0.315, H * 0.445, col)


def card_big(c, rng):
    """The card's front, and its back turned over beside it with a pencilled line."""
    from .canvas import Canvas
    W, H = c.w, c.h
    _clear(c)
    front = Canvas(int(W * 0.62), int(H * 0.62), P.NEAR_BLACK)
    card(front, rng)
    c.paste(front, int(W * 0.02), int(H * 0.04))
    c.round_rect(W * 0.36, H * 0.34, W * 0.98, H * 0.96, H * 0.04, mix(P.BONE, P.SECONDARY, 0.3))
    for k in range(4):
        c.rect(W * 0.4, H * (0.52 + k * 0.1), W * 0.94, H * (0.52 + k * 0.1) + 2, P.SECONDARY, 0.5)
    # The front's texts, placed in this picture's coordinates.
    fx, fy = W * 0.02, H * 0.04
    out = [dict(text="学籍卡", x="%d" % (fx + front.w * 0.06), y="%d" % (fy + front.h * 0.03), size=int(front.h * 0.11), color=P.BONE, font=SERIF),
           dict(text="姓名  苏晚\n班级  高二（3）班\n备注  休学", x="%d" % (fx + front.w * 0.4), y="%d" % (fy + front.h * 0.32),
                size=int(front.h * 0.08), color=P.PANEL, font=SANS, spacing=int(front.h * 0.06)),
           dict(text="放学以后，在钟楼等我", x="%d" % (W * 0.42), y="%d" % (H * 0.535), size=int(H * 0.06), color=P.GREY, font=SERIF)]
    return out


PROPS = {f.__name__: f for f in (desk, blackboard_text, chalk_word, roster, ribbon, class_photo, photo_left, photo_right,
                                  photo_whole, curtain, backdoor, hidden_door, archive_exit, chalkbox, mirror,
                                  mirror_broken, radio, letter, timetable, window_fog, window_clear, desk_drawer, key,
                                  projector, desk_note, shelf, card, cat)}
PROPS["archive_door"] = archive_door_prop
PROPS["card_big"] = card_big
for _i in range(4):
    PROPS["photo_piece%d" % (_i + 1)] = (lambda i: lambda c, rng: photo_piece(c, rng, i))(_i)
for _i in range(3):
    PROPS["timetable%d" % (_i + 1)] = (lambda i: lambda c, rng: timetable_step(c, rng, i))(_i)
