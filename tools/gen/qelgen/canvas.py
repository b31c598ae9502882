# Canvas: a small RGBA raster with span-based drawing and a deterministic PNG writer.
# Everything is standard library: blends run through bytes.translate on strided
# slices, so a span costs four C-level calls instead of a Python loop per pixel.
import math
import struct
import zlib


def hex_color(text):
    """'#RRGGBB' -> (r, g, b)."""
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def mix(c1, c2, t):
    """Linear mix of two RGB colours, t in [0, 1]."""
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def shade(c, f):
    """Scale an RGB colour by f (clamped)."""
    return tuple(max(0, min(255, int(round(v * f)))) for v in c)


class Canvas:
    def __init__(self, width, height, color=(0, 0, 0), alpha=255):
        self.w = width
        self.h = height
        # Premade row of the clear colour; rows are stored back to back, 4 bytes a pixel.
        row = bytes((color[0], color[1], color[2], alpha)) * width
        self.buf = bytearray(row * height)
        self._tables = {}

    # --- blending tables -------------------------------------------------
    def _table(self, value, a):
        """Lookup table old -> old*(1-a) + value*a for one channel; a in 0..255."""
        key = (value, a)
        t = self._tables.get(key)
        if t is None:
            t = bytes(min(255, (o * (255 - a) + value * a + 127) // 255) for o in range(256))
            self._tables[key] = t
        return t

    def _alpha_table(self, a):
        """Alpha channel over-compositing: out = a + old*(1-a)."""
        key = (-1, a)
        t = self._tables.get(key)
        if t is None:
            t = bytes(min(255, a + (o * (255 - a) + 127) // 255) for o in range(256))
            self._tables[key] = t
        return t

    def span(self, y, x0, x1, color, alpha=1.0):
        """Blend colour over pixels [x0, x1) of row y (integers, clipped)."""
        if y < 0 or y >= self.h:
            return
        x0 = max(0, x0)
        x1 = min(self.w, x1)
        if x1 <= x0:
            return
        a = int(round(max(0.0, min(1.0, alpha)) * 255))
        if a <= 0:
            return
        s = (y * self.w + x0) * 4
        e = (y * self.w + x1) * 4
        if a >= 255:
            self.buf[s:e] = bytes((color[0], color[1], color[2], 255)) * (x1 - x0)
            return
        seg = self.buf[s:e]
        for c in range(3):
            seg[c::4] = seg[c::4].translate(self._table(color[c], a))
        seg[3::4] = seg[3::4].translate(self._alpha_table(a))
        self.buf[s:e] = seg

    def fspan(self, y, fx0, fx1, color, alpha=1.0):
        """Span with fractional ends: the edge pixels get partial coverage (cheap anti-aliasing)."""
        if fx1 <= fx0:
            return
        i0 = int(math.floor(fx0))
        i1 = int(math.floor(fx1))
        if i0 == i1:
            self.span(y, i0, i0 + 1, color, alpha * (fx1 - fx0))
            return
        self.span(y, i0, i0 + 1, color, alpha * (i0 + 1 - fx0))
        self.span(y, i0 + 1, i1, color, alpha)
        if fx1 > i1:
            self.span(y, i1, i1 + 1, color, alpha * (fx1 - i1))

    # --- shapes ----------------------------------------------------------
    def rect(self, x0, y0, x1, y1, color, alpha=1.0):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            self.span(y, int(x0), int(x1), color, alpha)

    def vgrad(self, x0, y0, x1, y1, top, bottom, alpha=1.0, alpha_bottom=None):
        """Vertical gradient from top colour to bottom colour (optionally fading alpha)."""
        y0 = int(y0)
        y1 = int(y1)
        n = max(1, y1 - y0 - 1)
        ab = alpha if alpha_bottom is None else alpha_bottom
        for y in range(max(0, y0), min(self.h, y1)):
            t = (y - y0) / n
            self.span(y, int(x0), int(x1), mix(top, bottom, t), alpha + (ab - alpha) * t)

    def ellipse(self, cx, cy, rx, ry, color, alpha=1.0):
        if rx <= 0 or ry <= 0:
            return
        for y in range(max(0, int(cy - ry)), min(self.h, int(cy + ry) + 1)):
            dy = (y + 0.5 - cy) / ry
            if abs(dy) >= 1:
                # Row centre is outside; a thin sliver may still touch it: soften.
                continue
            half = rx * math.sqrt(1 - dy * dy)
            self.fspan(y, cx - half, cx + half, color, alpha)

    def circle(self, cx, cy, r, color, alpha=1.0):
        self.ellipse(cx, cy, r, r, color, alpha)

    def glow(self, cx, cy, rx, ry, color, alpha=0.5, steps=12):
        """Soft radial light: stacked ellipses, densest at the centre."""
        for i in range(steps):
            f = 1 - i / steps
            self.ellipse(cx, cy, rx * f, ry * f, color, alpha / steps * 1.6)

    def polygon(self, pts, color, alpha=1.0):
        """Even-odd scanline fill of a polygon given as [(x, y), ...]."""
        if len(pts) < 3:
            return
        ys = [p[1] for p in pts]
        n = len(pts)
        for y in range(max(0, int(min(ys))), min(self.h, int(math.ceil(max(ys))) + 1)):
            yc = y + 0.5
            xs = []
            for i in range(n):
                xa, ya = pts[i]
                xb, yb = pts[(i + 1) % n]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                self.fspan(y, xs[i], xs[i + 1], color, alpha)

    def line(self, x0, y0, x1, y1, width, color, alpha=1.0):
        """Thick line as a quad."""
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], color, alpha)

    def round_rect(self, x0, y0, x1, y1, r, color, alpha=1.0):
        r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            yc = y + 0.5
            inset = 0.0
            if yc < y0 + r:
                d = (y0 + r - yc) / r
                inset = r - r * math.sqrt(max(0.0, 1 - d * d))
            elif yc > y1 - r:
                d = (yc - (y1 - r)) / r
                inset = r - r * math.sqrt(max(0.0, 1 - d * d))
            self.fspan(y, x0 + inset, x1 - inset, color, alpha)

    def outside_ellipse(self, cx, cy, rx, ry, color, alpha):
        """Blend colour over everything outside an ellipse (vignette building block)."""
        for y in range(self.h):
            dy = (y + 0.5 - cy) / ry
            if abs(dy) >= 1:
                self.span(y, 0, self.w, color, alpha)
            else:
                half = rx * math.sqrt(1 - dy * dy)
                self.fspan(y, 0, cx - half, color, alpha)
                self.fspan(y, cx + half, self.w, color, alpha)

    def vignette(self, strength=0.6, steps=10, color=(0, 0, 0)):
        for i in range(steps):
            f = 1.25 - 0.55 * i / steps
            self.outside_ellipse(self.w / 2, self.h / 2, self.w / 2 * f, self.h / 2 * f, color, strength / steps)

    def column(self, x, y0, y1, color, alpha=1.0):
        """Vertical run of one column (used by the panorama painter)."""
        y0 = max(0, int(y0))
        y1 = min(self.h, int(y1))
        if x < 0 or x >= self.w or y1 <= y0:
            return
        for y in range(y0, y1):
            self.span(y, x, x + 1, color, alpha)

    def solid_column(self, x, y0, y1, color):
        """Opaque vertical run through a strided slice assignment (fast)."""
        y0 = max(0, int(y0))
        y1 = min(self.h, int(y1))
        if x < 0 or x >= self.w or y1 <= y0:
            return
        stride = self.w * 4
        start = (y0 * self.w + x) * 4
        count = y1 - y0
        for c, v in enumerate((color[0], color[1], color[2], 255)):
            self.buf[start + c:start + c + count * stride:stride] = bytes((v,)) * count

    def grain(self, rng, amount=6, every=1):
        """Deterministic film grain: rows get small signed offsets from a few premade patterns."""
        patterns = []
        for _ in range(8):
            offs = [rng.randint(-amount, amount) for _ in range(257)]
            patterns.append(offs)
        tables = []
        for offs in patterns:
            tables.append(bytes(max(0, min(255, o + offs[o])) for o in range(256)))
        for y in range(0, self.h, every):
            s = y * self.w * 4
            e = s + self.w * 4
            seg = self.buf[s:e]
            t = tables[rng.randrange(len(tables))]
            for c in range(3):
                seg[c::4] = seg[c::4].translate(t)
            self.buf[s:e] = seg

    # --- composition -----------------------------------------------------
    def get(self, x, y):
        i = (y * self.w + x) * 4
        return tuple(self.buf[i:i + 4])

    def crop(self, x0, y0, w, h):
        out = Canvas(w, h, (0, 0, 0), 0)
        for y in range(h):
            s = ((y0 + y) * self.w + x0) * 4
            out.buf[y * w * 4:(y + 1) * w * 4] = self.buf[s:s + w * 4]
        return out

    def paste(self, src, x0, y0):
        """Copy src's pixels (no blending) with its top-left at (x0, y0)."""
        for y in range(src.h):
            ty = y0 + y
            if ty < 0 or ty >= self.h:
                continue
            d = (ty * self.w + x0) * 4
            self.buf[d:d + src.w * 4] = src.buf[y * src.w * 4:(y + 1) * src.w * 4]

    def downsample2(self):
        """Box-filter to half size (used for anti-aliased small sprites)."""
        w, h = self.w // 2, self.h // 2
        out = Canvas(w, h, (0, 0, 0), 0)
        src = self.buf
        W = self.w * 4
        ob = out.buf
        for y in range(h):
            r0 = 2 * y * W
            r1 = r0 + W
            o = y * w * 4
            for x in range(w):
                i = r0 + 8 * x
                j = r1 + 8 * x
                a0, a1, a2, a3 = src[i + 3], src[i + 7], src[j + 3], src[j + 7]
                at = a0 + a1 + a2 + a3
                if at == 0:
                    o += 4
                    continue
                # Colour weighted by alpha so transparent pixels do not darken edges.
                for c in range(3):
                    ob[o + c] = (src[i + c] * a0 + src[i + 4 + c] * a1 + src[j + c] * a2 + src[j + 4 + c] * a3 + at // 2) // at
                ob[o + 3] = (at + 2) // 4
                o += 4
        return out

    def save_png(self, path, alpha=True):
        write_png(path, self.w, self.h, self.buf, alpha)


def _chunk(kind, data):
    c = kind + data
    return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)


def write_png(path, w, h, rgba, alpha=True):
    """PNG with only IHDR/IDAT/IEND: no time or text chunks, so the bytes depend on pixels alone."""
    stride = w * 4
    raw = bytearray()
    if alpha:
        for y in range(h):
            raw.append(0)
            raw += rgba[y * stride:(y + 1) * stride]
        color_type = 6
    else:
        for y in range(h):
            row = rgba[y * stride:(y + 1) * stride]
            rgb = bytearray(w * 3)
            rgb[0::3] = row[0::4]
            rgb[1::3] = row[1::4]
            rgb[2::3] = row[2::4]
            raw.append(0)
            raw += rgb
        color_type = 2
    ihdr = struct.pack(">IIBBBBB", w, h, 8, color_type, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)
