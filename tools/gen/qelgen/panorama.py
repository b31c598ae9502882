# Equirectangular panoramas (2:1, yaw across, pitch down) of a box room seen from its centre.
# Walls, ceiling and floor are traced per column; wall features are rectangles on a wall,
# floor objects are projected quads. Yaw 0 (image centre) looks at the front wall.
import math

from . import palette as P
from .canvas import mix, shade
from .text import SERIF

EYE = 1.3  # eye height above the floor, metres


class Room:
    def __init__(self, c, half_w, half_d, height):
        self.c = c
        self.hw, self.hd, self.ht = half_w, half_d, height

    def yaw(self, u):
        return (u + 0.5) / self.c.w * 2 * math.pi - math.pi

    def v_of(self, pitch):
        return (math.pi / 2 - pitch) / math.pi * self.c.h

    def hit(self, u):
        """Wall hit for column u: (distance, wall name, coordinate along the wall)."""
        th = self.yaw(u)
        s, co = math.sin(th), math.cos(th)
        tx = self.hw / abs(s) if abs(s) > 1e-9 else 1e9
        tz = self.hd / abs(co) if abs(co) > 1e-9 else 1e9
        if tx < tz:
            # Side walls: coordinate runs along z.
            return tx, ("left" if s < 0 else "right"), tx * co
        return tz, ("front" if co > 0 else "back"), tz * s

    def project(self, x, y, z):
        """World point (x right, y up from floor, z forward) -> (u, v) pixel."""
        th = math.atan2(x, z)
        d = math.hypot(x, z)
        ph = math.atan2(y - EYE, d)
        return (th + math.pi) / (2 * math.pi) * self.c.w, self.v_of(ph)

    def quad(self, pts3, color, alpha=1.0):
        pts = [self.project(*p) for p in pts3]
        us = [p[0] for p in pts]
        if max(us) - min(us) > self.c.w / 2:
            # The quad straddles the seam behind the viewer: draw it on both sides.
            pts = [(u + self.c.w if u < self.c.w / 2 else u, v) for u, v in pts]
            self.c.polygon(pts, color, alpha)
            self.c.polygon([(u - self.c.w, v) for u, v in pts], color, alpha)
        else:
            self.c.polygon(pts, color, alpha)

    def box(self, x0, x1, y0, y1, z0, z1, top, side):
        """An axis-aligned box: its top and the faces turned towards the eye."""
        if y1 < EYE:
            self.quad([(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)], top)
        faces = []
        if z0 > 0:
            faces.append([(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)])
        if z1 < 0:
            faces.append([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)])
        if x0 > 0:
            faces.append([(x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)])
        if x1 < 0:
            faces.append([(x1, y0, z0), (x1, y0, z1), (x1, y1, z1), (x1, y1, z0)])
        for f in faces:
            self.quad(f, side)


FOG = mix(P.MOON, P.SECONDARY, 0.55)  # fogged glass, lit from outside
GREEN = (60, 150, 96)                  # emergency light


