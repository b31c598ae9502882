# Scene painters: night-time school rooms drawn from flat shapes in the theme palette.
# Each painter takes (canvas, rng) and draws one room; PAINTERS maps a scene kind to it.
import math

from . import palette as P
from .canvas import mix, shade
from .text import SANS, SERIF


def _moon_window(c, x0, y0, x1, y1, rng, bars=2, beam_to=None):
    """A window with moonlight: frame, glass glow, mullions, optional light beam on the floor."""
    c.rect(x0 - 8, y0 - 8, x1 + 8, y1 + 8, P.WALL_DARK)
    c.vgrad(x0, y0, x1, y1, mix(P.MOON, P.SKY_LOW, 0.35), mix(P.SKY_LOW, P.NEAR_BLACK, 0.2))
    # Far trees/buildings in the glass.
    base = y1 - (y1 - y0) * 0.25
    x = x0
    while x < x1:
        wdt = rng.randint(12, 40)
        c.rect(x, base - rng.randint(0, int((y1 - y0) * 0.3)), min(x1, x + wdt), y1, mix(P.SKY_TOP, P.PANEL, 0.3))
        x += wdt
    for i in range(1, bars + 1):
        bx = x0 + (x1 - x0) * i / (bars + 1)
        c.rect(bx - 3, y0, bx + 3, y1, P.WALL_DARK)
    c.rect(x0, (y0 + y1) / 2 - 3, x1, (y0 + y1) / 2 + 3, P.WALL_DARK)
    if beam_to:
        (bx0, by0), (bx1, by1) = beam_to
        c.polygon([(x0, y1), (x1, y1), (bx1, by1), (bx0, by0)], P.MOON, 0.10)


def _desk(c, x, y, w, h, col=None):
    """A school desk seen from the back: top slab, legs, chair back."""
    col = col or P.WOOD
    c.polygon([(x - w * 0.5, y), (x + w * 0.5, y), (x + w * 0.56, y + h * 0.22), (x - w * 0.56, y + h * 0.22)], shade(col, 1.25))
    c.rect(x - w * 0.56, y + h * 0.22, x + w * 0.56, y + h * 0.34, col)
    c.rect(x - w * 0.5, y + h * 0.34, x - w * 0.44, y + h, P.WOOD_DARK)
    c.rect(x + w * 0.44, y + h * 0.34, x + w * 0.5, y + h, P.WOOD_DARK)
    # Chair in front of it, nearer the viewer.
    c.rect(x - w * 0.28, y + h * 0.45, x + w * 0.28, y + h * 0.62, P.WOOD_DARK)
    c.rect(x - w * 0.26, y + h * 0.62, x - w * 0.22, y + h * 1.15, P.WOOD_DARK)
    c.rect(x + w * 0.22, y + h * 0.62, x + w * 0.26, y + h * 1.15, P.WOOD_DARK)


def classroom(c, rng):
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H * 0.62, mix(P.WALL, P.NEAR_BLACK, 0.4), P.WALL)
    c.vgrad(0, H * 0.62, W, H, P.FLOOR, P.NEAR_BLACK)
    c.rect(0, H * 0.60, W, H * 0.62, P.WALL_DARK)
    # Blackboard with chalk scribbles.
    bx0, by0, bx1, by1 = W * 0.08, H * 0.16, W * 0.56, H * 0.48
    c.rect(bx0 - 10, by0 - 10, bx1 + 10, by1 + 14, P.WOOD_DARK)
    c.rect(bx0, by0, bx1, by1, P.BOARD)
    for i in range(7):
        y = by0 + 30 + i * 26
        x = bx0 + 30 + rng.randint(0, 40)
        c.rect(x, y, x + rng.randint(120, 380), y + 3, mix(P.BONE, P.BOARD, 0.6))
    # A red chalk mark: the one thing out of place.
    c.line(bx1 - 140, by0 + 40, bx1 - 60, by0 + 120, 6, P.ACCENT, 0.85)
    c.line(bx1 - 60, by0 + 40, bx1 - 140, by0 + 120, 6, P.ACCENT, 0.85)
    # Clock above the board.
    c.circle(W * 0.32, H * 0.08, 26, P.BONE, 0.8)
    c.circle(W * 0.32, H * 0.08, 22, P.PANEL)
    c.line(W * 0.32, H * 0.08, W * 0.32, H * 0.08 - 16, 3, P.BONE)
    c.line(W * 0.32, H * 0.08, W * 0.32 + 10, H * 0.08 + 4, 3, P.BONE)
    # Two windows on the right with beams onto the floor.
    for i, wx in enumerate((W * 0.64, W * 0.82)):
        _moon_window(c, wx, H * 0.12, wx + W * 0.13, H * 0.52, rng,
                     beam_to=((wx - W * 0.22, H * 0.98), (wx - W * 0.05, H * 0.98)))
    # Rows of desks, back rows smaller.
    for row in range(3):
        y = H * (0.60 + row * 0.1)
        s = 0.7 + row * 0.22
        for col in range(5):
            x = W * (0.12 + col * 0.19) + (row - 1) * 14
            _desk(c, x, y, 150 * s, 90 * s)
    c.vignette(0.75)
    c.grain(rng, 3)


EMERGENCY = (60, 150, 96)  # green emergency-exit light


