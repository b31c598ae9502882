# Sound and music recipes: one function per recipe name, each returning mono samples.
# Music recipes return exact loops (note tails wrap, reverb runs over two passes).
import math

from .audio import (SR, bell, concat, envelope, expdecay, gain, highpass, lowpass, mix_into, noise, note_freq,
                    osc, reverb, silence, tremolo)


# --- short sounds ----------------------------------------------------------------
def click(rng):
    s = expdecay(osc(1800, 0.04, "sine"), 120)
    n = expdecay(noise(0.04, rng), 200)
    return mix_into(s, highpass(n, 2000), 0, 0.4)


def footstep(rng, bright=1.0):
    thump = expdecay(lowpass(noise(0.22, rng), 180), 28)
    scuff = expdecay(highpass(noise(0.22, rng), 1500 * bright), 45)
    out = mix_into(gain(thump, 1.6), scuff, 0.01, 0.35)
    return concat(out, silence(0.08))


def stepright(rng):
    return footstep(rng, 1.0)


def stepleft(rng):
    return footstep(rng, 0.8)


def monster_roar(rng):
    d = 1.8
    base = osc(62, d, "saw", vibrato=0.08, vib_rate=11)
    growl = lowpass(noise(d, rng, "brown"), 400)
    sig = [b * 0.6 + g * 2.0 for b, g in zip(base, growl)]
    sig = lowpass(sig, lambda i: 300 + 900 * math.sin(math.pi * i / (d * SR)))
    return reverb(envelope(sig, 0.15, 0.6), 0.35)


def monster_forward(rng):
    d = 1.2
    sweep = lowpass(noise(d, rng), lambda i: 200 + 3000 * (i / (d * SR)) ** 2)
    sub = osc(48, d, "sine")
    sig = [a * 1.5 + b * 0.5 * (i / (d * SR)) for i, (a, b) in enumerate(zip(sweep, sub))]
    return reverb(envelope(sig, 0.5, 0.15), 0.25)


def switch_click(rng, pitch):
    body = expdecay(osc(pitch, 0.08, "square"), 90)
    snap = expdecay(highpass(noise(0.05, rng), 3000), 150)
    return mix_into(lowpass(body, 2500), snap, 0, 0.8)


def lightoff(rng):
    s = switch_click(rng, 420)
    hum = envelope(gain(osc(100, 0.35, "saw"), 0.15), 0.005, 0.3)
    return mix_into(s + silence(0.3), lowpass(hum, 600), 0.02)


def lighton(rng):
    s = switch_click(rng, 620)
    hum = envelope(gain(osc(120, 0.4, "saw"), 0.12), 0.2, 0.05)
    return mix_into(s + silence(0.35), lowpass(hum, 900), 0.03)


def chime(notes, step=0.09, decay=5.0, tail=0.8):
    out = silence(step * len(notes) + tail)
    for k, n in enumerate(notes):
        mix_into(out, bell(note_freq(n), tail, decay), step * k, 0.6)
    return reverb(out, 0.25)


def passwordright(rng):
    return chime(["E5", "G#5", "B5", "E6"], 0.08)


def mergePropSuc(rng):
    sparkle = chime(["A5", "C#6", "E6", "A6", "C#7"], 0.05, 6.0)
    shimmer = expdecay(highpass(noise(0.6, rng), 5000), 8)
    return mix_into(sparkle, shimmer, 0.0, 0.15)


def wechatcome(rng):
    return chime(["G5", "D6"], 0.12, 7.0, 0.5)


def connectsuc(rng):
    return chime(["C6", "G6"], 0.06, 8.0, 0.4)


def connectfail(rng):
    buzz = lowpass(osc(110, 0.45, "square"), 1200)
    buzz2 = lowpass(osc(116.5, 0.45, "square"), 1200)
    return envelope([a * 0.5 + b * 0.5 for a, b in zip(buzz, buzz2)], 0.005, 0.1)