def classroom(c, rng):
    """A classroom at night: blackboard ahead, moonlit windows left, door right, lockers behind."""
    W, H = c.w, c.h
    room = Room(c, 4.5, 3.6, 3.2)
    # (wall, a, b, y0, y1, colour) rectangles painted on the walls, in drawing order.
    features = [
        ("front", -2.4, 2.4, 0.95, 2.35, P.WOOD_DARK),
        ("front", -2.3, 2.3, 1.0, 2.3, P.BOARD),
        ("front", -0.25, 0.25, 2.55, 2.85, P.BONE),
        ("left", -2.9, -1.4, 1.0, 2.6, FOG),
        ("left", -0.6, 0.9, 1.0, 2.6, FOG),
        ("left", 1.7, 3.2, 1.0, 2.6, FOG),
        ("right", 2.1, 3.1, 0.0, 2.15, P.WOOD),
        ("right", 2.3, 2.9, 1.4, 1.9, P.MOON_DIM),
        ("right", -1.5, 0.8, 1.2, 2.0, mix(P.WOOD, P.SECONDARY, 0.3)),
        ("back", -3.2, 3.2, 0.0, 1.7, P.METAL),
        ("back", -0.3, 0.3, 2.4, 2.8, P.BONE),
    ]
    for u in range(W):
        d, wall, along = room.hit(u)
        vc = room.v_of(math.atan2(room.ht - EYE, d))
        vf = room.v_of(math.atan2(-EYE, d))
        fade = max(0.45, min(1.0, 3.0 / d))
        c.solid_column(u, 0, vc, shade(mix(P.WALL, P.NEAR_BLACK, 0.6), fade))
        c.solid_column(u, vc, vf, shade(P.WALL, fade))
        c.solid_column(u, vf, H, shade(P.FLOOR, fade))
        c.solid_column(u, vf - 0.1 / d * H / math.pi, vf, shade(P.WALL_DARK, fade))  # skirting
        for fw, a, b, y0, y1, col in features:
            if fw == wall and a <= along <= b:
                v0 = room.v_of(math.atan2(y1 - EYE, d))
                v1 = room.v_of(math.atan2(y0 - EYE, d))
                c.solid_column(u, v0, v1, shade(col, fade) if col is not FOG else col)
        # Window mullions and locker seams.
        if wall == "left":
            for a, b in ((-2.9, -1.4), (-0.6, 0.9), (1.7, 3.2)):
                if abs(along - (a + b) / 2) < 0.04 or abs(along - a) < 0.05 or abs(along - b) < 0.05:
                    c.solid_column(u, room.v_of(math.atan2(2.6 - EYE, d)), room.v_of(math.atan2(1.0 - EYE, d)), P.WALL_DARK)
        if wall == "back" and -3.2 <= along <= 3.2 and (along * 2.5) % 1.0 < 0.06:
            c.solid_column(u, room.v_of(math.atan2(1.7 - EYE, d)), room.v_of(math.atan2(-EYE, d)), P.WALL_DARK)
    # Horizontal window bars and the chalk lines, as thin quads on the walls.
    for a, b in ((-2.9, -1.4), (-0.6, 0.9), (1.7, 3.2)):
        room.quad([(-4.49, 1.78, a), (-4.49, 1.78, b), (-4.49, 1.84, b), (-4.49, 1.84, a)], P.WALL_DARK)
        # Moonlight thrown across the floor.
        room.quad([(-4.4, 0.01, a), (-4.4, 0.01, b), (-1.6, 0.01, b + 0.8), (-1.6, 0.01, a + 0.8)], P.MOON, 0.12)
    for k in range(6):
        y = 2.1 - k * 0.17
        x0 = -2.0 + rng.uniform(0, 0.4)
        room.quad([(x0, y, 3.59), (x0 + rng.uniform(0.8, 2.6), y, 3.59), (x0 + 1.0, y - 0.02, 3.59), (x0, y - 0.02, 3.59)], mix(P.BONE, P.BOARD, 0.55))
    room.quad([(1.2, 2.0, 3.59), (1.8, 1.4, 3.59), (1.85, 1.45, 3.59), (1.25, 2.05, 3.59)], P.ACCENT)
    room.quad([(1.8, 2.0, 3.59), (1.2, 1.4, 3.59), (1.25, 1.35, 3.59), (1.85, 1.95, 3.59)], P.ACCENT)
    # Ceiling lamps.
    for x in (-2.2, 0.0, 2.2):
        for z in (-1.8, 1.8):
            room.quad([(x - 0.6, 3.19, z - 0.12), (x + 0.6, 3.19, z - 0.12), (x + 0.6, 3.19, z + 0.12), (x - 0.6, 3.19, z + 0.12)], P.SECONDARY, 0.5)
    # Desks: far ones first so near ones cover them.
    # Thirty-four desks (six rows of six, two gone where the viewer stands), thirty-three chairs.
    desks = []
    for row in range(6):
        for col in range(6):
            x = -3.0 + col * 1.2
            z = 2.5 - row * 1.0
            if abs(x) < 0.7 and abs(z - 0.0) < 0.6:
                continue
            desks.append((math.hypot(x, z), x, z))
    missing_chair = desks[7][1:]
    for _, x, z in sorted(desks, reverse=True):
        # Desk: legs, a front panel and the top slab; then its chair.
        for lx in (x - 0.27, x + 0.24):
            for lz in (z - 0.19, z + 0.16):
                room.box(lx, lx + 0.03, 0.0, 0.64, lz, lz + 0.03, P.WOOD_DARK, P.WOOD_DARK)
        room.box(x - 0.3, x + 0.3, 0.3, 0.64, z + 0.17, z + 0.2, P.WOOD_DARK, shade(P.WOOD_DARK, 0.8))
        room.box(x - 0.3, x + 0.3, 0.64, 0.72, z - 0.22, z + 0.22, shade(P.WOOD, 1.3), P.WOOD_DARK)
        if (x, z) == missing_chair:
            continue
        room.box(x - 0.2, x + 0.2, 0.0, 0.44, z - 0.5, z - 0.3, shade(P.WOOD, 1.1), P.WOOD_DARK)
        room.box(x - 0.2, x + 0.2, 0.44, 0.8, z - 0.52, z - 0.49, P.WOOD_DARK, P.WOOD_DARK)
    # Green emergency light over the front door, washing the room.
    u, v = room.project(4.4, 2.5, 3.3)
    c.glow(u, v, W * 0.06, H * 0.08, GREEN, 0.6)
    c.rect(0, 0, W, H, GREEN, 0.07)
    c.grain(rng, 3)
    return [dict(text="12月17日", x="w*0.425", y="h*0.415", size=int(H * 0.028), color=P.BONE, font=SERIF, alpha=0.85)]


def corridor(c, rng):
    """A long corridor: the room is narrow and deep, doors on one side, windows on the other."""
    W, H = c.w, c.h
    room = Room(c, 1.6, 14.0, 3.0)
    for u in range(W):
        d, wall, along = room.hit(u)
        vc = room.v_of(math.atan2(room.ht - EYE, d))
        vf = room.v_of(math.atan2(-EYE, d))
        fade = max(0.25, min(1.0, 2.5 / d))
        c.solid_column(u, 0, vc, shade(mix(P.WALL, P.NEAR_BLACK, 0.6), fade))
        c.solid_column(u, vc, vf, shade(P.WALL, fade))
        c.solid_column(u, vf, H, shade(P.FLOOR, fade))
        def span(y0, y1, col, lit=False):
            c.solid_column(u, room.v_of(math.atan2(y1 - EYE, d)), room.v_of(math.atan2(y0 - EYE, d)), col if lit else shade(col, fade))
        if wall == "right" and (along % 4.0) < 1.0:
            span(0.0, 2.1, P.WOOD)
        if wall == "left" and (along % 3.0) < 1.8:
            span(1.1, 2.4, mix(P.MOON, P.NEAR_BLACK, 1 - fade), True)
        if wall in ("front", "back") and abs(along) < 0.5:
            span(0.0, 2.2, P.NEAR_BLACK)
        if wall == "front" and abs(along) < 0.25:
            span(2.35, 2.5, P.ACCENT, True)
    c.grain(rng, 3)


PANORAMAS = {"classroom": classroom, "corridor": corridor}
