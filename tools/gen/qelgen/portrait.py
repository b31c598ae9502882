# Portraits: stylised role silhouettes built from parts (body, head, hair, eyes, brows,
# mouths) packed into one atlas, with a skeleton JSON (3.8 encoding) whose animations are
# the role's expressions and their "_talk" variants. Written as one ZIP bundle holding
# SpineObj.json, SpineObj.atlas and SpineObj.png.
import hashlib
import json
import math
import zipfile

from . import palette as P
from .canvas import Canvas, mix, shade

S = 2  # parts are drawn at twice their size and box-filtered down for smooth edges

# Where each slot's attachment sits in its bone's space (y up), and its size.
# Bone "head" sits at the neck top, 350 units above the body bone.

# The skeleton's root, where the reading screen places a portrait, lies inside the torso:
# the body bone hangs 260 units below it, so a portrait at the reading scale (about 1.6)
# shows the whole head with the chest running down behind the text box.
ROOT_DROP = -260
LAYOUT = {
    "hair_back": ("head", 0, 120, 300, 360),
    "body": ("body", 0, 190, 440, 380),
    "face": ("head", 0, 110, 210, 250),
    "eyes": ("head", 0, 112, 150, 44),
    "brows": ("head", 0, 142, 150, 30),
    "mouth": ("head", 0, 48, 70, 36),
    "hair_front": ("head", 0, 202, 250, 120),
}
SLOT_ORDER = ["hair_back", "body", "face", "eyes", "brows", "mouth", "hair_front"]

# Expressions: name -> (eyes, brows, resting mouth, talking mouth).
DEFAULT_EXPRESSIONS = {
    "emoji_stand": ("eyes_open", "brows_flat", "mouth_closed", "mouth_open"),
    "emoji_smile": ("eyes_happy", "brows_flat", "mouth_smile", "mouth_smile_open"),
    "emoji_fear": ("eyes_wide", "brows_worried", "mouth_frown", "mouth_o"),
    "emoji_angry": ("eyes_narrow", "brows_angry", "mouth_frown", "mouth_open"),
    "emoji_sad": ("eyes_narrow", "brows_worried", "mouth_frown", "mouth_open"),
    "emoji_surprise": ("eyes_wide", "brows_raised", "mouth_o", "mouth_open"),
    "emoji_resolute": ("eyes_open", "brows_angry", "mouth_closed", "mouth_open"),
    "emoji_cold": ("eyes_narrow", "brows_flat", "mouth_closed", "mouth_open"),
}


def _part(w, h):
    return Canvas(w * S, h * S, (0, 0, 0), 0)


def _body(role):
    w, h = LAYOUT["body"][3], LAYOUT["body"][4]
    c = _part(w, h)
    W, H = c.w, c.h
    uni = role["uniform"]
    # Neck, then shoulders as a rounded trapezoid.
    c.rect(W * 0.43, 0, W * 0.57, H * 0.25, shade(role.get("skin", P.SKIN), 0.82))
    c.polygon([(W * 0.22, H * 0.2), (W * 0.78, H * 0.2), (W * 0.98, H * 0.5), (W, H), (0, H), (W * 0.02, H * 0.5)], uni)
    c.ellipse(W * 0.2, H * 0.42, W * 0.2, H * 0.22, uni)
    c.ellipse(W * 0.8, H * 0.42, W * 0.2, H * 0.22, uni)
    # Shirt collar and tie/ribbon.
    c.polygon([(W * 0.38, H * 0.18), (W * 0.62, H * 0.18), (W * 0.5, H * 0.52)], role.get("shirt", P.BONE))
    if role.get("tie", True):
        c.polygon([(W * 0.47, H * 0.24), (W * 0.53, H * 0.24), (W * 0.56, H * 0.6), (W * 0.5, H * 0.68), (W * 0.44, H * 0.6)], role.get("tie_color", P.ACCENT))
    # Lapels and a soft shade on one side so the figure reads in 3D.
    c.polygon([(W * 0.38, H * 0.18), (W * 0.5, H * 0.55), (W * 0.4, H * 1.0), (W * 0.28, H * 0.3)], shade(uni, 0.78))
    c.polygon([(W * 0.62, H * 0.18), (W * 0.5, H * 0.55), (W * 0.6, H * 1.0), (W * 0.72, H * 0.3)], shade(uni, 0.78))
    c.polygon([(W * 0.75, H * 0.3), (W, H * 0.55), (W, H), (W * 0.7, H)], P.NEAR_BLACK, 0.25)
    if role.get("straps"):
        for x in (0.26, 0.74):
            c.polygon([(W * (x - 0.04), H * 0.22), (W * (x + 0.04), H * 0.22), (W * (x + 0.06), H), (W * (x - 0.02), H)], P.NEAR_BLACK, 0.85)
    if role.get("flashlight"):
        c.glow(W * 0.86, H * 0.62, W * 0.2, H * 0.2, P.GOLD, 0.3)
        c.round_rect(W * 0.7, H * 0.72, W * 0.95, H * 0.84, H * 0.04, P.METAL)
        c.rect(W * 0.93, H * 0.7, W * 0.98, H * 0.86, P.GOLD)
        c.ellipse(W * 0.72, H * 0.78, W * 0.07, H * 0.08, shade(role.get("skin", P.SKIN), 0.85))
    if role.get("phone"):
        c.ellipse(W * 0.45, H * 0.8, W * 0.08, H * 0.07, shade(role.get("skin", P.SKIN), 0.9))
        c.round_rect(W * 0.46, H * 0.62, W * 0.58, H * 0.86, W * 0.015, P.NEAR_BLACK)
        c.rect(W * 0.475, H * 0.64, W * 0.565, H * 0.83, mix(P.MOON, P.PANEL, 0.3))
        c.ellipse(W * 0.58, H * 0.8, W * 0.07, H * 0.07, shade(role.get("skin", P.SKIN), 0.9))
    if role.get("pattern"):
        for k in range(14):
            c.circle(W * (0.12 + (k * 0.37) % 0.8), H * (0.5 + (k * 0.23) % 0.45), W * 0.015, role["pattern"], 0.8)
    if role.get("buttons"):
        for k in range(3):
            c.circle(W * 0.5, H * (0.62 + k * 0.12), W * 0.015, P.GOLD)
    if role.get("badge"):
        c.rect(W * 0.66, H * 0.6, W * 0.74, H * 0.65, P.GOLD)
    return c.downsample2()


