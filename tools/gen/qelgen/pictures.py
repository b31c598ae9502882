# UI pictures: the eye-shaped reading mask, guide cards, splash images and prop icons.
# Each painter takes (canvas, rng); PICTURES maps a recipe name to it.
import math

from . import palette as P
from . import scenes
from .canvas import Canvas, mix, shade


def wink(c, rng):
    """Black frame with a soft transparent almond in the middle: the opening-eye reveal."""
    W, H = c.w, c.h
    c.buf[:] = bytes((0, 0, 0, 255)) * (W * H)
    cx, cy = W / 2, H / 2
    for y in range(H):
        dy = (y + 0.5 - cy) / (H * 0.36)
        if abs(dy) >= 1:
            continue
        # Almond: width shrinks with |dy| like two circular arcs meeting at the corners.
        half = W * 0.42 * (1 - dy * dy) ** 0.75
        feather = 24.0
        s = (y * W) * 4
        for x in range(int(cx - half - feather), int(cx + half + feather) + 1):
            if 0 <= x < W:
                d = half - abs(x + 0.5 - cx)  # >0 inside
                a = 0.0 if d >= feather else (1.0 if d <= 0 else 1 - d / feather)
                c.buf[s + x * 4 + 3] = int(round(255 * a))


def _hand(c, x, y, s, color=P.BONE):
    """A pointing hand icon: palm, raised index finger, thumb."""
    c.round_rect(x - 34 * s, y, x + 34 * s, y + 70 * s, 20 * s, color)
    c.round_rect(x - 12 * s, y - 70 * s, x + 10 * s, y + 10 * s, 11 * s, color)
    c.round_rect(x - 54 * s, y + 6 * s, x - 24 * s, y + 44 * s, 14 * s, color)
    c.rect(x - 30 * s, y + 70 * s, x + 30 * s, y + 96 * s, shade(color, 0.7))


def _arrow(c, x0, y0, x1, y1, color, width=10, head=34):
    c.line(x0, y0, x1, y1, width, color)
    a = math.atan2(y1 - y0, x1 - x0)
    for da in (2.6, -2.6):
        c.line(x1, y1, x1 + head * math.cos(a + da), y1 + head * math.sin(a + da), width, color)


def _card(c):
    W, H = c.w, c.h
    c.buf[:] = bytes((0, 0, 0, 0)) * (W * H)
    c.round_rect(0, 0, W, H, 28, P.PANEL, 0.96)
    c.round_rect(6, 6, W - 6, H - 6, 24, P.ACCENT, 0.9)
    c.round_rect(10, 10, W - 10, H - 10, 20, P.PANEL)


def guide_panorama(c, rng):
    _card(c)
    W, H = c.w, c.h
    # A strip of panorama in the middle, the hand swiping across it.
    strip = Canvas(int(W * 0.8), int(H * 0.5), P.NEAR_BLACK)
    scenes.classroom(strip, rng)
    c.paste(strip, int(W * 0.1), int(H * 0.12))
    _arrow(c, W * 0.38, H * 0.72, W * 0.16, H * 0.72, P.GOLD)
    _arrow(c, W * 0.62, H * 0.72, W * 0.84, H * 0.72, P.GOLD)
    _hand(c, W * 0.5, H * 0.7, 1.0)


def guide_door(c, rng):
    _card(c)
    W, H = c.w, c.h
    strip = Canvas(int(W * 0.5), int(H * 0.78), P.NEAR_BLACK)
    scenes.corridor(strip, rng)
    strip.vignette(0.9)
    c.paste(strip, int(W * 0.08), int(H * 0.11))
    _arrow(c, W * 0.33, H * 0.78, W * 0.33, H * 0.38, P.GOLD)
    _hand(c, W * 0.33, H * 0.62, 0.9)
    # The torch toggle on the right, lit, with its beam.
    c.glow(W * 0.78, H * 0.42, 170, 170, P.GOLD, 0.35)
    c.circle(W * 0.78, H * 0.42, 70, P.GOLD)
    c.circle(W * 0.78, H * 0.42, 58, P.PANEL)
    c.round_rect(W * 0.755, H * 0.33, W * 0.805, H * 0.52, 8, P.BONE)
    c.polygon([(W * 0.745, H * 0.33), (W * 0.815, H * 0.33), (W * 0.805, H * 0.37), (W * 0.755, H * 0.37)], P.GOLD)
    _hand(c, W * 0.82, H * 0.66, 0.7)