def whoosh(rng, d=1.0, up=True):
    def cut(i):
        t = i / (d * SR)
        return 300 + 2500 * (math.sin(math.pi * t) if up else 1 - t)
    return envelope(lowpass(noise(d, rng), cut), d * 0.4, d * 0.5)


def creak(rng, d=0.9, base=170):
    # A stick-slip creak: a pulse train whose rate wanders, through a resonant-ish low-pass.
    out = silence(d)
    t = 0.0
    while t < d - 0.02:
        rate = base * (1 + 0.35 * math.sin(6 * t + 1.3) + 0.1 * rng.uniform(-1, 1))
        click_s = expdecay(osc(900 + rng.uniform(-80, 80), 0.01, "tri"), 400)
        mix_into(out, click_s, t, 0.5 + 0.5 * math.sin(math.pi * t / d))
        t += 1.0 / rate
    return reverb(lowpass(out, 2200), 0.2)


def ghostgohead(rng):
    return mix_into(whoosh(rng, 1.1), creak(rng, 0.6, 90), 0.4, 0.6)


def entercabinet(rng):
    door = creak(rng, 0.7, 140)
    thud = expdecay(lowpass(noise(0.4, rng), 150), 14)
    out = door + silence(0.5)
    return mix_into(out, gain(thud, 2.0), 0.65)


def opencabinet(rng):
    return concat(creak(rng, 1.2, 110), silence(0.2))


def ghostshow(rng):
    # A dissonant string-like stab: clustered detuned saws with a fast swell.
    d = 1.6
    out = silence(d)
    for f in (311.1, 329.6, 349.2, 466.2, 493.9):
        mix_into(out, osc(f, d, "saw", vibrato=0.01, vib_rate=6 + f / 200), 0, 0.2)
    out = lowpass(out, lambda i: 800 + 3000 * math.exp(-3 * i / SR))
    return reverb(envelope(out, 0.02, 1.2, curve=2.0), 0.4)


def heartjump(rng):
    """One heartbeat (lub-dub) per 0.8 s; loops exactly."""
    out = silence(0.8)
    for at, f, g in ((0.0, 58, 1.0), (0.22, 50, 0.7)):
        beat = expdecay(osc(f, 0.25, "sine"), 16)
        mix_into(out, lowpass(beat, 200), at, g)
    return out


def vantrorun(rng):
    out = silence(2.2)
    t = 0.0
    k = 0
    while t < 1.9:
        mix_into(out, footstep(rng, 1.2 if k % 2 else 0.9), t, 0.9)
        t += 0.26 - 0.02 * min(k, 4) / 4
        k += 1
    breath = envelope(lowpass(noise(2.2, rng), 900), 0.4, 0.8)
    return mix_into(out, tremolo(breath, 2.5, 0.9), 0, 0.25)


def batfly(rng):
    d = 1.3
    flaps = silence(d)
    t = 0.0
    while t < d - 0.05:
        mix_into(flaps, expdecay(lowpass(noise(0.05, rng), 1400), 60), t, 0.8 * math.sin(math.pi * t / d))
        t += 0.055
    squeak = envelope(osc(4200, 0.08, "sine", vibrato=0.05, vib_rate=40), 0.01, 0.05)
    return mix_into(flaps, squeak, 0.5, 0.2)


def spider(rng):
    d = 1.0
    out = silence(d)
    t = 0.0
    while t < d - 0.02:
        mix_into(out, expdecay(highpass(noise(0.01, rng), 3500), 500), t, rng.uniform(0.3, 0.9))
        t += rng.uniform(0.012, 0.04)
    return out


def sting(rng):
    """A short horror hit for story moments."""
    low = expdecay(lowpass(noise(1.5, rng, "brown"), 200), 3)
    return mix_into(ghostshow(rng), gain(low, 3.0), 0, 0.7)


def door_knock(rng):
    out = silence(1.4)
    for at in (0.0, 0.28, 0.56):
        mix_into(out, expdecay(lowpass(noise(0.15, rng), 500), 40), at, 1.0)
    return reverb(out, 0.3)