def _face(role):
    w, h = LAYOUT["face"][3], LAYOUT["face"][4]
    c = _part(w, h)
    W, H = c.w, c.h
    skin = role.get("skin", P.SKIN)
    c.ellipse(W * 0.06, H * 0.52, W * 0.07, H * 0.1, shade(skin, 0.9))  # ears
    c.ellipse(W * 0.94, H * 0.52, W * 0.07, H * 0.1, shade(skin, 0.9))
    c.ellipse(W * 0.5, H * 0.45, W * 0.44, H * 0.42, skin)
    c.polygon([(W * 0.07, H * 0.5), (W * 0.93, H * 0.5), (W * 0.62, H * 0.96), (W * 0.38, H * 0.96)], skin)
    c.ellipse(W * 0.5, H * 0.93, W * 0.12, H * 0.05, skin)
    # Shade on the right cheek and a faint nose.
    c.polygon([(W * 0.78, H * 0.3), (W * 0.94, H * 0.5), (W * 0.62, H * 0.97), (W * 0.7, H * 0.6)], P.PANEL, 0.12)
    c.line(W * 0.5, H * 0.5, W * 0.47, H * 0.66, 4, shade(skin, 0.78))
    if role.get("old"):
        for k in range(3):
            c.line(W * 0.3, H * (0.2 + k * 0.04), W * 0.7, H * (0.2 + k * 0.04), 3, shade(skin, 0.8))
        c.line(W * 0.3, H * 0.72, W * 0.38, H * 0.82, 3, shade(skin, 0.8))
        c.line(W * 0.7, H * 0.72, W * 0.62, H * 0.82, 3, shade(skin, 0.8))
    if role.get("glasses"):
        for ex in (0.3, 0.7):
            for r, col in ((W * 0.15, P.NEAR_BLACK), (W * 0.13, skin)):
                c.circle(W * ex, H * 0.42, r, col, 1 if col is skin else 0.9)
        c.rect(W * 0.43, H * 0.41, W * 0.57, H * 0.43, P.NEAR_BLACK)
    return c.downsample2()


def _eyes(role, kind):
    w, h = LAYOUT["eyes"][3], LAYOUT["eyes"][4]
    c = _part(w, h)
    W, H = c.w, c.h
    iris = role.get("iris", P.NEAR_BLACK)
    for ex in (0.22, 0.78):
        cx, cy = W * ex, H * 0.5
        rx = W * 0.15
        if kind == "eyes_closed":
            c.line(cx - rx, cy + 2, cx + rx, cy + 2, 6, P.NEAR_BLACK)
        elif kind == "eyes_happy":
            c.line(cx - rx, cy + 10, cx, cy - 8, 6, P.NEAR_BLACK)
            c.line(cx, cy - 8, cx + rx, cy + 10, 6, P.NEAR_BLACK)
        else:
            ry = {"eyes_open": H * 0.34, "eyes_wide": H * 0.46, "eyes_narrow": H * 0.18}[kind]
            c.ellipse(cx, cy, rx, ry, P.BONE)
            ir = {"eyes_open": H * 0.3, "eyes_wide": H * 0.22, "eyes_narrow": H * 0.17}[kind]
            c.circle(cx, cy, ir, iris)
            c.circle(cx - ir * 0.35, cy - ir * 0.35, ir * 0.28, P.BONE, 0.9)
            # Upper lid line.
            c.rect(cx - rx, cy - ry - 2, cx + rx, cy - ry + 4, P.NEAR_BLACK)
    return c.downsample2()