def guide_wood(c, rng):
    _card(c)
    W, H = c.w, c.h
    # The doll at the far end, facing away; the player figure and a hold-to-walk button.
    c.ellipse(W * 0.5, H * 0.25, 46, 52, P.SECONDARY)
    c.polygon([(W * 0.5 - 60, H * 0.6), (W * 0.5 + 60, H * 0.6), (W * 0.5 + 40, H * 0.31), (W * 0.5 - 40, H * 0.31)], P.ACCENT)
    c.ellipse(W * 0.5, H * 0.23, 50, 40, P.NEAR_BLACK)  # hair seen from behind
    c.rect(W * 0.1, H * 0.62, W * 0.9, H * 0.64, P.GREY)
    # Walker icon on the left.
    c.circle(W * 0.2, H * 0.4, 22, P.BONE)
    c.line(W * 0.2, H * 0.45, W * 0.2, H * 0.53, 14, P.BONE)
    c.line(W * 0.2, H * 0.53, W * 0.17, H * 0.6, 10, P.BONE)
    c.line(W * 0.2, H * 0.53, W * 0.24, H * 0.6, 10, P.BONE)
    _arrow(c, W * 0.27, H * 0.5, W * 0.4, H * 0.5, P.GOLD, 8, 24)
    # Press-and-hold button.
    c.circle(W * 0.8, H * 0.82, 70, P.GOLD)
    c.circle(W * 0.8, H * 0.82, 60, P.PANEL)
    c.circle(W * 0.8, H * 0.82, 40, P.GOLD, 0.6)
    _hand(c, W * 0.83, H * 0.8, 0.7)


def splash_studio(c, rng):
    """Studio mark: a gold crescent enclosing a red eye, centred on near-black."""
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.NEAR_BLACK)
    cx, cy = W / 2, H * 0.45
    c.glow(cx, cy, 360, 360, P.GOLD, 0.12)
    c.circle(cx, cy, 180, P.GOLD)
    c.circle(cx + 60, cy - 30, 170, P.NEAR_BLACK)
    c.ellipse(cx - 20, cy + 10, 70, 34, P.BONE)
    c.circle(cx - 20, cy + 10, 26, P.ACCENT)
    c.circle(cx - 20, cy + 10, 10, P.NEAR_BLACK)
    for k in range(5):
        c.rect(cx - 220 + k * 95, H * 0.78, cx - 160 + k * 95, H * 0.785, P.SECONDARY, 0.6)


def splash_corridor(c, rng):
    """A dark school corridor lit by one candle: the last splash picture, shown while the game starts."""
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.NEAR_BLACK)
    vx, vy = W / 2, H * 0.46
    # Walls and floor converging on the far end of the corridor.
    c.polygon([(0, 0), (vx - 120, vy - 140), (vx - 120, vy + 140), (0, H)], mix(P.PANEL, P.NEAR_BLACK, 0.3))
    c.polygon([(W, 0), (vx + 120, vy - 140), (vx + 120, vy + 140), (W, H)], mix(P.PANEL, P.NEAR_BLACK, 0.5))
    for k in range(1, 6):
        t = k / 6
        x = vx - 120 - (vx - 120) * t
        c.line(x, vy - 140 - (vy - 140) * t, x, vy + 140 + (H - vy - 140) * t, 4, P.SECONDARY, 0.25)
    c.rect(vx - 120, vy - 140, vx + 120, vy + 140, mix(P.NEAR_BLACK, P.ACCENT, 0.12))
    # The candle in the foreground.
    c.glow(W * 0.5, H * 0.74, 260, 200, P.GOLD, 0.25)
    c.rect(W * 0.5 - 14, H * 0.76, W * 0.5 + 14, H * 0.86, P.BONE)
    c.ellipse(W * 0.5, H * 0.74, 10, 24, P.GOLD)


def splash_title(c, rng):
    """The school under a red moon: the game's key picture."""
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H * 0.75, P.SKY_TOP, mix(P.SKY_LOW, P.ACCENT, 0.15))
    c.glow(W * 0.5, H * 0.3, 420, 420, P.ACCENT, 0.35)
    c.circle(W * 0.5, H * 0.3, 150, mix(P.ACCENT, P.BONE, 0.15))
    c.circle(W * 0.5 - 30, H * 0.3 - 20, 150, mix(P.ACCENT, P.NEAR_BLACK, 0.2), 0.25)
    base = H * 0.75
    c.rect(W * 0.18, base - 300, W * 0.82, base, P.NEAR_BLACK)
    c.rect(W * 0.45, base - 470, W * 0.55, base - 290, P.NEAR_BLACK)
    c.polygon([(W * 0.43, base - 470), (W * 0.57, base - 470), (W * 0.5, base - 560)], P.NEAR_BLACK)
    for row in range(3):
        for col in range(14):
            if rng.random() < 0.08:
                x = W * (0.21 + col * 0.042)
                y = base - 260 + row * 80
                c.rect(x, y, x + 34, y + 50, P.GOLD, 0.8)
    c.vgrad(0, base, W, H, P.NEAR_BLACK, (0, 0, 0))
    c.rect(W * 0.3, H * 0.86, W * 0.7, H * 0.862, P.ACCENT, 0.9)
    c.vignette(0.6)