def glass_break(rng):
    crash = expdecay(highpass(noise(1.0, rng), 2500), 6)
    out = mix_into(crash, expdecay(lowpass(noise(0.3, rng), 300), 20), 0, 1.5)
    for k in range(12):
        mix_into(out, bell(rng.uniform(2500, 6000), 0.3, 18), rng.uniform(0.02, 0.6), 0.3)
    return out


def bell_ring(rng):
    out = silence(3.0)
    for k in range(3):
        mix_into(out, bell(880, 1.2, 2.5), k * 0.9, 0.7)
        mix_into(out, bell(1108.7, 1.2, 2.5), k * 0.9 + 0.45, 0.5)
    return reverb(out, 0.35)


def phone_vibrate(rng):
    out = silence(1.6)
    for at in (0.0, 0.8):
        mix_into(out, envelope(lowpass(osc(160, 0.45, "square"), 400), 0.01, 0.02), at, 0.8)
    return out


def wind(rng):
    d = 4.0
    return envelope(lowpass(noise(d, rng), lambda i: 400 + 300 * math.sin(2 * math.pi * i / (d * SR) * 1.5)), 1.0, 1.5)


def paper(rng):
    out = silence(0.6)
    for k in range(6):
        mix_into(out, envelope(highpass(noise(0.08, rng), 2500), 0.01, 0.06), k * 0.07 + rng.uniform(0, 0.02), rng.uniform(0.3, 0.8))
    return out


SOUNDS = {f.__name__: f for f in (click, stepright, stepleft, monster_roar, monster_forward, lightoff, lighton,
                                   passwordright, mergePropSuc, wechatcome, connectsuc, connectfail, ghostgohead,
                                   entercabinet, opencabinet, ghostshow, heartjump, vantrorun, batfly, spider,
                                   sting, door_knock, glass_break, bell_ring, phone_vibrate, wind, paper, creak,
                                   whoosh)}


# --- music loops -----------------------------------------------------------------
def _pad(freqs, seconds, cutoff=700, shape="saw", detune=0.004):
    out = silence(seconds)
    for f in freqs:
        for d in (-detune, detune):
            mix_into(out, osc(f * (1 + d), seconds, shape), 0, 0.12)
    return lowpass(out, cutoff)


def _loop_freq(f, seconds):
    """Round a frequency so it runs a whole number of cycles per loop (seamless sustained tones)."""
    return round(f * seconds) / seconds


def music_main(rng):
    """Home screen: a slow music-box line over a dark A-minor pad, 24 s."""
    L = 24.0
    out = silence(L)
    chords = [("A2", "E3", "C4"), ("F2", "C3", "A3"), ("D2", "A2", "F3"), ("E2", "B2", "G#3")]
    for k, ch in enumerate(chords):
        pad = _pad([_loop_freq(note_freq(n), L) for n in ch], L / 4 + 1.0, 600)
        mix_into(out, envelope(pad, 1.0, 1.0), k * L / 4, 1.0, wrap=True)
    melody = ["E5", "C5", "A4", "B4", "C5", "E5", "D5", "C5", "A4", "F4", "A4", "C5", "B4", "G#4", "E4", "B4"]
    step = L / len(melody)
    for k, n in enumerate(melody):
        mix_into(out, bell(note_freq(n), 2.5, 1.8), k * step, 0.35, wrap=True)
        if k % 4 == 3:
            mix_into(out, bell(note_freq(n) * 2, 1.5, 3.0), k * step + step / 2, 0.12, wrap=True)
    return reverb(out, 0.45, loop=True, room=1.3)