def _brows(role, kind):
    w, h = LAYOUT["brows"][3], LAYOUT["brows"][4]
    c = _part(w, h)
    W, H = c.w, c.h
    col = shade(role["hair"], 0.8)
    # (outer y, inner y) of the left brow as fractions; the right mirrors it.
    yo, yi = {"brows_flat": (0.5, 0.5), "brows_worried": (0.7, 0.25), "brows_angry": (0.3, 0.75), "brows_raised": (0.25, 0.25)}[kind]
    c.line(W * 0.08, H * yo, W * 0.36, H * yi, 7, col)
    c.line(W * 0.92, H * yo, W * 0.64, H * yi, 7, col)
    return c.downsample2()


def _mouth(role, kind):
    w, h = LAYOUT["mouth"][3], LAYOUT["mouth"][4]
    c = _part(w, h)
    W, H = c.w, c.h
    lip = mix(P.ACCENT, role.get("skin", P.SKIN), 0.45)
    dark = mix(P.NEAR_BLACK, P.ACCENT, 0.3)
    if kind == "mouth_closed":
        c.line(W * 0.28, H * 0.5, W * 0.72, H * 0.5, 5, lip)
    elif kind == "mouth_open":
        c.ellipse(W * 0.5, H * 0.5, W * 0.2, H * 0.3, dark)
        c.ellipse(W * 0.5, H * 0.68, W * 0.12, H * 0.1, lip)
    elif kind == "mouth_smile":
        c.polygon([(W * 0.2, H * 0.35), (W * 0.5, H * 0.62), (W * 0.8, H * 0.35), (W * 0.5, H * 0.5)], lip)
    elif kind == "mouth_smile_open":
        c.polygon([(W * 0.2, H * 0.3), (W * 0.8, H * 0.3), (W * 0.5, H * 0.85)], dark)
        c.rect(W * 0.3, H * 0.3, W * 0.7, H * 0.4, P.BONE)
    elif kind == "mouth_frown":
        c.polygon([(W * 0.25, H * 0.65), (W * 0.5, H * 0.4), (W * 0.75, H * 0.65), (W * 0.5, H * 0.52)], lip)
    elif kind == "mouth_o":
        c.ellipse(W * 0.5, H * 0.5, W * 0.11, H * 0.34, dark)
    return c.downsample2()


def _hair_back(role):
    w, h = LAYOUT["hair_back"][3], LAYOUT["hair_back"][4]
    c = _part(w, h)
    W, H = c.w, c.h
    col = shade(role["hair"], 0.8)
    style = role["style"]
    c.ellipse(W * 0.5, H * 0.38, W * 0.45, H * 0.36, col)
    if style in ("long", "ghost"):
        c.rect(W * 0.05, H * 0.38, W * 0.95, H * 0.98, col)
        for k in range(7):
            c.ellipse(W * (0.1 + k * 0.13), H * 0.97, W * 0.08, H * 0.04, col)
    elif style == "bob":
        c.rect(W * 0.05, H * 0.38, W * 0.95, H * 0.66, col)
        c.ellipse(W * 0.5, H * 0.66, W * 0.45, H * 0.05, col)
        if role.get("snow"):
            for k in range(10):
                c.circle(W * (0.08 + k * 0.095), H * (0.66 + 0.02 * (k % 2)), W * 0.012, P.BONE, 0.9)
    elif style == "ponytail":
        c.ellipse(W * 0.88, H * 0.55, W * 0.1, H * 0.3, col)
    elif style == "bun":
        c.circle(W * 0.5, H * 0.08, W * 0.16, col)
    elif style == "cap":
        c.ellipse(W * 0.5, H * 0.42, W * 0.42, H * 0.3, mix(col, P.BONE, 0.35))  # grey hair at the sides
    return c.downsample2()


