# Scene painters: night-time school rooms drawn from flat shapes in the theme palette.
# Each painter takes (canvas, rng) and draws one room; PAINTERS maps a scene kind to it.
import math

from . import palette as P
from .canvas import mix, shade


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


def corridor(c, rng):
    W, H = c.w, c.h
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
    c.glow((far[0] + far[2]) / 2, far[1] + 18, 60, 30, P.ACCENT, 0.5)
    c.rect((far[0] + far[2]) / 2 - 22, far[1] + 12, (far[0] + far[2]) / 2 + 22, far[1] + 26, mix(P.ACCENT, P.BONE, 0.2))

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


def gate(c, rng):
    """The school seen from the gate: main building with a few windows, clock tower."""
    W, H = c.w, c.h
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
            lit = rng.random() < 0.06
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