# --- prop icons (256x256, transparent), for the panorama toolbar and notebook -------
def _icon_base(c):
    c.buf[:] = bytes((0, 0, 0, 0)) * (c.w * c.h)


def icon_key(c, rng):
    _icon_base(c)
    W = c.w
    c.circle(W * 0.32, W * 0.4, W * 0.18, P.GOLD)
    c.circle(W * 0.32, W * 0.4, W * 0.08, (0, 0, 0), 0)
    c.circle(W * 0.32, W * 0.4, W * 0.08, P.NEAR_BLACK)
    c.line(W * 0.45, W * 0.5, W * 0.85, W * 0.85, W * 0.08, P.GOLD)
    c.line(W * 0.72, W * 0.74, W * 0.64, W * 0.84, W * 0.06, P.GOLD)
    c.line(W * 0.8, W * 0.81, W * 0.73, W * 0.9, W * 0.06, P.GOLD)


def icon_note(c, rng):
    _icon_base(c)
    W = c.w
    c.polygon([(W * 0.22, W * 0.15), (W * 0.78, W * 0.2), (W * 0.74, W * 0.88), (W * 0.18, W * 0.82)], P.BONE)
    for k in range(5):
        c.line(W * 0.28, W * (0.32 + k * 0.1), W * 0.68, W * (0.34 + k * 0.1), 4, P.SECONDARY)
    c.line(W * 0.3, W * 0.72, W * 0.5, W * 0.62, 6, P.ACCENT)


def icon_flashlight(c, rng):
    _icon_base(c)
    W = c.w
    c.line(W * 0.25, W * 0.75, W * 0.6, W * 0.4, W * 0.16, P.METAL)
    c.polygon([(W * 0.52, W * 0.3), (W * 0.7, W * 0.48), (W * 0.84, W * 0.34), (W * 0.66, W * 0.16)], P.SECONDARY)
    c.line(W * 0.68, W * 0.24, W * 0.78, W * 0.34, W * 0.06, P.GOLD)


def icon_photo(c, rng):
    _icon_base(c)
    W = c.w
    c.rect(W * 0.14, W * 0.18, W * 0.86, W * 0.82, P.BONE)
    c.rect(W * 0.2, W * 0.24, W * 0.8, W * 0.68, P.PANEL)
    c.circle(W * 0.5, W * 0.42, W * 0.1, P.SECONDARY)
    c.polygon([(W * 0.36, W * 0.68), (W * 0.64, W * 0.68), (W * 0.58, W * 0.52), (W * 0.42, W * 0.52)], P.SECONDARY)
    c.line(W * 0.6, W * 0.3, W * 0.4, W * 0.55, 5, P.ACCENT)


def icon_phone(c, rng):
    _icon_base(c)
    W = c.w
    c.round_rect(W * 0.3, W * 0.1, W * 0.7, W * 0.9, 18, P.METAL)
    c.rect(W * 0.34, W * 0.18, W * 0.66, W * 0.78, mix(P.MOON, P.PANEL, 0.4))
    c.circle(W * 0.5, W * 0.84, W * 0.03, P.SECONDARY)


def icon_candle(c, rng):
    _icon_base(c)
    W = c.w
    c.glow(W * 0.5, W * 0.28, W * 0.3, W * 0.3, P.GOLD, 0.5)
    c.rect(W * 0.4, W * 0.38, W * 0.6, W * 0.88, P.BONE)
    c.ellipse(W * 0.5, W * 0.26, W * 0.06, W * 0.12, P.GOLD)


def icon_doll(c, rng):
    _icon_base(c)
    W = c.w
    c.circle(W * 0.5, W * 0.3, W * 0.16, P.SKIN)
    c.ellipse(W * 0.5, W * 0.22, W * 0.18, W * 0.1, P.NEAR_BLACK)
    c.polygon([(W * 0.3, W * 0.88), (W * 0.7, W * 0.88), (W * 0.6, W * 0.45), (W * 0.4, W * 0.45)], P.ACCENT)
    c.circle(W * 0.44, W * 0.32, W * 0.025, P.NEAR_BLACK)
    c.circle(W * 0.56, W * 0.32, W * 0.025, P.NEAR_BLACK)


def icon_lock(c, rng):
    _icon_base(c)
    W = c.w
    c.circle(W * 0.5, W * 0.4, W * 0.2, P.METAL)
    c.circle(W * 0.5, W * 0.4, W * 0.13, (0, 0, 0), 0)
    c.rect(W * 0.25, W * 0.45, W * 0.75, W * 0.85, P.GOLD)
    c.circle(W * 0.5, W * 0.6, W * 0.05, P.NEAR_BLACK)
    c.rect(W * 0.48, W * 0.6, W * 0.52, W * 0.75, P.NEAR_BLACK)