def _hair_front(role):
    w, h = LAYOUT["hair_front"][3], LAYOUT["hair_front"][4]
    c = _part(w, h)
    W, H = c.w, c.h
    col = role["hair"]
    style = role["style"]
    c.ellipse(W * 0.5, H * 0.45, W * 0.46, H * 0.45, col)
    if style == "neat":
        c.polygon([(W * 0.04, H * 0.5), (W * 0.4, H * 0.15), (W * 0.96, H * 0.5), (W * 0.96, H * 0.8), (W * 0.5, H * 0.55), (W * 0.04, H * 0.85)], col)
    elif style == "cap":
        # A night watchman's peaked cap with a gold badge, grey temples below it.
        cap = role.get("cap", (26, 30, 48))
        c.buf[:] = bytes((0, 0, 0, 0)) * (W * H)
        c.ellipse(W * 0.5, H * 0.5, W * 0.47, H * 0.42, cap)
        c.rect(W * 0.03, H * 0.5, W * 0.97, H * 0.78, cap)
        c.polygon([(W * 0.0, H * 0.78), (W * 1.0, H * 0.78), (W * 0.84, H * 0.98), (W * 0.16, H * 0.98)], shade(cap, 0.6))
        c.rect(W * 0.03, H * 0.66, W * 0.97, H * 0.72, P.GOLD, 0.8)
        c.circle(W * 0.5, H * 0.5, W * 0.06, P.GOLD)
        return c.downsample2()
    elif style == "bun":
        c.polygon([(W * 0.04, H * 0.6), (W * 0.3, H * 0.2), (W * 0.7, H * 0.2), (W * 0.96, H * 0.6), (W * 0.96, H * 0.75), (W * 0.55, H * 0.45), (W * 0.04, H * 0.75)], col)
    elif style == "ghost":
        # Hair hanging over one eye: the silhouette stays readable, the face does not.
        c.polygon([(W * 0.04, H * 0.4), (W * 0.6, H * 0.3), (W * 0.58, H * 1.0), (W * 0.3, H * 0.96), (W * 0.06, H * 1.0)], col)
    else:
        n = 6 if style == "short" else 8
        for k in range(n):
            x0 = W * (0.06 + k * 0.88 / n)
            x1 = x0 + W * 0.88 / n
            tip = H * (0.78 + 0.16 * ((k * 7) % 3) / 2)
            c.polygon([(x0, H * 0.4), (x1, H * 0.4), ((x0 + x1) / 2 + W * 0.02, tip)], col)
    if role.get("snow"):
        for k in range(12):
            c.circle(W * (0.1 + (k * 0.41) % 0.8), H * (0.55 + (k * 0.29) % 0.4), W * 0.012, P.BONE, 0.9)
    # A thin highlight band.
    c.ellipse(W * 0.36, H * 0.3, W * 0.16, H * 0.05, mix(col, P.BONE, 0.35), 0.5)
    return c.downsample2()


def _parts(role):
    parts = {
        "body": _body(role),
        "face": _face(role),
        "hair_back": _hair_back(role),
        "hair_front": _hair_front(role),
    }
    for k in ("eyes_open", "eyes_closed", "eyes_wide", "eyes_happy", "eyes_narrow"):
        parts[k] = _eyes(role, k)
    for k in ("brows_flat", "brows_worried", "brows_angry", "brows_raised"):
        parts[k] = _brows(role, k)
    for k in ("mouth_closed", "mouth_open", "mouth_smile", "mouth_smile_open", "mouth_frown", "mouth_o"):
        parts[k] = _mouth(role, k)
    return parts


def _slot_of(region):
    if region.startswith("eyes_"):
        return "eyes"
    if region.startswith("brows_"):
        return "brows"
    if region.startswith("mouth_"):
        return "mouth"
    return region


def pack(parts, page_w=512):
    """Shelf packer: tallest first, 2-pixel gaps. Returns (page canvas, {name: (x, y, w, h)})."""
    order = sorted(parts, key=lambda n: (-parts[n].h, n))
    x = y = 2
    shelf = 0
    places = {}
    for n in order:
        p = parts[n]
        if x + p.w + 2 > page_w:
            x = 2
            y += shelf + 2
            shelf = 0
        places[n] = (x, y, p.w, p.h)
        x += p.w + 2
        shelf = max(shelf, p.h)
    height = 1
    while height < y + shelf + 2:
        height *= 2
    page = Canvas(page_w, height, (0, 0, 0), 0)
    for n, (px, py, _, _) in places.items():
        page.paste(parts[n], px, py)
    return page, places


def atlas_text(page_name, page, places):
    lines = [page_name, "size: %d, %d" % (page.w, page.h), "format: RGBA8888", "filter: Linear, Linear", "repeat: none", "pma: false"]
    for n in sorted(places):
        x, y, w, h = places[n]
        lines += [n, "bounds: %d, %d, %d, %d" % (x, y, w, h), "offsets: 0, 0, %d, %d" % (w, h), "rotate: false"]
    return "\n".join(lines) + "\n"