def music_door(rng):
    """Door walk: a tritone drone with a slow pulse and distant metal, 16 s."""
    L = 16.0
    drone = _pad([_loop_freq(55.0, L), _loop_freq(77.78, L)], L, 350)
    drone = [v * (0.75 + 0.25 * math.sin(2 * math.pi * 0.25 * i / SR)) for i, v in enumerate(drone)]
    out = list(drone)
    for k in range(8):
        mix_into(out, lowpass(expdecay(osc(41.2, 0.6), 6), 150), k * 2.0, 0.8, wrap=True)
    for at in (3.3, 11.1):
        mix_into(out, bell(note_freq("D#6"), 3.0, 1.2), at, 0.08, wrap=True)
        mix_into(out, bell(note_freq("A5") * 1.013, 3.0, 1.2), at + 0.05, 0.06, wrap=True)
    return reverb(out, 0.4, loop=True, room=1.4)


def music_qte_one(rng):
    """Escape run, stage one: a ticking 120 bpm ostinato under a tense pad, 12 s."""
    L = 12.0
    out = _pad([_loop_freq(note_freq(n), L) for n in ("D2", "A2", "D#3")], L, 500)
    beat = 0.5
    for k in range(int(L / beat)):
        mix_into(out, expdecay(highpass(noise(0.05, rng), 4000), 90), k * beat, 0.25)
        mix_into(out, lowpass(expdecay(osc(note_freq("D2") if k % 4 else note_freq("D1") * 2, 0.3, "saw"), 12), 400), k * beat, 0.5)
        if k % 2:
            mix_into(out, expdecay(highpass(noise(0.03, rng), 6000), 150), k * beat + beat / 2, 0.12)
    return reverb(out, 0.25, loop=True)


def music_qte_two(rng):
    """Escape run, stage two: near-silence, a held breath of high dissonance, 16 s."""
    L = 16.0
    out = _pad([_loop_freq(f, L) for f in (880.0, 932.3, 1244.5)], L, 2500, "sine", 0.002)
    out = [v * (0.5 + 0.5 * math.sin(2 * math.pi * 0.125 * i / SR)) for i, v in enumerate(out)]
    low = _pad([_loop_freq(36.7, L)], L, 120)
    mix_into(out, low, 0, 1.5)
    return reverb(out, 0.5, loop=True, room=1.5)


def music_calm(rng):
    """Story music: quiet night, sparse piano-like bells over a soft pad, 20 s."""
    L = 20.0
    out = _pad([_loop_freq(note_freq(n), L) for n in ("C3", "G3", "D4")], L, 500, "tri")
    for k, n in enumerate(["G4", "D5", "C5", "A4", "G4", "E4", "D4", "E4"]):
        mix_into(out, bell(note_freq(n), 3.0, 1.5), k * L / 8, 0.3, wrap=True)
    return reverb(out, 0.5, loop=True, room=1.3)


def music_tense(rng):
    """Story music: something is wrong; low pulses and a rising cluster, 16 s."""
    L = 16.0
    out = _pad([_loop_freq(note_freq(n), L) for n in ("C2", "F#2", "C3")], L, 400)
    for k in range(16):
        mix_into(out, lowpass(expdecay(osc(note_freq("C2"), 0.4, "saw"), 10), 300), k * 1.0, 0.5 if k % 2 else 0.8, wrap=True)
    for at, n in ((2.0, "B5"), (6.0, "C6"), (10.0, "C#6"), (14.0, "C6")):
        mix_into(out, envelope(osc(note_freq(n), 1.8, "sine", vibrato=0.004), 0.8, 0.8), at, 0.07, wrap=True)
    return reverb(out, 0.35, loop=True, room=1.2)


def music_sad(rng):
    """Story music: a slow falling line in D minor, 24 s."""
    L = 24.0
    out = silence(L)
    for k, ch in enumerate((("D3", "A3", "F4"), ("Bb2", "F3", "D4"), ("G2", "D3", "Bb3"), ("A2", "E3", "C#4"))):
        mix_into(out, envelope(_pad([_loop_freq(note_freq(n), L) for n in ch], L / 4 + 1.0, 500, "tri"), 1.0, 1.0), k * L / 4, 1.0, wrap=True)
    for k, n in enumerate(["A4", "F4", "E4", "D4", "F4", "E4", "D4", "C#4"]):
        mix_into(out, bell(note_freq(n), 3.0, 1.2), k * L / 8, 0.3, wrap=True)
    return reverb(out, 0.5, loop=True, room=1.4)