def _clear_circle(c, cx, cy, r):
    for y in range(int(cy - r), int(cy + r) + 1):
        dy = (y + 0.5 - cy) / r
        if abs(dy) < 1 and 0 <= y < c.h:
            half = r * math.sqrt(1 - dy * dy)
            for x in range(max(0, int(cx - half)), min(c.w, int(cx + half) + 1)):
                i = (y * c.w + x) * 4
                c.buf[i:i + 4] = b"\0\0\0\0"


def icon_lock_fixed(c, rng):
    icon_lock(c, rng)
    W = c.w
    # Punch the shackle's hole (blending cannot clear alpha).
    _clear_circle(c, W * 0.5, W * 0.36, W * 0.13)
    c.rect(W * 0.25, W * 0.45, W * 0.75, W * 0.85, P.GOLD)
    c.circle(W * 0.5, W * 0.6, W * 0.05, P.NEAR_BLACK)
    c.rect(W * 0.48, W * 0.6, W * 0.52, W * 0.75, P.NEAR_BLACK)


def icon_key_fixed(c, rng):
    icon_key(c, rng)
    _clear_circle(c, c.w * 0.32, c.w * 0.4, c.w * 0.08)


def avatar(c, rng, hair=(30, 28, 34), uniform=(38, 40, 58)):
    """A round head-and-shoulders badge for chat screens."""
    W = c.w
    _icon_base(c)
    c.circle(W / 2, W / 2, W / 2, P.PANEL)
    c.ellipse(W / 2, W * 0.95, W * 0.4, W * 0.3, uniform)
    c.circle(W / 2, W * 0.45, W * 0.22, P.SKIN)
    c.ellipse(W / 2, W * 0.33, W * 0.25, W * 0.14, hair)


def wood_scene(c, rng):
    """The wooden-man game: the corridor the player walks down, the doll's place at its far end."""
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.NEAR_BLACK)
    vx, vy = W / 2, H * 0.42
    c.polygon([(0, H), (vx - 220, vy + 120), (vx + 220, vy + 120), (W, H)], P.FLOOR)
    c.polygon([(0, 0), (vx - 220, vy - 200), (vx - 220, vy + 120), (0, H)], P.WALL_DARK)
    c.polygon([(W, 0), (vx + 220, vy - 200), (vx + 220, vy + 120), (W, H)], mix(P.WALL_DARK, P.NEAR_BLACK, 0.4))
    c.rect(vx - 220, vy - 200, vx + 220, vy + 120, mix(P.NEAR_BLACK, P.ACCENT, 0.1))
    # Floor boards running towards the doll.
    for k in range(-4, 5):
        c.line(vx + k * 50, vy + 120, vx + k * 420, H, 3, P.SECONDARY, 0.18)
    c.glow(vx, vy - 40, 300, 220, P.MOON_DIM, 0.18)
    c.vignette(0.5)


def wood_turn(c, rng):
    """The doll turning its head: four frames in a row, from its back to its face."""
    c.buf[:] = bytes((0, 0, 0, 0)) * (c.w * c.h)
    fw = c.w // 4
    for f in range(4):
        x0 = f * fw
        cx, top = x0 + fw / 2, c.h * 0.12
        # Dress and arms.
        c.polygon([(cx - 70, c.h * 0.95), (cx + 70, c.h * 0.95), (cx + 44, c.h * 0.42), (cx - 44, c.h * 0.42)], P.ACCENT)
        c.rect(cx - 14, c.h * 0.36, cx + 14, c.h * 0.43, P.SKIN_SHADE)
        # Head: the face shows more with each frame.
        hy = top + 70
        c.ellipse(cx, hy, 58, 66, P.SKIN)
        t = f / 3.0
        if f < 3:
            # Hair covers what the turn has not shown yet.
            shift = 58 * t * 1.6
            c.ellipse(cx + shift, hy - 6, 62 - 40 * t, 70, (30, 28, 34))
        else:
            c.ellipse(cx, hy - 40, 62, 34, (30, 28, 34))
        if f >= 2:
            # Eyes that find the player.
            ex = cx - (20 if f == 2 else 0)
            c.circle(ex - 20, hy + 4, 8, P.ACCENT)
            c.circle(ex + 20, hy + 4, 8, P.ACCENT)
            c.line(ex - 16, hy + 34, ex + 16, hy + 34, 4, P.NEAR_BLACK)


PICTURES = {f.__name__: f for f in (wink, guide_panorama, guide_door, guide_wood, splash_studio, splash_title, splash_corridor,
                                     icon_note, icon_flashlight, icon_photo, icon_phone, icon_candle, icon_doll,
                                     avatar, wood_scene, wood_turn)}
PICTURES["icon_key"] = icon_key_fixed
PICTURES["icon_lock"] = icon_lock_fixed