def skeleton_json(regions, expressions):
    skins = {}
    for region in sorted(regions):
        slot = _slot_of(region)
        bone, x, y, w, h = LAYOUT[slot]
        skins.setdefault(slot, {})[region] = {"x": x, "y": y, "width": w, "height": h}
    setup = {"hair_back": "hair_back", "body": "body", "face": "face", "hair_front": "hair_front"}
    first = next(iter(expressions.values()))
    setup.update({"eyes": first[0], "brows": first[1], "mouth": first[2]})
    slots = [{"name": s, "bone": LAYOUT[s][0], "attachment": setup[s]} for s in SLOT_ORDER]
    anims = {}
    period = 2.0  # every expression loops in about 2 s
    for name, (eyes, brows, mouth, talk) in expressions.items():
        for talking in (False, True):
            mouth_keys = [{"time": 0, "name": mouth}]
            if talking:
                t, k = 0.0, 0
                while t < period - 0.01:
                    mouth_keys.append({"time": round(t, 3), "name": talk if k % 2 == 0 else mouth})
                    t += 0.16 if k % 2 == 0 else 0.12
                    k += 1
                mouth_keys = mouth_keys[1:]
            anims[name + ("_talk" if talking else "")] = {
                "slots": {
                    "eyes": {"attachment": [{"time": 0, "name": eyes}, {"time": 1.55, "name": "eyes_closed"}, {"time": 1.67, "name": eyes}]},
                    "brows": {"attachment": [{"time": 0, "name": brows}]},
                    "mouth": {"attachment": mouth_keys},
                },
                "bones": {
                    # Breathing and a small head sway; the last key repeats the first so loops are seamless.
                    "body": {"scale": [{"time": 0, "x": 1, "y": 1, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1},
                                       {"time": period / 2, "x": 1.0, "y": 1.015, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1},
                                       {"time": period, "x": 1, "y": 1}]},
                    "head": {"rotate": [{"time": 0, "angle": 0, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1},
                                        {"time": period / 4, "angle": 1.5 if not talking else 2.5, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1},
                                        {"time": period * 3 / 4, "angle": -1.2 if not talking else -2.0, "curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1},
                                        {"time": period, "angle": 0}],
                             "translate": [{"time": 0, "x": 0, "y": 0}, {"time": period / 2, "x": 0, "y": 3}, {"time": period, "x": 0, "y": 0}]},
                },
            }
    doc = {
        "skeleton": {"hash": "", "spine": "3.8.99", "x": -220, "y": ROOT_DROP, "width": 440, "height": 680, "fps": 30, "images": "./"},
        "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": ROOT_DROP}, {"name": "head", "parent": "body", "y": 350}],
        "slots": slots,
        "skins": [{"name": "default", "attachments": skins}],
        "events": {},
        "animations": anims,
    }
    text = json.dumps(doc, ensure_ascii=False, sort_keys=False, indent=1)
    doc["skeleton"]["hash"] = hashlib.md5(text.encode()).hexdigest()[:16]
    return json.dumps(doc, ensure_ascii=False, sort_keys=False, indent=1) + "\n"


def _zip_add(z, name, data):
    info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    info.create_system = 3
    z.writestr(info, data, compresslevel=9)


def write_bundle(path, role, expressions=None, preview=None):
    """Writes the ZIP bundle; returns the region names. `preview` optionally gets a flat PNG."""
    import io
    expressions = expressions or {k: DEFAULT_EXPRESSIONS[k] for k in ("emoji_stand", "emoji_smile", "emoji_fear")}
    parts = _parts(role)
    page, places = pack(parts)
    png = io.BytesIO()
    from .canvas import write_png
    tmp = path + ".tmp.png"
    write_png(tmp, page.w, page.h, page.buf, True)
    with open(tmp, "rb") as f:
        png_bytes = f.read()
    import os
    os.remove(tmp)
    with zipfile.ZipFile(path, "w") as z:
        _zip_add(z, "SpineObj.json", skeleton_json(places.keys(), expressions).encode())
        _zip_add(z, "SpineObj.atlas", atlas_text("SpineObj.png", page, places).encode())
        _zip_add(z, "SpineObj.png", png_bytes)
    if preview:
        _preview(parts, expressions, preview)
    return sorted(places)


def _preview(parts, expressions, path):
    """A flat composite of the setup pose of each expression, side by side (for eyeballing only)."""
    n = len(expressions)
    out = Canvas(460 * n, 700, P.NEAR_BLACK)
    for i, (name, (eyes, brows, mouth, _)) in enumerate(expressions.items()):
        ox, oy = 460 * i + 230, 690
        for slot in SLOT_ORDER:
            region = {"eyes": eyes, "brows": brows, "mouth": mouth}.get(slot, slot)
            bone, x, y, w, h = LAYOUT[slot]
            by = 350 if bone == "head" else 0
            p = parts[region]
            _blend(out, p, int(ox + x - p.w / 2), int(oy - (by + y) - p.h / 2))
    out.save_png(path, alpha=False)


def _blend(dst, src, x0, y0):
    for y in range(src.h):
        for x in range(src.w):
            r, g, b, a = src.get(x, y)
            if a:
                dst.span(y0 + y, x0 + x, x0 + x + 1, (r, g, b), a / 255)