MUSIC = {"main": music_main, "door": music_door, "qte_one": music_qte_one, "qte_two": music_qte_two,
         "calm": music_calm, "tense": music_tense, "sad": music_sad}


# --- the demo story's sounds and music ------------------------------------------
def rain(rng, d=6.0):
    """Rain on glass and roof: soft noise bed plus scattered drops."""
    bed = lowpass(highpass(noise(d, rng), 400), 3500)
    out = gain(bed, 0.5)
    for _ in range(int(d * 30)):
        mix_into(out, expdecay(highpass(noise(0.02, rng), 2000), 300), rng.uniform(0, d), rng.uniform(0.1, 0.4), wrap=True)
    return out


def rain_loop(rng):
    return rain(rng, 6.0)


def bell_short(rng):
    out = bell(660, 1.6, 2.2)
    mix_into(out, bell(1320 * 1.01, 1.2, 3.0), 0, 0.3)
    return reverb(out, 0.3)


def cat(rng):
    d = 0.9
    n = int(d * SR)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        t = i / n
        f = 520 + 380 * math.sin(math.pi * t) - 150 * t
        ph += f / SR
        v = math.sin(2 * math.pi * ph) + 0.5 * math.sin(4 * math.pi * ph) + 0.25 * math.sin(6 * math.pi * ph)
        out[i] = v * math.sin(math.pi * t) ** 0.7
    return reverb(lowpass(out, 2500), 0.2)


def chalk(rng):
    out = silence(1.4)
    t = 0.05
    while t < 1.2:
        seg = rng.uniform(0.08, 0.2)
        stroke = envelope(highpass(noise(seg, rng), 2500), 0.01, 0.03)
        squeak = envelope(osc(rng.uniform(2200, 3200), seg, "tri", vibrato=0.02, vib_rate=30), 0.01, 0.03)
        mix_into(out, stroke, t, 0.6)
        mix_into(out, squeak, t, 0.08)
        t += seg + rng.uniform(0.03, 0.1)
    return out


def door_creak(rng):
    return concat(creak(rng, 1.6, 80), silence(0.2))


def flashlight_on(rng):
    return lighton(rng)


def footsteps_heavy(rng):
    out = silence(3.2)
    for k in range(6):
        step = footstep(rng, 0.6)
        mix_into(out, lowpass(step, 900), 0.2 + k * 0.5, 1.0)
    return reverb(out, 0.35, room=1.3)


def glass_crack(rng):
    out = silence(0.9)
    t = 0.0
    for k in range(7):
        mix_into(out, expdecay(highpass(noise(0.05, rng), 3000), 80), t, 0.8)
        mix_into(out, bell(rng.uniform(3000, 5000), 0.2, 25), t, 0.2)
        t += rng.uniform(0.03, 0.09)
    return reverb(out, 0.2)


def phone_message(rng):
    return wechatcome(rng)


def piano_far(rng):
    out = silence(5.0)
    for k, n in enumerate(["E4", "G4", "B4", "E5", "D#5", "B4", "G4"]):
        mix_into(out, bell(note_freq(n), 2.0, 2.0), 0.2 + k * 0.55, 0.5)
    return reverb(lowpass(out, 1500), 0.6, room=1.6)


def radio_click(rng):
    s = switch_click(rng, 300)
    static = envelope(lowpass(highpass(noise(1.2, rng), 800), 5000), 0.05, 0.3)
    return mix_into(s + silence(1.2), gain(static, 0.4), 0.05)