def corridor(c, rng, sign=None):
    W, H = c.w, c.h
    sign = sign or P.ACCENT
    vx, vy = W * 0.52, H * 0.46
    far = (W * 0.44, H * 0.36, W * 0.60, H * 0.58)
    c.rect(0, 0, W, H, P.NEAR_BLACK)
    # Ceiling, floor and both walls as quads to the far rectangle.
    c.polygon([(0, 0), (W, 0), (far[2], far[1]), (far[0], far[1])], mix(P.WALL, P.NEAR_BLACK, 0.55))
    c.polygon([(0, H), (W, H), (far[2], far[3]), (far[0], far[3])], P.FLOOR)
    c.polygon([(0, 0), (far[0], far[1]), (far[0], far[3]), (0, H)], P.WALL)
    c.polygon([(W, 0), (far[2], far[1]), (far[2], far[3]), (W, H)], mix(P.WALL, P.NEAR_BLACK, 0.25))
    c.rect(far[0], far[1], far[2], far[3], mix(P.NEAR_BLACK, P.PANEL, 0.3))
    # Exit sign at the far end, the only warm light.
    c.glow((far[0] + far[2]) / 2, far[1] + 18, 60 * W / 1280, 30 * W / 1280, sign, 0.5)
    c.rect((far[0] + far[2]) / 2 - 22 * W / 1280, far[1] + 12, (far[0] + far[2]) / 2 + 22 * W / 1280, far[1] + 12 + 14 * W / 1280, mix(sign, P.BONE, 0.2))

    def lerp_wall(t, left=True):
        # Point on the wall's bottom/top edges at depth t (0 near, 1 far).
        if left:
            return (far[0] * t, far[1] * t, H + (far[3] - H) * t)
        return (W + (far[2] - W) * t, far[1] * t, H + (far[3] - H) * t)

    # Doors on the left wall, windows with moonlight on the right wall.
    for k in range(4):
        t0 = 0.15 + k * 0.2
        t1 = t0 + 0.08
        x0, top0, bot0 = lerp_wall(t0)
        x1, top1, bot1 = lerp_wall(t1)
        h0, h1 = bot0 - top0, bot1 - top1
        c.polygon([(x0, top0 + h0 * 0.22), (x1, top1 + h1 * 0.22), (x1, bot1), (x0, bot0)], P.WOOD)
        c.polygon([(x0 + (x1 - x0) * 0.15, top0 + h0 * 0.28), (x1 - (x1 - x0) * 0.15, top1 + h1 * 0.28),
                   (x1 - (x1 - x0) * 0.15, top1 + h1 * 0.42), (x0 + (x1 - x0) * 0.15, top0 + h0 * 0.42)], P.MOON_DIM)
        # Class sign above the door.
        c.polygon([(x0, top0 + h0 * 0.14), (x1, top1 + h1 * 0.14), (x1, top1 + h1 * 0.19), (x0, top0 + h0 * 0.19)], P.SECONDARY, 0.6)
        xr0, tr0, br0 = lerp_wall(t0 - 0.04, False)
        xr1, tr1, br1 = lerp_wall(t1 + 0.02, False)
        hr0, hr1 = br0 - tr0, br1 - tr1
        c.polygon([(xr0, tr0 + hr0 * 0.2), (xr1, tr1 + hr1 * 0.2), (xr1, tr1 + hr1 * 0.55), (xr0, tr0 + hr0 * 0.55)], P.MOON, 0.75)
        # The light patch it throws across the floor.
        c.polygon([(xr0, br0), (xr1, br1), (xr1 - (xr1 - vx) * 0.6, br1 + (vy - br1) * 0.1), (xr0 - (xr0 - vx) * 0.7, br0)], P.MOON, 0.08)
    # Lockers along the left wall near the viewer.
    for k in range(6):
        t0 = 0.0 + k * 0.022
        x0, top0, bot0 = lerp_wall(t0)
        x1, top1, bot1 = lerp_wall(t0 + 0.02)
        c.polygon([(x0, top0 + (bot0 - top0) * 0.3), (x1, top1 + (bot1 - top1) * 0.3), (x1, bot1 - 4), (x0, bot0 - 4)], shade(P.METAL, 1 - k * 0.05))
    # Ceiling lamps, dead.
    for k in range(4):
        t = 0.1 + k * 0.22
        cx = vx + (W / 2 - vx) * (1 - t)
        cy = far[1] * t + 6
        wdt = 160 * (1 - t) + 20
        c.rect(cx - wdt / 2, cy, cx + wdt / 2, cy + 8 * (1 - t) + 2, P.SECONDARY, 0.35)
    c.vignette(0.8)
    c.grain(rng, 3)


def stairwell(c, rng):
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H, mix(P.WALL, P.NEAR_BLACK, 0.5), P.NEAR_BLACK)
    _moon_window(c, W * 0.62, H * 0.08, W * 0.78, H * 0.34, rng, bars=1)
    c.glow(W * 0.70, H * 0.3, 320, 180, P.MOON, 0.18)
    # Flight going up to the right: stepped silhouette.
    steps = 11
    x, y = W * 0.05, H * 0.95
    dx, dy = W * 0.055, H * 0.055
    pts = [(x, H)]
    for i in range(steps):
        pts += [(x, y), (x + dx, y)]
        c.rect(x, y, x + dx, y + 6, P.SECONDARY, 0.25)  # worn nosing catches the light
        x += dx
        y -= dy
    pts += [(x, y), (x + W * 0.2, y), (x + W * 0.2, H)]
    c.polygon(pts, P.WALL_DARK)
    # Landing, and a second flight going back up left into the dark.
    c.rect(x, y, W, y + 10, P.SECONDARY, 0.2)
    for i in range(6):
        sx = W - i * dx * 0.8
        c.rect(sx - dx * 0.8, y - (i + 1) * dy * 0.7, sx, y - i * dy * 0.7, shade(P.WALL_DARK, 0.85))
    # Handrail.
    c.line(W * 0.05, H * 0.75, x, y - H * 0.2, 8, P.METAL)
    for i in range(0, steps, 2):
        px = W * 0.05 + i * dx + dx / 2
        py = H * 0.95 - i * dy
        c.rect(px - 2, py - H * 0.2 + i * 0, px + 2, py, P.METAL)
    # Green-red emergency light over the landing.
    c.glow(W * 0.9, H * 0.2, 90, 50, P.ACCENT, 0.4)
    c.rect(W * 0.88, H * 0.19, W * 0.92, H * 0.21, mix(P.ACCENT, P.BONE, 0.3))
    c.vignette(0.8)
    c.grain(rng, 3)