def _blend_fast(dst, src, x0, y0):
    """Alpha-composites src onto dst at (x0, y0); opaque runs are copied, edges blended."""
    for y in range(src.h):
        ty = y0 + y
        if ty < 0 or ty >= dst.h:
            continue
        row = src.buf[y * src.w * 4:(y + 1) * src.w * 4]
        x = 0
        while x < src.w:
            a = row[x * 4 + 3]
            if a == 0:
                x += 1
                continue
            if a == 255:
                e = x
                while e < src.w and row[e * 4 + 3] == 255:
                    e += 1
                tx0, tx1 = max(0, x0 + x), min(dst.w, x0 + e)
                if tx1 > tx0:
                    d = (ty * dst.w + tx0) * 4
                    s0 = (tx0 - x0) * 4
                    dst.buf[d:d + (tx1 - tx0) * 4] = row[s0:s0 + (tx1 - tx0) * 4]
                x = e
                continue
            tx = x0 + x
            if 0 <= tx < dst.w:
                dst.span(ty, tx, tx + 1, (row[x * 4], row[x * 4 + 1], row[x * 4 + 2]), a / 255)
            x += 1


def compose(role, canvas, ox, oy, expression="emoji_stand", parts=None):
    """Draws the setup pose of an expression with the skeleton root at canvas pixel (ox, oy)."""
    parts = parts or _parts(role)
    eyes, brows, mouth, _ = DEFAULT_EXPRESSIONS.get(expression, DEFAULT_EXPRESSIONS["emoji_stand"])
    for slot in SLOT_ORDER:
        region = {"eyes": eyes, "brows": brows, "mouth": mouth}.get(slot, slot)
        bone, x, y, w, h = LAYOUT[slot]
        by = 350 if bone == "head" else 0
        p = parts[region]
        _blend_fast(canvas, p, int(ox + x - p.w / 2), int(oy - (by + y) - p.h / 2))
    return parts


def resize_box(src, w, h):
    """Area-average resize to w x h (any ratio), alpha-weighted."""
    out = Canvas(w, h, (0, 0, 0), 0)
    sx, sy = src.w / w, src.h / h
    for y in range(h):
        ya, yb = int(y * sy), max(int(y * sy) + 1, int((y + 1) * sy))
        for x in range(w):
            xa, xb = int(x * sx), max(int(x * sx) + 1, int((x + 1) * sx))
            acc = [0, 0, 0, 0]
            n = 0
            for yy in range(ya, yb):
                i = (yy * src.w + xa) * 4
                for xx in range(xa, xb):
                    a = src.buf[i + 3]
                    acc[0] += src.buf[i] * a
                    acc[1] += src.buf[i + 1] * a
                    acc[2] += src.buf[i + 2] * a
                    acc[3] += a
                    n += 1
                    i += 4
            o = (y * w + x) * 4
            if acc[3]:
                out.buf[o] = acc[0] // acc[3]
                out.buf[o + 1] = acc[1] // acc[3]
                out.buf[o + 2] = acc[2] // acc[3]
            out.buf[o + 3] = acc[3] // n
    return out


def avatar(role, size):
    """Square bust on a dark disc-lit ground; 256 shows head and shoulders, 96 is tighter."""
    span = 512 if size >= 200 else 384
    c = Canvas(span, span, P.PANEL)
    c.glow(span / 2, span * 0.4, span * 0.6, span * 0.6, role.get("avatar_bg", P.SECONDARY), 0.35)
    compose(role, c, span / 2, 650 if span == 512 else 620)
    c.vignette(0.5)
    return resize_box(c, size, size)


def full_figure(role):
    """800 x 1600 standing figure: legs and shoes drawn here, upper body from the parts."""
    W, H = 800, 1600
    c = Canvas(W, H, P.NEAR_BLACK)
    c.vgrad(0, 0, W, H, P.PANEL, P.NEAR_BLACK)
    c.glow(W / 2, H * 0.45, W * 0.6, H * 0.5, role.get("avatar_bg", P.SECONDARY), 0.18)
    c.ellipse(W / 2, H * 0.95, W * 0.3, H * 0.02, (0, 0, 0), 0.6)
    hip = 860
    legs = role.get("legs", shade(role["uniform"], 0.7))
    if role.get("skirt"):
        c.polygon([(W / 2 - 170, hip - 40), (W / 2 + 170, hip - 40), (W / 2 + 215, hip + 330), (W / 2 - 215, hip + 330)], legs)
        for x in (W / 2 - 80, W / 2 + 40):
            c.rect(x, hip + 330, x + 44, H * 0.93, role.get("skin", P.SKIN))
            c.rect(x, H * 0.8, x + 44, H * 0.93, P.NEAR_BLACK, 0.85)  # dark stockings
    else:
        c.polygon([(W / 2 - 150, hip - 40), (W / 2 + 150, hip - 40), (W / 2 + 120, H * 0.93), (W / 2 + 16, H * 0.93), (W / 2, hip + 140), (W / 2 - 16, H * 0.93), (W / 2 - 120, H * 0.93)], legs)
        c.polygon([(W / 2 + 40, hip), (W / 2 + 150, hip - 40), (W / 2 + 120, H * 0.93), (W / 2 + 70, H * 0.93)], P.NEAR_BLACK, 0.25)
    for x in (W / 2 - 140, W / 2 + 0):
        c.round_rect(x, H * 0.925, x + 150, H * 0.955, 14, (20, 20, 24))
    # Arms hang beside the body.
    for x in (W / 2 - 235, W / 2 + 175):
        c.round_rect(x, hip - 330, x + 60, hip + 60, 30, shade(role["uniform"], 0.85))
        c.ellipse(x + 30, hip + 80, 30, 38, role.get("skin", P.SKIN))
    compose(role, c, W / 2, hip + 10)
    return c


