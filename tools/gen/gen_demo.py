#!/usr/bin/env python3
"""Makes the demo story's media listed in demo-media.txt into content/demo/media/.

Usage: gen_demo.py [--out DIR] [--only FILE ...]
Recipes: scene:<kind> (background), pano:<kind> (equirectangular), pic:<picture>, prop:<prop>,
icon:<prop> (toolbar tile), role:<key>:<expr,...> (portrait bundle), avatar/savatar/full:<key>,
cover:<chapter>, title:<text>, music:<loop>, sound:<sound>, voice:<speaker>:<text> (espeak-ng
Mandarin), video:chalk|rain (short H.264 MP4).
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from qelgen import audio, palette, panorama, pictures, portrait, props, roles, scenes, sounds, text  # noqa: E402
from qelgen import table  # noqa: E402
from qelgen.canvas import Canvas  # noqa: E402

TABLE = os.path.join(HERE, "demo-media.txt")


def read_table(path=TABLE):
    return table.read_table(path, ("file", "kind", "detail", "recipe", "note"))


def size_of(detail):
    w, h = detail.split("x")
    return int(w), int(h)


VOICES = {
    # speaker: (espeak voice, speed, pitch, effect)
    "zhou": ("cmn-latn-pinyin+grandpa", 160, 28, lambda s: audio.reverb(audio.lowpass(s, 3000), 0.15, room=0.6)),
    "chen": ("cmn-latn-pinyin+f2", 175, 55, lambda s: audio.highpass(audio.lowpass(s, 3200), 350)),  # on the phone
    "su": ("cmn-latn-pinyin+f4", 160, 72, lambda s: audio.reverb(s, 0.45, room=1.0)),
}


def _ffmpeg(args):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-fflags", "+bitexact"] + args, check=True)


def _x264(out, extra_inputs, vf, frames, fps, seconds, wav):
    # Length comes from -t alone: capping frames makes ffmpeg cut the buffered audio short.
    _ffmpeg(extra_inputs + ["-i", wav, "-vf", vf, "-t", str(seconds), "-r", str(fps),
                            "-c:v", "libx264", "-preset", "medium", "-crf", "32", "-pix_fmt", "yuv420p", "-threads", "1",
                            "-x264-params", "threads=1:lookahead-threads=1:sliced-threads=0",
                            "-c:a", "aac", "-b:a", "64k", "-ac", "1", "-ar", "44100",
                            "-map_metadata", "-1", "-flags", "+bitexact", "-movflags", "+faststart", out])


def video(out, kind, detail, rng):
    """Short H.264 + AAC clips: chalk writing on the board, or rain running down a window."""
    w, h = size_of(detail)
    fps, seconds = 24, 5
    frames = fps * seconds
    with tempfile.TemporaryDirectory() as d:
        wav = os.path.join(d, "a.wav")
        if kind == "chalk":
            c = Canvas(w, h, palette.NEAR_BLACK)
            scenes.blackboard_close(c, rng)
            bgp = os.path.join(d, "bg.png")
            c.save_png(bgp, alpha=False)
            snd = audio.silence(seconds)
            for k in range(4):
                audio.mix_into(snd, sounds.chalk(rng), 0.6 + k * 0.9, 0.8)
            audio.write_wav_rate(wav, audio.upsample2(audio.normalize(snd, 0.7)), 2 * audio.SR)
            txt = []
            for k, ch in enumerate("欢迎回来"):
                tf = os.path.join(d, "c%d.txt" % k)
                with open(tf, "w", encoding="utf-8") as f:
                    f.write(ch)
                t0 = 0.6 + k * 0.9
                txt.append("drawtext=fontfile=%s:textfile=%s:fontsize=%d:fontcolor=0xE8E2D6:x=%d:y=%d:"
                           "alpha='min(1,max(0,(t-%.2f)/0.7))'" % (text.SERIF, tf, int(h * 0.16), int(w * (0.26 + k * 0.12)), int(h * 0.36), t0))
            # The chalk stick: a small bone-white bar that follows the writing.
            vf = ",".join(txt) + ",drawbox=x='%d+(t-0.6)/0.9*%d':y=%d+10*sin(t*9):w=%d:h=%d:color=0xE8E2D6@0.95:t=fill" % (
                int(w * 0.3), int(w * 0.12), int(h * 0.56), int(w * 0.012), int(h * 0.05))
            vf += ",fade=t=in:st=0:d=0.4,fade=t=out:st=%.1f:d=0.4,format=yuv420p" % (seconds - 0.4)
            _x264(out, ["-loop", "1", "-framerate", str(fps), "-t", str(seconds), "-i", bgp], vf, frames, fps, seconds, wav)
        else:
            # Rain: one painted window under a layer of streaks scrolling down and wrapping.
            c = Canvas(w, h, palette.NEAR_BLACK)
            scenes.rain_window(c, rng)
            bgp = os.path.join(d, "bg.png")
            c.save_png(bgp, alpha=False)
            snd = sounds.rain(rng, seconds)
            audio.write_wav_rate(wav, audio.upsample2(audio.normalize(snd, 0.7), wrap=True), 2 * audio.SR)
            streak = Canvas(w, h, (0, 0, 0), 0)
            for _ in range(900):
                x, y = rng.uniform(0, w), rng.uniform(0, h)
                streak.line(x, y, x - 4, y + 40, 2, palette.MOON, 0.35)
            sp = os.path.join(d, "rain.png")
            streak.save_png(sp, alpha=True)
            # 0.025 of the height per frame over 120 frames is exactly three wraps: the clip loops.
            vf = "[1:v]scroll=vertical=0.025[r];[0:v][r]overlay=0:0:shortest=1,format=yuv420p"
            _ffmpeg(["-loop", "1", "-framerate", str(fps), "-t", str(seconds), "-i", bgp,
                     "-loop", "1", "-framerate", str(fps), "-t", str(seconds), "-i", sp, "-i", wav,
                     "-filter_complex", vf, "-t", str(seconds), "-r", str(fps),
                     "-c:v", "libx264", "-preset", "medium", "-crf", "32", "-pix_fmt", "yuv420p", "-threads", "1",
                     "-x264-params", "threads=1:lookahead-threads=1:sliced-threads=0",
                     "-map", "2:a", "-c:a", "aac", "-b:a", "64k", "-ac", "1", "-ar", "44100",
                     "-map_metadata", "-1", "-flags", "+bitexact", "-movflags", "+faststart", out])


def picture(out, painter, w, h, rng, alpha):
    c = Canvas(w, h, palette.NEAR_BLACK)
    items = painter(c, rng)
    c.save_png(out, alpha=alpha)
    if items:
        text.overlay(out, items, alpha=alpha)


def make(row, root):
    out = os.path.join(root, row["file"])
    os.makedirs(os.path.dirname(out) or root, exist_ok=True)
    kind, detail = row["kind"], row["detail"]
    tag, _, arg = row["recipe"].partition(":")
    rng = audio.rng_for(row["file"])
    if tag == "scene":
        w, h = size_of(detail)
        picture(out, scenes.PAINTERS[arg], w, h, rng, False)
    elif tag == "pano":
        w, h = size_of(detail)
        picture(out, panorama.PANORAMAS[arg], w, h, rng, False)
    elif tag == "pic":
        w, h = size_of(detail)
        picture(out, pictures.PICTURES[arg], w, h, rng, True)
    elif tag == "prop":
        w, h = size_of(detail)
        picture(out, props.PROPS[arg], w, h, rng, True)
    elif tag == "icon":
        # Icons: the prop drawn on a small dark tile, so it reads on any toolbar.
        w, h = size_of(detail)
        big = Canvas(w * 2, h * 2, palette.NEAR_BLACK)
        tile = Canvas(w * 2, h * 2, (0, 0, 0), 0)
        tile.round_rect(4, 4, w * 2 - 4, h * 2 - 4, w * 0.25, palette.PANEL)
        tile.round_rect(4, 4, w * 2 - 4, h * 2 - 4, w * 0.25, palette.GOLD, 0.0)
        props.PROPS[arg](big, rng)
        inner = big.crop(0, 0, big.w, big.h)
        fit = portrait.resize_box(inner, int(w * 1.6), int(h * 1.6 * big.h / big.w)) if arg != "key" else portrait.resize_box(inner, int(w * 1.6), int(h * 1.6))
        portrait._blend_fast(tile, fit, (tile.w - fit.w) // 2, (tile.h - fit.h) // 2)
        tile.downsample2().save_png(out, alpha=True)
    elif tag == "role":
        key, _, exprs = arg.partition(":")
        names = [e.strip() for e in exprs.split(",") if e.strip()] or ["emoji_stand", "emoji_smile", "emoji_fear"]
        table = {e: portrait.DEFAULT_EXPRESSIONS[e] for e in names}
        portrait.write_bundle(out, roles.ROLES[key], table)
    elif tag == "avatar":
        portrait.avatar(roles.ROLES[arg], 256).save_png(out, alpha=False)
    elif tag == "savatar":
        portrait.avatar(roles.ROLES[arg], 96).save_png(out, alpha=False)
    elif tag == "full":
        portrait.full_figure(roles.ROLES[arg]).save_png(out, alpha=False)
    elif tag == "cover":
        w, h = size_of(detail)
        picture(out, scenes.COVERS[arg], w, h, rng, False)
    elif tag == "title":
        w, h = size_of(detail)
        c = Canvas(w, h, (0, 0, 0), 0)
        c.buf[:] = bytes(4 * w * h)
        c.rect(w * 0.1, h * 0.78, w * 0.9, h * 0.785 + 2, palette.ACCENT, 0.9)
        c.circle(w * 0.5, h * 0.78 + 1, 7, palette.GOLD)
        c.save_png(out, alpha=True)
        text.overlay(out, [dict(text=arg, x="(w-text_w)/2", y="h*0.2", size=int(h * 0.36), color=palette.BONE,
                                font=text.SERIF_BOLD, shadow=True)], alpha=True)
    elif tag == "music":
        audio.save_music_loop(sounds.MUSIC[arg](rng), out, min_seconds=60.0)
    elif tag == "sound":
        if arg == "whisper":
            audio.speak_hifi("lin2 mo4... lin2 mo4...", out, voice="cmn-latn-pinyin+whisperf", speed=120, pitch=60,
                             post=lambda s: audio.reverb(s, 0.35))
        else:
            audio.SR = sounds.SR = 44100
            try:
                sig = sounds.SOUNDS[arg](rng)
            finally:
                audio.SR = sounds.SR = 22050
            with tempfile.TemporaryDirectory() as d:
                tmp = os.path.join(d, "a.wav")
                audio.write_wav_rate(tmp, audio.normalize(sig, 0.85), 44100)
                audio.encode_ogg(tmp, out, 3)
    elif tag == "voice":
        speaker, _, line = arg.partition(":")
        line, _, pinyin = line.partition("=")
        v, speed, pitch, post = VOICES[speaker]
        audio.speak_hifi(pinyin or line, out, voice=v if pinyin else "cmn", speed=speed, pitch=pitch, post=post)
    elif tag == "video":
        video(out, arg, detail, rng)
    else:
        raise SystemExit("unknown recipe " + row["recipe"])
    return out


# Files that release 2 of the story replaces (content/demo/release2/media/<file>); written
# only with --release2 DIR.
RELEASE2 = [dict(file="cg/class_photo.png", kind="picture", detail="1920x1080", recipe="scene:class_photo_clear_cg",
                 note="the same photo, the last face clearly hers")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(HERE, "..", "..", "content", "demo", "media"))
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--release2", metavar="DIR", help="also write the release-2 replacements under DIR")
    a = ap.parse_args()
    total = 0
    if a.release2:
        for row in RELEASE2:
            path = make(row, a.release2)
            print("%-32s %8d  (release 2)" % (row["file"], os.path.getsize(path)))
    for row in read_table():
        if a.only and row["file"] not in a.only:
            continue
        path = make(row, a.out)
        size = os.path.getsize(path)
        total += size
        print("%-32s %8d" % (row["file"], size))
    print("total %d bytes" % total)


if __name__ == "__main__":
    main()
