# Text on pictures: Chinese words (chalk writing, notes, labels) drawn with ffmpeg's drawtext
# and the Noto CJK fonts, over a PNG our painters made. The result depends on the installed
# ffmpeg and font versions (stable on one machine, not guaranteed across machines).
import os
import subprocess
import tempfile

SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
SERIF = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"
SERIF_BOLD = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc"


def _hex(c, alpha=1.0):
    return "0x%02X%02X%02X@%.2f" % (c[0], c[1], c[2], alpha)


def overlay(png_path, items, alpha=True):
    """items: dicts with text, x, y (pixels, or ffmpeg expressions), size, color (rgb), optional
    font, alpha, angle-free. Rewrites png_path in place."""
    if not items:
        return
    with tempfile.TemporaryDirectory() as d:
        filters = []
        for k, it in enumerate(items):
            tf = os.path.join(d, "t%d.txt" % k)
            with open(tf, "w", encoding="utf-8") as f:
                f.write(it["text"])
            font = it.get("font", SANS)
            parts = ["fontfile=%s" % font, "textfile=%s" % tf, "fontsize=%d" % it["size"],
                     "fontcolor=%s" % _hex(it.get("color", (232, 226, 214)), it.get("alpha", 1.0)),
                     "x=%s" % it["x"], "y=%s" % it["y"], "line_spacing=%d" % it.get("spacing", 8)]
            if it.get("shadow"):
                parts += ["shadowcolor=0x000000@0.6", "shadowx=2", "shadowy=2"]
            filters.append("drawtext=" + ":".join(parts))
        vf = ",".join(filters) + (",format=rgba" if alpha else ",format=rgb24")
        out = os.path.join(d, "out.png")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-fflags", "+bitexact", "-i", png_path,
                        "-vf", vf, "-frames:v", "1", "-flags", "+bitexact", "-map_metadata", "-1",
                        "-pix_fmt", "rgba" if alpha else "rgb24", out], check=True)
        os.replace(out, png_path)