def library(c, rng):
    W, H = c.w, c.h
    c.rect(0, 0, W, H, mix(P.NEAR_BLACK, P.WALL, 0.3))
    c.vgrad(0, H * 0.78, W, H, P.FLOOR, P.NEAR_BLACK)
    spines = [P.ACCENT, P.WOOD, P.SECONDARY, P.GREY, mix(P.GOLD, P.WOOD, 0.6), (40, 52, 60), (60, 44, 52)]
    for sx in (0.02, 0.26, 0.74):
        x0, x1 = W * sx, W * (sx + 0.22)
        c.rect(x0, H * 0.04, x1, H * 0.82, P.WOOD_DARK)
        for shelf in range(6):
            y1 = H * (0.15 + shelf * 0.12)
            c.rect(x0, y1, x1, y1 + 8, P.WOOD)
            x = x0 + 8
            while x < x1 - 14:
                bw = rng.randint(9, 20)
                bh = rng.randint(50, 78)
                if rng.random() < 0.08:
                    x += bw  # a gap where a book was taken
                    continue
                c.rect(x, y1 - bh, x + bw - 2, y1, shade(rng.choice(spines), 0.55 + rng.random() * 0.25))
                x += bw
    # A tall window between the shelves.
    _moon_window(c, W * 0.52, H * 0.08, W * 0.70, H * 0.6, rng, bars=1,
                 beam_to=((W * 0.40, H * 1.0), (W * 0.62, H * 1.0)))
    # Reading table with a gold lamp, still on.
    c.glow(W * 0.5, H * 0.72, 260, 120, P.GOLD, 0.35)
    c.rect(W * 0.32, H * 0.74, W * 0.68, H * 0.78, P.WOOD)
    c.rect(W * 0.34, H * 0.78, W * 0.36, H * 0.95, P.WOOD_DARK)
    c.rect(W * 0.64, H * 0.78, W * 0.66, H * 0.95, P.WOOD_DARK)
    c.polygon([(W * 0.47, H * 0.64), (W * 0.53, H * 0.64), (W * 0.55, H * 0.69), (W * 0.45, H * 0.69)], P.GOLD)
    c.rect(W * 0.495, H * 0.69, W * 0.505, H * 0.74, P.METAL)
    c.rect(W * 0.40, H * 0.725, W * 0.46, H * 0.74, P.BONE, 0.8)  # an open book
    c.vignette(0.75)
    c.grain(rng, 3)


def rooftop(c, rng):
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H * 0.7, P.SKY_TOP, P.SKY_LOW)
    for _ in range(120):
        c.rect(*(lambda x, y: (x, y, x + 2, y + 2))(rng.randint(0, W), rng.randint(0, int(H * 0.5))), P.BONE, rng.random() * 0.6)
    c.glow(W * 0.78, H * 0.18, 180, 180, P.MOON, 0.35)
    c.circle(W * 0.78, H * 0.18, 48, P.MOON)
    c.circle(W * 0.78 + 16, H * 0.18 - 8, 44, mix(P.MOON, P.SKY_LOW, 0.25), 0.5)
    # City skyline with a few lit windows.
    x = 0
    while x < W:
        bw = rng.randint(50, 130)
        top = H * 0.7 - rng.randint(30, 200)
        c.rect(x, top, x + bw, H * 0.72, mix(P.SKY_TOP, P.PANEL, 0.5))
        for wy in range(int(top) + 10, int(H * 0.7), 18):
            for wx in range(x + 8, x + bw - 8, 16):
                if rng.random() < 0.07:
                    c.rect(wx, wy, wx + 6, wy + 8, P.GOLD, 0.7)
        x += bw + rng.randint(0, 12)
    # Roof floor, parapet and a chain-link fence.
    c.vgrad(0, H * 0.72, W, H, P.PANEL, P.NEAR_BLACK)
    c.rect(0, H * 0.7, W, H * 0.74, P.METAL)
    for k in range(0, W + 40, 40):
        c.line(k, H * 0.42, k + 120, H * 0.72, 2, P.METAL, 0.6)
        c.line(k + 120, H * 0.42, k, H * 0.72, 2, P.METAL, 0.6)
    c.rect(0, H * 0.41, W, H * 0.43, P.METAL)
    for k in range(0, W, 160):
        c.rect(k, H * 0.41, k + 6, H * 0.74, P.WALL_DARK)
    # Water tank on stilts at the left.
    c.rect(W * 0.06, H * 0.25, W * 0.22, H * 0.5, P.WALL_DARK)
    c.ellipse(W * 0.14, H * 0.25, W * 0.08, 16, P.METAL)
    for lx in (0.07, 0.2):
        c.rect(W * lx, H * 0.5, W * lx + 8, H * 0.8, P.WALL_DARK)
    c.vignette(0.6)
    c.grain(rng, 3)


def dormitory(c, rng):
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H * 0.68, mix(P.WALL, P.NEAR_BLACK, 0.45), P.WALL)
    c.vgrad(0, H * 0.68, W, H, P.FLOOR, P.NEAR_BLACK)
    _moon_window(c, W * 0.40, H * 0.10, W * 0.60, H * 0.45, rng, bars=1,
                 beam_to=((W * 0.30, H * 1.0), (W * 0.58, H * 1.0)))
    # Curtains, one half drawn.
    c.polygon([(W * 0.37, H * 0.06), (W * 0.43, H * 0.06), (W * 0.41, H * 0.5), (W * 0.36, H * 0.52)], mix(P.ACCENT, P.NEAR_BLACK, 0.5))
    c.polygon([(W * 0.57, H * 0.06), (W * 0.63, H * 0.06), (W * 0.64, H * 0.52), (W * 0.59, H * 0.5)], mix(P.ACCENT, P.NEAR_BLACK, 0.5))
    # Bunk beds on both sides.
    for bx, flip in ((W * 0.02, False), (W * 0.70, True)):
        bw = W * 0.28
        for level, y in enumerate((H * 0.30, H * 0.62)):
            c.rect(bx, y, bx + bw, y + 26, P.METAL)
            c.rect(bx + 6, y - 22, bx + bw - 6, y, mix(P.BONE, P.PANEL, 0.72))   # mattress and blanket
            c.ellipse(bx + (bw - 50 if flip else 50), y - 24, 34, 14, mix(P.BONE, P.PANEL, 0.5))  # pillow
        for px in (bx, bx + bw - 10):
            c.rect(px, H * 0.18, px + 10, H * 0.9, P.METAL)
        # Ladder.
        lx = bx + (20 if flip else bw - 50)
        for k in range(5):
            c.rect(lx, H * 0.36 + k * 50, lx + 34, H * 0.36 + k * 50 + 5, P.METAL)
    # Desk with a small lamp, lockers by the door.
    c.rect(W * 0.36, H * 0.66, W * 0.64, H * 0.70, P.WOOD)
    c.rect(W * 0.37, H * 0.70, W * 0.63, H * 0.88, P.WOOD_DARK)
    c.glow(W * 0.6, H * 0.64, 120, 60, P.GOLD, 0.3)
    c.circle(W * 0.6, H * 0.63, 10, P.GOLD)
    c.vignette(0.75)
    c.grain(rng, 3)