def stone_scrape(rng):
    d = 1.8
    grind = lowpass(noise(d, rng, "brown"), lambda i: 300 + 200 * math.sin(2 * math.pi * 3 * i / SR))
    grit = highpass(noise(d, rng), 1500)
    out = [a * 2.0 + b * 0.15 * (0.5 + 0.5 * math.sin(2 * math.pi * 7 * i / SR)) for i, (a, b) in enumerate(zip(grind, grit))]
    return envelope(out, 0.2, 0.4)


SOUNDS.update({f.__name__: f for f in (rain_loop, bell_short, cat, chalk, door_creak, flashlight_on, footsteps_heavy,
                                        glass_crack, phone_message, piano_far, radio_click, stone_scrape)})


def music_rain_night(rng):
    L = 16.0
    out = rain(rng, L)
    out = gain(out, 0.6)
    pad = _pad([_loop_freq(note_freq(n), L) for n in ("A2", "E3", "B3")], L, 400, "tri")
    mix_into(out, pad, 0, 1.0)
    for k, n in enumerate(["E5", "B4", "C5", "A4"]):
        mix_into(out, bell(note_freq(n), 3.0, 1.4), 1.0 + k * 4.0, 0.25, wrap=True)
    return reverb(out, 0.35, loop=True)


def music_corridor_drone(rng):
    L = 16.0
    out = _pad([_loop_freq(f, L) for f in (43.65, 65.4, 92.5)], L, 260)
    out = [v * (0.7 + 0.3 * math.sin(2 * math.pi * (2 / L) * i / SR)) for i, v in enumerate(out)]
    for at in (4.0, 12.5):
        mix_into(out, envelope(lowpass(noise(2.5, rng), 700), 1.0, 1.2), at, 0.12, wrap=True)
    return reverb(out, 0.45, loop=True, room=1.5)


def music_classroom_hum(rng):
    """Fluorescent hum and a wall clock that ticks a little too slowly."""
    L = 12.0
    out = silence(L)
    for h, g in ((100, 0.4), (200, 0.25), (300, 0.12), (500, 0.05)):
        mix_into(out, osc(_loop_freq(h, L), L, "sine"), 0, g * 0.3)
    for k in range(int(L / 1.2)):
        mix_into(out, expdecay(highpass(noise(0.02, rng), 2500), 250), k * 1.2, 0.5)
    pad = _pad([_loop_freq(note_freq(n), L) for n in ("D3", "A3")], L, 300, "sine")
    mix_into(out, pad, 0, 0.8)
    return reverb(out, 0.25, loop=True)


def music_piano_broken(rng):
    """A slow piano line, one key out of tune, through a damp room."""
    L = 20.0
    out = silence(L)
    line = ["A4", "C5", "E5", "A5", "G5", "E5", "C5", "D5", "B4", "G4"]
    step = L / len(line)
    for k, n in enumerate(line):
        f = note_freq(n) * (1.03 if n == "E5" else 1.0)
        mix_into(out, bell(f, 3.5, 1.3), k * step, 0.45, wrap=True)
        if k % 2 == 0:
            mix_into(out, bell(note_freq(n) / 4, 3.5, 1.0), k * step, 0.25, wrap=True)
    return reverb(lowpass(out, 3000), 0.5, loop=True, room=1.4)


def music_pano_classroom(rng):
    L = 20.0
    out = _pad([_loop_freq(note_freq(n), L) for n in ("E2", "B2", "G3")], L, 450, "tri")
    for at, n in ((2.0, "B5"), (7.0, "G5"), (12.0, "F#5"), (17.0, "E5")):
        mix_into(out, bell(note_freq(n), 3.0, 1.0), at, 0.18, wrap=True)
    for k in range(int(L / 1.0)):
        mix_into(out, expdecay(highpass(noise(0.015, rng), 3000), 300), k * 1.0, 0.15, wrap=True)
    return reverb(out, 0.45, loop=True, room=1.3)


def music_pano_archive(rng):
    L = 16.0
    out = _pad([_loop_freq(f, L) for f in (49.0, 73.4, 103.8)], L, 300)
    for at in (3.0, 10.0):
        mix_into(out, creak(rng, 0.8, 60), at, 0.25, wrap=True)
    return reverb(out, 0.5, loop=True, room=1.5)