# --- the ghost of the door walk and the escape run ---------------------------------
GHOST_LAYOUT = {
    "hair_back": ("head", 0, 60, 320, 620),
    "body": ("body", 0, 420, 520, 860),
    "face": ("head", 0, 110, 200, 240),
    "eyes": ("head", 0, 112, 150, 44),
    "hair_front": ("head", 0, 90, 300, 420),
}
GHOST_SLOTS = ["hair_back", "body", "face", "eyes", "hair_front"]


def _ghost_parts():
    dress = mix(P.BONE, P.SECONDARY, 0.35)
    hair = (10, 10, 14)
    skin = mix(P.BONE, (160, 180, 196), 0.4)
    parts = {}
    w, h = GHOST_LAYOUT["body"][3:]
    c = _part(w, h)
    W, H = c.w, c.h
    c.polygon([(W * 0.3, 0), (W * 0.7, 0), (W * 0.98, H), (W * 0.02, H)], dress)
    for k in range(9):  # ragged hem
        c.polygon([(W * (0.02 + k * 0.107), H * 0.97), (W * (0.09 + k * 0.107), H), (W * (0.13 + k * 0.107), H * 0.96)], P.NEAR_BLACK, 0.8)
    for x0, x1 in ((0.12, 0.3), (0.7, 0.88)):  # arms hanging too long
        c.polygon([(W * (x0 + 0.1), H * 0.02), (W * (x1 + 0.02), H * 0.04), (W * x1, H * 0.72), (W * x0, H * 0.72)], shade(dress, 0.85))
        c.ellipse(W * (x0 + x1) / 2, H * 0.75, W * 0.05, H * 0.04, skin)
    c.polygon([(W * 0.75, H * 0.1), (W * 0.98, H), (W * 0.6, H)], P.NEAR_BLACK, 0.25)
    c.polygon([(W * 0.45, H * 0.45), (W * 0.55, H * 0.42), (W * 0.6, H * 0.7), (W * 0.48, H * 0.75)], mix(P.ACCENT, P.NEAR_BLACK, 0.3), 0.7)
    parts["body"] = c.downsample2()
    w, h = GHOST_LAYOUT["face"][3:]
    c = _part(w, h)
    c.ellipse(c.w * 0.5, c.h * 0.48, c.w * 0.44, c.h * 0.46, skin)
    c.polygon([(c.w * 0.2, c.h * 0.7), (c.w * 0.3, c.h * 0.92), (c.w * 0.35, c.h * 0.7)], P.PANEL, 0.3)
    parts["face"] = c.downsample2()
    w, h = GHOST_LAYOUT["eyes"][3:]
    for name, col in (("eyes_hidden", None), ("eyes_red", P.ACCENT)):
        c = _part(w, h)
        if col:
            for ex in (0.22, 0.78):
                c.ellipse(c.w * ex, c.h * 0.5, c.w * 0.14, c.h * 0.36, P.NEAR_BLACK)
                c.circle(c.w * ex, c.h * 0.5, c.h * 0.2, col)
                c.circle(c.w * ex, c.h * 0.5, c.h * 0.07, P.BONE)
        else:
            c.rect(0, 0, 2, 2, P.NEAR_BLACK, 0.01)  # an almost empty region keeps the slot valid
        parts[name] = c.downsample2()
    w, h = GHOST_LAYOUT["hair_back"][3:]
    c = _part(w, h)
    c.ellipse(c.w * 0.5, c.h * 0.2, c.w * 0.48, c.h * 0.2, hair)
    c.polygon([(c.w * 0.02, c.h * 0.2), (c.w * 0.98, c.h * 0.2), (c.w * 0.9, c.h), (c.w * 0.1, c.h)], hair)
    parts["hair_back"] = c.downsample2()
    w, h = GHOST_LAYOUT["hair_front"][3:]
    for name, gap in (("hair_veil", 0.0), ("hair_parted", 0.2)):
        c = _part(w, h)
        W, H = c.w, c.h
        c.ellipse(W * 0.5, H * 0.22, W * 0.46, H * 0.2, hair)
        for k in range(10):
            x = W * (0.06 + k * 0.088)
            if gap and abs(x + W * 0.044 - W * 0.5) < W * gap:
                continue  # hair drawn aside: the face shows
            c.polygon([(x, H * 0.2), (x + W * 0.1, H * 0.2), (x + W * 0.07, H * (0.95 + 0.05 * (k % 2))), (x + W * 0.02, H * (0.9 + 0.08 * (k % 3) / 2))], hair)
        parts[name] = c.downsample2()
    return parts