def gate(c, rng, dawn=False):
    """The school seen from the gate: main building with a few windows, clock tower."""
    W, H = c.w, c.h
    if dawn:
        c.vgrad(0, 0, W, H * 0.45, (34, 38, 56), (96, 88, 100))
        c.vgrad(0, H * 0.45, W, H * 0.7, (96, 88, 100), mix(P.GOLD, (150, 110, 100), 0.5))
    else:
        c.vgrad(0, 0, W, H * 0.7, P.SKY_TOP, P.SKY_LOW)
        c.glow(W * 0.2, H * 0.15, 150, 150, P.MOON, 0.3)
        c.circle(W * 0.2, H * 0.15, 40, P.MOON)
    c.rect(W * 0.15, H * 0.32, W * 0.85, H * 0.78, mix(P.WALL, P.NEAR_BLACK, 0.3))
    c.rect(W * 0.44, H * 0.12, W * 0.56, H * 0.34, mix(P.WALL, P.NEAR_BLACK, 0.3))
    c.polygon([(W * 0.42, H * 0.12), (W * 0.58, H * 0.12), (W * 0.5, H * 0.04)], P.WALL_DARK)
    c.circle(W * 0.5, H * 0.22, 30, P.BONE, 0.7)
    c.circle(W * 0.5, H * 0.22, 26, P.PANEL)
    for row in range(4):
        for col in range(12):
            x = W * (0.18 + col * 0.055)
            y = H * (0.37 + row * 0.095)
            lit = rng.random() < 0.06 and not dawn
            c.rect(x, y, x + W * 0.035, y + H * 0.06, P.GOLD if lit else mix(P.MOON_DIM, P.NEAR_BLACK, 0.3), 0.8 if lit else 1)
    c.vgrad(0, H * 0.78, W, H, P.FLOOR, P.NEAR_BLACK)
    # Iron gate bars in the foreground.
    for k in range(0, W, 46):
        c.rect(k, H * 0.4, k + 8, H, P.NEAR_BLACK)
        c.polygon([(k - 4, H * 0.4), (k + 12, H * 0.4), (k + 4, H * 0.36)], P.NEAR_BLACK)
    c.rect(0, H * 0.5, W, H * 0.52, P.NEAR_BLACK)
    c.rect(0, H * 0.86, W, H * 0.88, P.NEAR_BLACK)
    c.vignette(0.6)
    c.grain(rng, 3)


PAINTERS = {
    "classroom": classroom,
    "corridor": corridor,
    "stairwell": stairwell,
    "library": library,
    "rooftop": rooftop,
    "dormitory": dormitory,
    "gate": gate,
}


# --- variants and further rooms used by the demo story ------------------------------
def corridor_dark(c, rng):
    corridor(c, rng, sign=EMERGENCY)
    c.rect(0, 0, c.w, c.h, P.NEAR_BLACK, 0.45)
    c.rect(0, 0, c.w, c.h, EMERGENCY, 0.06)
    c.glow(c.w * 0.52, c.h * 0.4, c.w * 0.12, c.h * 0.12, EMERGENCY, 0.25)
    c.vignette(0.6)


def corridor_shadow(c, rng):
    """A shadow taller than a man on the wall, caught in a swinging torch beam."""
    corridor(c, rng, sign=EMERGENCY)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.NEAR_BLACK, 0.35)
    c.polygon([(W * 0.5, H * 1.0), (W * 0.62, H * 1.0), (W * 0.3, H * 0.2), (W * 0.12, H * 0.3)], P.GOLD, 0.12)
    c.glow(W * 0.22, H * 0.3, W * 0.12, H * 0.18, P.GOLD, 0.25)
    c.ellipse(W * 0.22, H * 0.12, W * 0.03, H * 0.05, P.NEAR_BLACK, 0.9)
    c.polygon([(W * 0.19, H * 0.16), (W * 0.25, H * 0.16), (W * 0.28, H * 0.75), (W * 0.16, H * 0.75)], P.NEAR_BLACK, 0.85)
    c.polygon([(W * 0.19, H * 0.2), (W * 0.15, H * 0.55), (W * 0.17, H * 0.56), (W * 0.2, H * 0.3)], P.NEAR_BLACK, 0.85)
    c.vignette(0.5)


def art_corridor(c, rng):
    """Outside the art room: two rows of plaster busts, every one turned to face the wall."""
    corridor(c, rng)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.NEAR_BLACK, 0.25)
    for side in (0, 1):
        for k in range(5):
            t = k / 5
            scale = 1 - t * 0.8
            x = (W * (0.12 + t * 0.32)) if side == 0 else (W * (0.88 - t * 0.28))
            y = H * (0.78 - t * 0.22)
            r = W * 0.035 * scale
            c.rect(x - r * 1.3, y, x + r * 1.3, y + r * 3.5, P.WALL_DARK)      # plinth
            c.ellipse(x, y - r * 0.2, r * 1.5, r * 0.7, mix(P.BONE, P.SECONDARY, 0.3))  # shoulders
            c.circle(x, y - r * 1.3, r, mix(P.BONE, P.SECONDARY, 0.2))         # the back of the head
            c.ellipse(x + (r * 0.4 if side == 0 else -r * 0.4), y - r * 1.2, r * 0.6, r * 0.9, P.SECONDARY, 0.35)
    c.vignette(0.5)


