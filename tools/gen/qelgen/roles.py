# The demo's cast as portrait parameters: hair, uniform and details that tell them apart
# at a glance in silhouette. Keys match the portrait bundle names of the story.
from . import palette as P
from .canvas import mix

ROLES = {
    # 林默, the lead: short black hair, school blazer, dark red tie.
    "linmo": dict(hair=(26, 26, 32), style="short", uniform=(36, 38, 56), tie_color=mix(P.ACCENT, P.NEAR_BLACK, 0.3),
                  straps=True, avatar_bg=P.GOLD, legs=(26, 28, 40)),
    # 苏晚, the girl who did not come home: pale, shoulder-length black hair with snow in it,
    # last winter's uniform.
    "suwan": dict(hair=(14, 14, 18), style="bob", snow=True, skirt=True, legs=(120, 124, 136), uniform=(176, 180, 190), shirt=(150, 150, 156),
                  tie_color=P.ACCENT, skin=mix(P.BONE, (170, 190, 205), 0.35), iris=(40, 44, 58), avatar_bg=(184, 196, 214)),
    # 老周, the night watchman: peaked cap, grey temples, navy guard coat with gold buttons.
    "laozhou": dict(hair=(70, 70, 74), style="cap", uniform=(30, 34, 52), shirt=(120, 116, 110), tie=False,
                    buttons=True, old=True, flashlight=True, legs=(24, 26, 36), skin=mix(P.SKIN, (150, 110, 90), 0.3), avatar_bg=P.SECONDARY),
    # 陈老师, the class teacher: hair pinned up, glasses, grey knitted cardigan.
    "chen": dict(hair=(36, 30, 30), style="bun", uniform=(92, 90, 94), shirt=mix(P.ACCENT, P.NEAR_BLACK, 0.2), tie=False,
                 glasses=True, skirt=True, legs=(40, 40, 46),
                 avatar_bg=P.ACCENT),
    # 小雨, the desk mate: ponytail, pyjamas under the school jacket, phone held in both hands.
    "xiaoyu": dict(hair=(58, 40, 32), style="ponytail", uniform=(52, 74, 62), shirt=(190, 170, 176), tie=False,
                   phone=True, avatar_bg=(127, 168, 122), legs=(170, 150, 160)),
}