def ghost_skeleton(regions):
    skins = {}
    for region in sorted(regions):
        slot = "eyes" if region.startswith("eyes_") else ("hair_front" if region.startswith("hair_") and region != "hair_back" else region)
        bone, x, y, w, h = GHOST_LAYOUT[slot]
        skins.setdefault(slot, {})[region] = {"x": x, "y": y, "width": w, "height": h}
    setup = {"hair_back": "hair_back", "body": "body", "face": "face", "eyes": "eyes_hidden", "hair_front": "hair_veil"}
    slots = [{"name": s, "bone": GHOST_LAYOUT[s][0], "attachment": setup[s]} for s in GHOST_SLOTS]
    ease = {"curve": 0.25, "c2": 0, "c3": 0.75, "c4": 1}

    def keys(field, pts):
        out = []
        for i, (t, v) in enumerate(pts):
            k = {"time": t}
            k.update(v if isinstance(v, dict) else {field: v})
            if i + 1 < len(pts):
                k.update(ease)
            out.append(k)
        return out

    anims = {
        # Facing away, swaying a little: the hair hides the face.
        "idle1": {"bones": {"body": {"rotate": keys("angle", [(0, 0), (1.0, 1.5), (2.0, 0), (3.0, -1.5), (4.0, 0)])},
                            "head": {"rotate": keys("angle", [(0, 0), (2.0, -3), (4.0, 0)])}},
                  "slots": {"eyes": {"attachment": [{"time": 0, "name": "eyes_hidden"}]},
                            "hair_front": {"attachment": [{"time": 0, "name": "hair_veil"}]}}},
        # Face shown: the hair parts, red eyes, a twitch of the head.
        "idle2": {"bones": {"head": {"rotate": keys("angle", [(0, 0), (0.1, 6), (0.2, 0), (1.0, 0)])},
                            "body": {"translate": keys("", [(0, {"x": 0, "y": 0}), (0.5, {"x": 0, "y": 6}), (1.0, {"x": 0, "y": 0})])}},
                  "slots": {"eyes": {"attachment": [{"time": 0, "name": "eyes_red"}]},
                            "hair_front": {"attachment": [{"time": 0, "name": "hair_parted"}]}}},
        # Walking forward: a heavy bob and sway, one step each half second.
        "zoulu1": {"bones": {"body": {"rotate": keys("angle", [(0, -4), (0.5, 4), (1.0, -4)]),
                                      "translate": keys("", [(0, {"x": -10, "y": 0}), (0.25, {"x": 0, "y": 18}), (0.5, {"x": 10, "y": 0}),
                                                             (0.75, {"x": 0, "y": 18}), (1.0, {"x": -10, "y": 0})])},
                             "head": {"rotate": keys("angle", [(0, 3), (0.5, -3), (1.0, 3)])}},
                   "slots": {"eyes": {"attachment": [{"time": 0, "name": "eyes_hidden"}]},
                             "hair_front": {"attachment": [{"time": 0, "name": "hair_veil"}]}}},
    }
    doc = {
        "skeleton": {"hash": "", "spine": "3.8.99", "x": -260, "y": 0, "width": 520, "height": 1300, "fps": 30, "images": "./"},
        "bones": [{"name": "root"}, {"name": "body", "parent": "root"}, {"name": "head", "parent": "body", "y": 860}],
        "slots": slots,
        "skins": [{"name": "default", "attachments": skins}],
        "events": {},
        "animations": anims,
    }
    text = json.dumps(doc, indent=1)
    doc["skeleton"]["hash"] = hashlib.md5(text.encode()).hexdigest()[:16]
    return json.dumps(doc, indent=1) + "\n"


def write_ghost_bundle(path):
    import io
    import os
    from .canvas import write_png
    parts = _ghost_parts()
    page, places = pack(parts, page_w=1024)
    tmp = path + ".tmp.png"
    write_png(tmp, page.w, page.h, page.buf, True)
    with open(tmp, "rb") as f:
        png_bytes = f.read()
    os.remove(tmp)
    with zipfile.ZipFile(path, "w") as z:
        _zip_add(z, "SpineObj.json", ghost_skeleton(places.keys()).encode())
        _zip_add(z, "SpineObj.atlas", atlas_text("SpineObj.png", page, places).encode())
        _zip_add(z, "SpineObj.png", png_bytes)
    return sorted(places)