def fourth_floor(c, rng):
    """The floor that is not on the plans: snow falling indoors, one classroom lit at the end."""
    corridor(c, rng)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, (120, 130, 150), 0.08)
    c.glow(W * 0.52, H * 0.47, W * 0.08, H * 0.12, P.GOLD, 0.6)
    c.rect(W * 0.5, H * 0.4, W * 0.54, H * 0.56, P.GOLD, 0.85)
    for _ in range(420):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        c.circle(x, y, rng.uniform(1.0, 3.2) * W / 1280, P.BONE, rng.uniform(0.3, 0.8))
    c.vgrad(0, H * 0.9, W, H, P.BONE, P.BONE, 0.0, 0.18)  # snow settling on the floor
    c.vignette(0.5)


def door_close(c, rng, sign=True, metal=False):
    """A single door seen straight on, a strip of light under it, a plate above it."""
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H * 0.85, mix(P.WALL, P.NEAR_BLACK, 0.3), P.WALL)
    c.vgrad(0, H * 0.85, W, H, P.FLOOR, P.NEAR_BLACK)
    x0, x1, y0, y1 = W * 0.36, W * 0.64, H * 0.14, H * 0.86
    col = P.METAL if metal else P.WOOD
    c.rect(x0 - 14, y0 - 14, x1 + 14, y1, P.WALL_DARK)
    c.rect(x0, y0, x1, y1, col)
    c.rect(x0 + 20, y0 + 30, x1 - 20, y0 + (y1 - y0) * 0.45, shade(col, 0.85))
    c.rect(x0 + 20, y0 + (y1 - y0) * 0.52, x1 - 20, y1 - 30, shade(col, 0.85))
    if not metal:
        c.rect(x0 + 40, y0 + 50, x1 - 40, y0 + (y1 - y0) * 0.3, P.MOON_DIM)  # the small glass pane
    c.circle(x1 - 40, (y0 + y1) / 2, 12, P.GOLD)
    c.glow(W / 2, y1, (x1 - x0) * 0.6, 20, P.GOLD, 0.35)
    c.rect(x0, y1 - 3, x1, y1, P.GOLD, 0.6)
    if sign:
        c.rect(W * 0.44, H * 0.05, W * 0.56, H * 0.11, P.BONE, 0.85)
        c.rect(W * 0.445, H * 0.055, W * 0.555, H * 0.105, P.PANEL)
    c.vignette(0.8)
    c.grain(rng, 3)


def archive_door(c, rng):
    door_close(c, rng, sign=True, metal=True)
    W, H = c.w, c.h
    # A key left in the lock, a red thread hanging from it.
    c.rect(W * 0.6, H * 0.48, W * 0.63, H * 0.5, P.GOLD)
    c.circle(W * 0.635, H * 0.49, H * 0.018, P.GOLD)
    c.line(W * 0.635, H * 0.5, W * 0.63, H * 0.6, 3, P.ACCENT)
    return [dict(text="档案室", x="(w-text_w)/2", y="h*0.058", size=int(H * 0.04), color=P.BONE, font=SANS)]


def stairs_up(c, rng):
    """Stairs going up; the thirteenth step is darker than the rest."""
    stairwell(c, rng)
    W, H = c.w, c.h
    x = W * 0.05 + 10 * W * 0.055
    y = H * 0.95 - 10 * H * 0.055
    c.rect(x, y - 2, x + W * 0.055, y + H * 0.02, mix(P.ACCENT, P.NEAR_BLACK, 0.4))


def stairs_down(c, rng):
    """Looking down a flight into the dark: steps shrink towards a black landing."""
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H, mix(P.WALL, P.NEAR_BLACK, 0.4), P.NEAR_BLACK)
    for k in range(12):
        t = k / 12
        y = H * (0.95 - t * 0.6)
        half = W * (0.42 - t * 0.3)
        dh = H * 0.05 * (1 - t * 0.7)
        c.rect(W / 2 - half, y - dh, W / 2 + half, y, shade(P.WALL_DARK, 1.2 - t * 0.9))
        c.rect(W / 2 - half, y - dh, W / 2 + half, y - dh + 4, P.SECONDARY, 0.25 * (1 - t))
    c.rect(W * 0.36, H * 0.2, W * 0.64, H * 0.35, P.NEAR_BLACK)
    c.line(W * 0.05, H * 0.55, W * 0.36, H * 0.2, 8, P.METAL)
    c.line(W * 0.95, H * 0.55, W * 0.64, H * 0.2, 8, P.METAL)
    c.glow(W * 0.5, H * 0.26, 80, 30, P.ACCENT, 0.25)
    c.vignette(0.8)
    c.grain(rng, 3)


def music_room(c, rng):
    """The music room: an upright piano under the window, chairs in a half circle, a metronome."""
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H * 0.66, mix(P.WALL, P.NEAR_BLACK, 0.45), P.WALL)
    c.vgrad(0, H * 0.66, W, H, P.FLOOR, P.NEAR_BLACK)
    _moon_window(c, W * 0.56, H * 0.1, W * 0.86, H * 0.48, rng, bars=2,
                 beam_to=((W * 0.3, H * 1.0), (W * 0.7, H * 1.0)))
    # Upright piano.
    px0, px1 = W * 0.18, W * 0.5
    c.rect(px0, H * 0.32, px1, H * 0.8, P.NEAR_BLACK)
    c.rect(px0 - 10, H * 0.3, px1 + 10, H * 0.34, shade(P.WOOD_DARK, 0.8))
    c.rect(px0 + 10, H * 0.56, px1 - 10, H * 0.6, P.BONE)
    k = px0 + 12
    while k < px1 - 14:
        c.rect(k + 6, H * 0.56, k + 10, H * 0.585, P.NEAR_BLACK)
        k += 14
    c.rect(px0 + 20, H * 0.38, px1 - 20, H * 0.5, P.PANEL)
    # Sheet music, and the stool pushed back as if someone just stood up.
    c.polygon([(W * 0.3, H * 0.4), (W * 0.38, H * 0.39), (W * 0.38, H * 0.49), (W * 0.3, H * 0.5)], P.BONE, 0.85)
    c.rect(W * 0.28, H * 0.74, W * 0.4, H * 0.77, P.WOOD)
    c.rect(W * 0.29, H * 0.77, W * 0.3, H * 0.9, P.WOOD_DARK)
    c.rect(W * 0.38, H * 0.77, W * 0.39, H * 0.9, P.WOOD_DARK)
    # Metronome.
    c.polygon([(W * 0.44, H * 0.3), (W * 0.48, H * 0.3), (W * 0.465, H * 0.22), (W * 0.455, H * 0.22)], P.WOOD)
    c.line(W * 0.46, H * 0.3, W * 0.47, H * 0.23, 2, P.GOLD)
    for k in range(5):
        x = W * (0.6 + k * 0.08)
        c.rect(x, H * 0.72, x + 50, H * 0.75, P.WOOD)
        c.rect(x, H * 0.6, x + 6, H * 0.86, P.WOOD_DARK)
    c.vignette(0.8)
    c.grain(rng, 3)


