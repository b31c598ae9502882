#!/usr/bin/env python3
"""Makes the built-in assets (sounds, music, voices, pictures) listed in builtin-assets.txt.

Usage: gen_builtin.py [--assets DIR] [--only NAME ...]
Pictures are pure Python (byte-stable); audio is synthesised in Python and encoded with
ffmpeg (libvorbis, bit-exact); voices come from espeak-ng.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from qelgen import audio, homeart, palette, pictures, portrait, sounds  # noqa: E402
from qelgen import table  # noqa: E402
from qelgen.canvas import Canvas  # noqa: E402

TABLE = os.path.join(HERE, "builtin-assets.txt")


def read_table(path=TABLE):
    return table.read_table(path, ("name", "file", "kind", "detail", "recipe", "note"))


def make(row, root):
    out = os.path.join(root, row["file"])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    kind, recipe = row["kind"], row["recipe"]
    rng = audio.rng_for(row["name"])
    if kind == "picture":
        w, h = (int(v) for v in row["detail"].split("x"))
        c = Canvas(w, h, palette.NEAR_BLACK)
        if recipe in homeart.PICTURES:
            homeart.PICTURES[recipe](c, rng)
            c.save_png(out, alpha=True)
        else:
            pictures.PICTURES[recipe](c, rng)
            c.save_png(out, alpha=recipe in ("wink", "guide_panorama", "guide_door", "guide_wood", "wood_turn")
                       or recipe.startswith("icon_"))
    elif kind == "sound":
        audio.save(sounds.SOUNDS[recipe](rng), out)
    elif kind == "music":
        audio.save(sounds.MUSIC[recipe](rng), out, quality=2)
    elif kind == "portrait":
        portrait.write_ghost_bundle(out)
    elif kind == "voice":
        # "line=pinyin": spoken from the pinyin (see demo-media.txt for why).
        line, _, pinyin = recipe.partition("=")
        audio.speak(pinyin or line, out, voice="cmn-latn-pinyin+m3" if pinyin else "cmn", speed=170,
                    post=lambda s: audio.reverb(s, 0.25))
    elif kind == "text":
        # The recipe's lines, split at "/".
        with open(out, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in recipe.split("/")))
    else:
        raise SystemExit("unknown kind " + kind)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", default=os.path.join(HERE, "..", "..", "assets"))
    ap.add_argument("--only", nargs="*")
    a = ap.parse_args()
    for row in read_table():
        if a.only and row["name"] not in a.only:
            continue
        path = make(row, a.assets)
        print("%-24s %7d  %s" % (row["name"], os.path.getsize(path), os.path.relpath(path, a.assets)))


if __name__ == "__main__":
    main()
