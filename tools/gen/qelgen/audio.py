# Audio synthesis: small deterministic building blocks (tones, noise, envelopes, filters,
# a loop-safe reverb) rendered in pure Python, written as WAV and encoded to Ogg Vorbis
# with ffmpeg in bit-exact mode. Music loops wrap note tails around the loop point and run
# the reverb over two passes, so the loop joins without a click or a gap in the tail.
import math
import os
import random
import struct
import subprocess
import tempfile
import wave

SR = 22050  # mono 22.05 kHz: plenty for these sounds, half the size of 44.1 kHz


def silence(seconds):
    return [0.0] * int(round(seconds * SR))


def note_freq(name):
    """'A3', 'C#4', 'Eb2' -> Hz (equal temperament, A4 = 440)."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    n = names[name[0]]
    rest = name[1:]
    if rest and rest[0] in "#b":
        n += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((n + (octave - 4) * 12) / 12)


def osc(freq, seconds, shape="sine", phase=0.0, vibrato=0.0, vib_rate=5.0):
    n = int(round(seconds * SR))
    out = [0.0] * n
    ph = phase
    two_pi = 2 * math.pi
    for i in range(n):
        f = freq * (1 + vibrato * math.sin(two_pi * vib_rate * i / SR)) if vibrato else freq
        ph += f / SR
        p = ph - math.floor(ph)
        if shape == "sine":
            v = math.sin(two_pi * p)
        elif shape == "tri":
            v = 4 * abs(p - 0.5) - 1
        elif shape == "saw":
            v = 2 * p - 1
        else:  # square
            v = 1.0 if p < 0.5 else -1.0
        out[i] = v
    return out


def bell(freq, seconds, decay=3.0):
    """Music-box / glass tone: a few inharmonic partials with exponential decay."""
    n = int(round(seconds * SR))
    out = [0.0] * n
    partials = ((1.0, 1.0), (2.0, 0.35), (3.01, 0.15), (4.2, 0.08))
    for i in range(n):
        t = i / SR
        e = math.exp(-decay * t) * min(1.0, t * 400)
        out[i] = e * sum(a * math.sin(2 * math.pi * freq * m * t) for m, a in partials)
    return out


def noise(seconds, rng, color="white"):
    n = int(round(seconds * SR))
    out = [rng.uniform(-1, 1) for _ in range(n)]
    if color == "brown":
        acc = 0.0
        for i in range(n):
            acc = acc * 0.985 + out[i] * 0.15
            out[i] = acc
    return out


def envelope(sig, attack=0.005, release=0.05, hold=None, curve=1.0):
    """Linear attack, optional hold, then a release to zero at the end (curve > 1 = faster fall)."""
    n = len(sig)
    a = max(1, int(attack * SR))
    r = max(1, int(release * SR))
    out = list(sig)
    for i in range(n):
        g = 1.0
        if i < a:
            g = i / a
        tail = n - i
        if tail < r:
            g *= (tail / r) ** curve
        out[i] *= g
    return out


def expdecay(sig, rate):
    return [v * math.exp(-rate * i / SR) for i, v in enumerate(sig)]


def lowpass(sig, cutoff):
    """One-pole low-pass; cutoff may be a number or a function of the sample index."""
    out = [0.0] * len(sig)
    y = 0.0
    for i, v in enumerate(sig):
        c = cutoff(i) if callable(cutoff) else cutoff
        a = 1 - math.exp(-2 * math.pi * c / SR)
        y += a * (v - y)
        out[i] = y
    return out


def highpass(sig, cutoff):
    low = lowpass(sig, cutoff)
    return [a - b for a, b in zip(sig, low)]


def gain(sig, g):
    return [v * g for v in sig]


def mix_into(dst, src, at_seconds=0.0, g=1.0, wrap=False):
    """Add src into dst at a time offset; with wrap the overflow re-enters at the start (loops)."""
    start = int(round(at_seconds * SR))
    n = len(dst)
    for i, v in enumerate(src):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dst[j] += v * g
    return dst


def concat(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def tremolo(sig, rate, depth):
    return [v * (1 - depth * 0.5 * (1 + math.sin(2 * math.pi * rate * i / SR))) for i, v in enumerate(sig)]


def reverb(sig, wet=0.3, loop=False, room=1.0):
    """Schroeder reverb (4 combs, 2 all-passes). With loop the tail of the end feeds the start."""
    src = sig + sig if loop else sig + [0.0] * int(SR * 1.5 * room)
    combs = [int(SR * t * room) for t in (0.0297, 0.0371, 0.0411, 0.0437)]
    acc = [0.0] * len(src)
    for d in combs:
        buf = [0.0] * d
        k = 0
        for i, v in enumerate(src):
            y = buf[k]
            buf[k] = v + y * 0.80
            k = (k + 1) % d
            acc[i] += y * 0.25
    for d, g in ((int(SR * 0.005), 0.7), (int(SR * 0.0017), 0.7)):
        buf = [0.0] * d
        k = 0
        for i, v in enumerate(acc):
            b = buf[k]
            y = -g * v + b
            buf[k] = v + g * y
            k = (k + 1) % d
            acc[i] = y
    out = [d + w * wet for d, w in zip(src, acc)]
    if loop:
        return out[len(sig):]
    return out


def normalize(sig, peak=0.85):
    m = max((abs(v) for v in sig), default=0.0)
    if m <= 0:
        return sig
    return [v * peak / m for v in sig]


def write_wav(path, sig):
    frames = bytearray()
    for v in sig:
        s = int(round(max(-1.0, min(1.0, v)) * 32767))
        frames += struct.pack("<h", s)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(bytes(frames))


def encode_ogg(wav_path, ogg_path, quality=3):
    """Vorbis through ffmpeg; bitexact + no metadata keeps the bytes free of versions and times."""
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-fflags", "+bitexact", "-i", wav_path,
                    "-map_metadata", "-1", "-c:a", "libvorbis", "-q:a", str(quality),
                    "-flags", "+bitexact", "-fflags", "+bitexact", ogg_path], check=True)


def save(sig, path, quality=3, peak=0.85):
    """Writes .wav directly or .ogg through a temporary WAV."""
    sig = normalize(sig, peak)
    if path.endswith(".wav"):
        write_wav(path, sig)
        return
    with tempfile.TemporaryDirectory() as d:
        tmp = os.path.join(d, "a.wav")
        write_wav(tmp, sig)
        encode_ogg(tmp, path, quality)


def speak(text, path, voice="cmn", speed=150, pitch=50, post=None):
    """espeak-ng line (Mandarin voice when installed) -> optional effect -> Ogg."""
    with tempfile.TemporaryDirectory() as d:
        raw = os.path.join(d, "raw.wav")
        subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-w", raw, text], check=True)
        with wave.open(raw, "rb") as w:
            rate = w.getframerate()
            data = w.readframes(w.getnframes())
        samples = [s[0] / 32768 for s in struct.iter_unpack("<h", data)]
        # Resample to our rate by linear interpolation (espeak writes 22050 Hz already).
        if rate != SR:
            ratio = rate / SR
            samples = [samples[min(len(samples) - 1, int(i * ratio))] for i in range(int(len(samples) / ratio))]
        if post:
            samples = post(samples)
        save(samples, path, quality=2)


def rng_for(name):
    """A fixed random stream per asset name (string seeds hash the same on every run)."""
    return random.Random(name)


def upsample2(sig, wrap=False):
    """22.05 kHz -> 44.1 kHz by linear interpolation; with wrap the last sample leads into the first."""
    out = [0.0] * (2 * len(sig))
    n = len(sig)
    for i, v in enumerate(sig):
        nxt = sig[i + 1] if i + 1 < n else (sig[0] if wrap else v)
        out[2 * i] = v
        out[2 * i + 1] = (v + nxt) * 0.5
    return out


def write_wav_stereo(path, left, right, rate):
    frames = bytearray()
    for a, b in zip(left, right):
        frames += struct.pack("<hh", int(round(max(-1.0, min(1.0, a)) * 32767)), int(round(max(-1.0, min(1.0, b)) * 32767)))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def write_wav_rate(path, sig, rate):
    frames = bytearray()
    for v in sig:
        frames += struct.pack("<h", int(round(max(-1.0, min(1.0, v)) * 32767)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def save_hifi(sig, path, quality=3, peak=0.85):
    """Mono 44.1 kHz Ogg (sounds and voices of the story)."""
    sig = upsample2(normalize(sig, peak))
    with tempfile.TemporaryDirectory() as d:
        tmp = os.path.join(d, "a.wav")
        write_wav_rate(tmp, sig, 2 * SR)
        encode_ogg(tmp, path, quality)


def save_music_loop(loop, path, min_seconds=60.0, quality=1, peak=0.8):
    """Stereo 44.1 kHz Ogg of a loop repeated to at least min_seconds. The right channel is
    the left shifted by 11 ms around the loop, which widens it and keeps the join seamless."""
    loop = normalize(loop, peak)
    n = len(loop)
    shift = int(0.011 * SR)
    right_loop = loop[-shift:] + loop[:-shift]
    reps = max(1, int(math.ceil(min_seconds * SR / n)))
    left = upsample2(loop * reps, wrap=True)
    right = upsample2(right_loop * reps, wrap=True)
    with tempfile.TemporaryDirectory() as d:
        tmp = os.path.join(d, "a.wav")
        write_wav_stereo(tmp, left, right, 2 * SR)
        encode_ogg(tmp, path, quality)


def speak_hifi(text, path, voice="cmn", speed=150, pitch=50, post=None, amplitude=120):
    """espeak-ng line -> optional effect -> mono 44.1 kHz Ogg."""
    with tempfile.TemporaryDirectory() as d:
        raw = os.path.join(d, "raw.wav")
        subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-a", str(amplitude), "-w", raw, text], check=True)
        with wave.open(raw, "rb") as w:
            data = w.readframes(w.getnframes())
        samples = [s[0] / 32768 for s in struct.iter_unpack("<h", data)]
        if post:
            samples = post(samples)
        save_hifi(samples + [0.0] * int(0.15 * SR), path, quality=2)