def music_room_door(c, rng):
    """The store room beside the music room: old desks and chairs stacked to the ceiling."""
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H * 0.75, mix(P.WALL, P.NEAR_BLACK, 0.5), P.WALL_DARK)
    c.vgrad(0, H * 0.75, W, H, P.FLOOR, P.NEAR_BLACK)
    c.rect(W * 0.44, H * 0.05, W * 0.56, H * 0.2, P.MOON_DIM)  # a high small window
    c.glow(W * 0.5, H * 0.12, W * 0.15, H * 0.1, P.MOON, 0.2)
    k_scale = W / 1280
    for layer in range(3):
        y = H * (0.8 - layer * 0.2)
        for k in range(7):
            x = W * (0.08 + k * 0.13) + (layer % 2) * 40 * k_scale
            sc = (0.9 - layer * 0.12) * k_scale
            if (k + layer) % 3 == 0:
                # A chair upside down on the desk below.
                c.rect(x, y - 90 * sc, x + 110 * sc, y - 80 * sc, shade(P.WOOD, 1.2))
                c.rect(x + 5 * sc, y - 170 * sc, x + 12 * sc, y - 90 * sc, P.WOOD_DARK)
                c.rect(x + 100 * sc, y - 170 * sc, x + 107 * sc, y - 90 * sc, P.WOOD_DARK)
            else:
                _desk(c, x + 80 * sc, y - 100 * sc, 160 * sc, 100 * sc, shade(P.WOOD, 1.2 - layer * 0.15))
    c.rect(0, 0, W, H, (60, 56, 50), 0.06)
    c.vignette(0.8)
    c.grain(rng, 3)


def classroom_313(c, rng):
    """Classroom 13: the same room under green emergency light, the board dated 12月17日."""
    classroom(c, rng)
    W, H = c.w, c.h
    c.rect(0, 0, W, H, EMERGENCY, 0.1)
    c.glow(W * 0.05, H * 0.1, W * 0.15, H * 0.15, EMERGENCY, 0.4)
    return [dict(text="12月17日", x="w*0.1", y="h*0.18", size=int(H * 0.05), color=P.BONE, font=SERIF, alpha=0.85)]


def classroom_313_door(c, rng):
    door_close(c, rng, sign=True)
    c.rect(0, 0, c.w, c.h, EMERGENCY, 0.06)
    return [dict(text="高三（13）班", x="(w-text_w)/2", y="h*0.062", size=int(c.h * 0.033), color=P.BONE, font=SANS)]


def bell_tower(c, rng):
    """Top of the bell tower: the bronze bell between pillars, its clapper wound with faded red
    cords, a storm sky behind."""
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H, (20, 22, 34), P.SKY_TOP)
    for _ in range(12):
        c.ellipse(rng.uniform(0, W), rng.uniform(0, H * 0.6), rng.uniform(150, 400) * W / 1280, rng.uniform(30, 80) * H / 720, P.SKY_LOW, 0.25)
    c.line(W * 0.8, 0, W * 0.76, H * 0.2, 3, P.BONE, 0.7)
    c.line(W * 0.76, H * 0.2, W * 0.79, H * 0.32, 2, P.BONE, 0.6)
    for k in range(6):
        x = W * (0.05 + k * 0.18)
        if k in (0, 5):
            c.rect(x, H * 0.1, x + W * 0.06, H, P.WALL_DARK)
    c.rect(0, H * 0.06, W, H * 0.1, P.WOOD_DARK)
    c.line(W * 0.1, H * 0.1, W * 0.5, H * 0.02, 20, P.WOOD_DARK)
    c.line(W * 0.9, H * 0.1, W * 0.5, H * 0.02, 20, P.WOOD_DARK)
    bell_c = mix(P.GOLD, P.WOOD_DARK, 0.72)
    c.rect(W * 0.49, H * 0.1, W * 0.51, H * 0.2, P.METAL)
    c.polygon([(W * 0.42, H * 0.24), (W * 0.58, H * 0.24), (W * 0.64, H * 0.62), (W * 0.68, H * 0.7), (W * 0.32, H * 0.7), (W * 0.36, H * 0.62)], bell_c)
    c.ellipse(W * 0.5, H * 0.24, W * 0.08, H * 0.05, bell_c)
    c.polygon([(W * 0.45, H * 0.26), (W * 0.48, H * 0.26), (W * 0.42, H * 0.66), (W * 0.38, H * 0.66)], P.GOLD, 0.35)
    c.ellipse(W * 0.5, H * 0.7, W * 0.18, H * 0.025, shade(bell_c, 0.6))
    c.line(W * 0.5, H * 0.62, W * 0.5, H * 0.78, 10, P.METAL)
    c.circle(W * 0.5, H * 0.79, 16 * W / 1280, P.METAL)
    for k in range(6):
        c.line(W * 0.49, H * (0.64 + k * 0.025), W * 0.51, H * (0.655 + k * 0.025), 4, mix(P.ACCENT, P.SECONDARY, 0.35))
        c.line(W * 0.5, H * (0.66 + k * 0.02), W * (0.46 + 0.015 * k), H * (0.85 + 0.02 * k), 2, mix(P.ACCENT, P.SECONDARY, 0.35), 0.8)
    c.vgrad(0, H * 0.86, W, H, P.FLOOR, P.NEAR_BLACK)
    for _ in range(300):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        c.line(x, y, x - 8, y + 30, 1.5, P.MOON, 0.2)
    c.vignette(0.75)
    c.grain(rng, 3)