def music_heartbeat(rng):
    L = 9.6
    out = silence(L)
    for k in range(int(L / 0.8)):
        mix_into(out, heartjump(rng), k * 0.8, 1.0)
    pad = _pad([_loop_freq(f, L) for f in (55.0, 58.3)], L, 200)
    mix_into(out, pad, 0, 0.8)
    return reverb(out, 0.2, loop=True)


def music_chase(rng):
    L = 9.6
    beat = 0.4
    out = _pad([_loop_freq(note_freq(n), L) for n in ("E2", "B2", "F3")], L, 700)
    for k in range(int(L / beat)):
        mix_into(out, lowpass(expdecay(noise(0.2, rng, "brown"), 18), 150), k * beat, 1.2)
        mix_into(out, expdecay(highpass(noise(0.04, rng), 5000), 100), k * beat + beat / 2, 0.25)
        n = ("E3", "E3", "F3", "E3", "G3", "E3", "F3", "D#3")[k % 8]
        mix_into(out, lowpass(expdecay(osc(note_freq(n), 0.3, "saw"), 9), 1200), k * beat, 0.35)
    return reverb(out, 0.2, loop=True)


def music_statues(rng):
    """A children's counting tune on a music box, a little too slow, with a ticking clock."""
    L = 12.8
    out = silence(L)
    tune = ["G5", "E5", "G5", "E5", "A5", "G5", "E5", None, "D5", "E5", "G5", "E5", "D5", "C5", None, None]
    step = L / len(tune)
    for k, n in enumerate(tune):
        if n:
            mix_into(out, bell(note_freq(n), 1.6, 3.0), k * step, 0.5, wrap=True)
        mix_into(out, expdecay(highpass(noise(0.015, rng), 3000), 300), k * step, 0.12, wrap=True)
    pad = _pad([_loop_freq(note_freq(n), L) for n in ("C3", "G3")], L, 300, "sine")
    mix_into(out, pad, 0, 0.6)
    return reverb(out, 0.35, loop=True)


def music_bell_tower(rng):
    L = 16.0
    out = _pad([_loop_freq(f, L) for f in (65.4, 98.0)], L, 300)
    for at in (0.0, 8.0):
        toll = bell(130.8, 7.0, 0.5)
        mix_into(toll, bell(261.6 * 1.19, 5.0, 0.7), 0, 0.4)
        mix_into(out, toll, at, 0.7, wrap=True)
    mix_into(out, gain(wind(rng), 0.3), 2.0, 1.0, wrap=True)
    return reverb(out, 0.5, loop=True, room=1.6)


def music_dawn(rng):
    L = 24.0
    out = silence(L)
    for k, ch in enumerate((("C3", "G3", "E4"), ("A2", "E3", "C4"), ("F2", "C3", "A3"), ("G2", "D3", "B3"))):
        mix_into(out, envelope(_pad([_loop_freq(note_freq(n), L) for n in ch], L / 4 + 1.0, 700, "tri"), 1.0, 1.0), k * L / 4, 1.0, wrap=True)
    for k, n in enumerate(["E5", "G5", "C6", "B5", "A5", "G5", "E5", "D5", "C5", "D5", "E5", "G5"]):
        mix_into(out, bell(note_freq(n), 3.0, 1.5), k * L / 12, 0.3, wrap=True)
    return reverb(out, 0.45, loop=True, room=1.3)


MUSIC.update({"rain_night": music_rain_night, "corridor_drone": music_corridor_drone, "classroom_hum": music_classroom_hum,
              "piano_broken": music_piano_broken, "pano_classroom": music_pano_classroom, "pano_archive": music_pano_archive,
              "heartbeat": music_heartbeat, "chase": music_chase, "statues": music_statues, "bell_tower": music_bell_tower,
              "dawn": music_dawn})