def fire_escape(c, rng):
    """Outside on the fire escape in the rain: zigzag metal stairs down the wall, wet glow."""
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H, P.SKY_TOP, P.SKY_LOW)
    c.rect(W * 0.1, 0, W * 0.9, H, mix(P.WALL, P.NEAR_BLACK, 0.3))
    for row in range(4):
        for col in range(3):
            c.rect(W * (0.18 + col * 0.25), H * (0.05 + row * 0.25), W * (0.3 + col * 0.25), H * (0.2 + row * 0.25),
                   P.GOLD if (row, col) == (1, 2) else mix(P.MOON_DIM, P.NEAR_BLACK, 0.65), 0.9)
    for k in range(4):
        y = H * (0.25 + k * 0.25)
        c.rect(W * 0.15, y, W * 0.85, y + 8, P.METAL)
        c.line(W * (0.2 if k % 2 else 0.8), y, W * (0.8 if k % 2 else 0.2), y + H * 0.25, 10, P.METAL)
        for s in range(0, 12):
            x = W * 0.15 + s * W * 0.058
            c.rect(x, y - 40, x + 3, y, P.METAL)
        c.rect(W * 0.15, y - 42, W * 0.85, y - 38, P.METAL)
    for _ in range(260):
        x = rng.randint(0, W)
        y = rng.randint(0, H)
        c.line(x, y, x - 6, y + 28, 1.5, P.MOON, 0.25)
    c.vignette(0.7)
    c.grain(rng, 3)


def dawn_school(c, rng):
    """The school at dawn: the sky greys then warms at the horizon, windows dark again."""
    W, H = c.w, c.h
    gate(c, rng, dawn=True)


def school_gate_night(c, rng):
    """The iron gate in the rain; the watchman's booth still lit."""
    gate(c, rng)
    W, H = c.w, c.h
    c.rect(W * 0.78, H * 0.55, W * 0.95, H * 0.9, P.WALL_DARK)
    c.polygon([(W * 0.76, H * 0.55), (W * 0.97, H * 0.55), (W * 0.95, H * 0.5), (W * 0.78, H * 0.5)], P.NEAR_BLACK)
    c.glow(W * 0.86, H * 0.66, W * 0.08, H * 0.08, P.GOLD, 0.6)
    c.rect(W * 0.81, H * 0.6, W * 0.91, H * 0.72, P.GOLD, 0.9)
    c.rect(W * 0.855, H * 0.6, W * 0.865, H * 0.72, P.WALL_DARK)
    for _ in range(500):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        c.line(x, y, x - 6, y + 26, 1.5, P.MOON, 0.22)


def corridor_run(c, rng):
    """Escape run backdrop: the corridor tilted with motion streaks."""
    corridor_dark(c, rng)
    W, H = c.w, c.h
    for _ in range(40):
        y = rng.randint(0, H)
        x = rng.randint(0, W)
        c.line(x, y, x + rng.randint(80, 300), y, 2, P.SECONDARY, 0.15)
    c.vignette(0.7, color=mix(P.ACCENT, P.NEAR_BLACK, 0.5))


def archive_2d(c, rng):
    """The archive room as a flat wide scene: grey filing cabinets in rows, one lamp."""
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H * 0.8, mix(P.WALL, P.NEAR_BLACK, 0.5), P.WALL_DARK)
    c.vgrad(0, H * 0.8, W, H, P.FLOOR, P.NEAR_BLACK)
    # A row of cabinets along the left half; the right wall bare but for a notice board.
    c.rect(W * 0.7, H * 0.3, W * 0.84, H * 0.5, mix(P.WOOD, P.SECONDARY, 0.3), 0.6)
    for k in range(4):
        x = W * (0.1 + k * 0.085)
        c.rect(x, H * 0.18, x + W * 0.08, H * 0.82, shade(P.METAL, 0.7 + 0.08 * (k % 2)))
        for d in range(5):
            y = H * (0.21 + d * 0.12)
            c.rect(x + 8, y, x + W * 0.08 - 8, y + H * 0.1, shade(P.METAL, 0.9))
            c.rect(x + W * 0.03, y + H * 0.04, x + W * 0.05, y + H * 0.055, P.SECONDARY)
    # Doors at both ends, a dusty table in the middle, paw prints across the floor.
    for x in (0.0, 0.93):
        c.rect(W * x, H * 0.3, W * (x + 0.07), H * 0.84, P.WOOD_DARK)
        c.rect(W * x + 8, H * 0.32, W * (x + 0.07) - 8, H * 0.84, P.WOOD)
    c.glow(W * 0.5, H * 0.6, W * 0.2, H * 0.15, P.GOLD, 0.25)
    c.rect(W * 0.38, H * 0.64, W * 0.62, H * 0.68, shade(P.WOOD, 1.2))
    c.rect(W * 0.38, H * 0.64, W * 0.62, H * 0.645, P.SECONDARY, 0.5)
    for x in (0.39, 0.6):
        c.rect(W * x, H * 0.68, W * x + 14, H * 0.86, P.WOOD_DARK)
    c.glow(W * 0.5, H * 0.05, 400 * W / 1280, 120 * H / 720, P.GOLD, 0.25)
    c.rect(W * 0.47, 0, W * 0.53, H * 0.05, P.GOLD, 0.8)
    for k in range(9):
        x, y = W * (0.55 + k * 0.035), H * (0.9 - k * 0.008 + (k % 2) * 0.02)
        c.ellipse(x, y, 9 * W / 1280, 6 * H / 720, P.NEAR_BLACK, 0.6)
        for t in range(3):
            c.circle(x - 8 + t * 8, y - 9, 3 * W / 1280, P.NEAR_BLACK, 0.6)
    c.rect(0, 0, W, H, (60, 56, 50), 0.08)  # dust
    c.vignette(0.7)
    c.grain(rng, 3)


PAINTERS.update({
    "corridor_dark": corridor_dark, "corridor_shadow": corridor_shadow, "art_corridor": art_corridor,
    "fourth_floor": fourth_floor, "door": door_close, "archive_door": archive_door, "stairs_up": stairs_up,
    "stairs_down": stairs_down, "music_room": music_room, "music_room_door": music_room_door,
    "classroom_313": classroom_313, "classroom_313_door": classroom_313_door, "bell_tower": bell_tower,
    "fire_escape": fire_escape, "dawn_school": dawn_school, "school_gate_night": school_gate_night,
    "corridor_run": corridor_run, "archive_2d": archive_2d,
})


def blackboard_close(c, rng):
    """The blackboard filling the frame (first frame of the chalk video)."""
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.WOOD_DARK)
    c.rect(W * 0.05, H * 0.08, W * 0.95, H * 0.85, P.BOARD)
    for _ in range(25):
        c.ellipse(rng.uniform(W * 0.1, W * 0.9), rng.uniform(H * 0.15, H * 0.8), rng.uniform(40, 120), rng.uniform(10, 30), P.BONE, 0.025)
    c.rect(W * 0.05, H * 0.85, W * 0.95, H * 0.9, shade(P.WOOD, 1.2))
    c.rect(0, 0, W, H, EMERGENCY, 0.06)
    c.vignette(0.6)


def rain_window(c, rng):
    """A window by the fire escape at night, streaked glass, the rusted rail beyond."""
    W, H = c.w, c.h
    c.rect(0, 0, W, H, P.WALL_DARK)
    c.vgrad(W * 0.1, H * 0.08, W * 0.9, H * 0.92, P.SKY_LOW, P.SKY_TOP)
    for k in range(4):
        y = H * (0.3 + k * 0.2)
        c.rect(W * 0.1, y, W * 0.9, y + 10, mix(P.METAL, P.WOOD, 0.4))
    c.line(W * 0.2, H * 0.92, W * 0.8, H * 0.08, 14, mix(P.METAL, P.WOOD, 0.4))
    c.glow(W * 0.75, H * 0.3, W * 0.1, H * 0.1, P.GOLD, 0.3)
    c.rect(W * 0.49, H * 0.08, W * 0.51, H * 0.92, P.WALL_DARK)
    c.rect(W * 0.1, H * 0.49, W * 0.9, H * 0.51, P.WALL_DARK)
    for _ in range(60):
        x, y = rng.uniform(W * 0.1, W * 0.9), rng.uniform(H * 0.1, H * 0.9)
        c.ellipse(x, y, 4, 6, P.MOON, 0.3)
    c.vignette(0.6)


def class_photo_cg(c, rng, clear=False):
    """The graduation photo lying on a dark desk, its last row's extra face washed out by rain
    (or, in release 2, clearly hers)."""
    from . import props
    from .canvas import Canvas
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H, shade(P.WOOD_DARK, 1.1), P.NEAR_BLACK)
    photo = Canvas(int(W * 0.62), int(H * 0.7), P.NEAR_BLACK)
    photo.rect(0, 0, photo.w, photo.h, P.NEAR_BLACK)
    props._class_photo(photo, rng, blur_face="clear" if clear else True)
    for _ in range(0 if clear else 6):  # water stains
        photo.ellipse(photo.w * rng.uniform(0.75, 0.98), photo.h * rng.uniform(0.1, 0.45), photo.w * rng.uniform(0.04, 0.1), photo.h * rng.uniform(0.05, 0.12), P.BONE, 0.12)
    c.rect(W * 0.19 + 12, H * 0.15 + 12, W * 0.19 + photo.w + 12, H * 0.15 + photo.h + 12, (0, 0, 0), 0.5)
    c.paste(photo, int(W * 0.19), int(H * 0.15))
    c.vignette(0.7)


def _cover_gate(c, rng):
    from .canvas import Canvas
    big = Canvas(int(c.h * 16 / 9), c.h, P.NEAR_BLACK)
    school_gate_night(big, rng)
    c.paste(big.crop(int(big.w * 0.55) - c.w // 2, 0, c.w, c.h), 0, 0)
    c.vignette(0.5)


def _cover_door(c, rng):
    from .canvas import Canvas
    big = Canvas(int(c.h * 16 / 9), c.h, P.NEAR_BLACK)
    items = classroom_313_door(big, rng)
    c.paste(big.crop((big.w - c.w) // 2, 0, c.w, c.h), 0, 0)
    return items


def _cover_tower(c, rng):
    """The bell tower on top of the old lab building, black against a storm sky."""
    W, H = c.w, c.h
    c.vgrad(0, 0, W, H, (22, 24, 38), P.SKY_TOP)
    c.glow(W * 0.5, H * 0.3, W * 0.5, H * 0.3, P.ACCENT, 0.2)
    c.rect(W * 0.1, H * 0.62, W * 0.9, H, P.NEAR_BLACK)
    c.rect(W * 0.36, H * 0.3, W * 0.64, H * 0.62, P.NEAR_BLACK)
    c.polygon([(W * 0.32, H * 0.3), (W * 0.68, H * 0.3), (W * 0.5, H * 0.16)], P.NEAR_BLACK)
    c.rect(W * 0.42, H * 0.36, W * 0.58, H * 0.52, mix(P.ACCENT, P.NEAR_BLACK, 0.4))
    c.polygon([(W * 0.46, H * 0.38), (W * 0.54, H * 0.38), (W * 0.56, H * 0.5), (W * 0.44, H * 0.5)], shade(P.GOLD, 0.35))
    for k in range(5):
        c.rect(W * (0.15 + k * 0.15), H * 0.7, W * (0.2 + k * 0.15), H * 0.76, P.MOON_DIM, 0.6)
    for _ in range(200):
        x, y = rng.uniform(0, W), rng.uniform(0, H)
        c.line(x, y, x - 5, y + 22, 1.2, P.MOON, 0.2)
    c.vignette(0.6)


COVERS = {"ch1": _cover_gate, "ch2": _cover_door, "ch3": _cover_tower}
PAINTERS.update({"class_photo_cg": class_photo_cg, "class_photo_clear_cg": lambda c, rng: class_photo_cg(c, rng, True), "blackboard_close": blackboard_close, "rain_window": rain_window})
