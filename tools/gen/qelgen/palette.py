# The look of every generated picture: the game's theme colours plus a few scene tones
# derived from them, so backgrounds, portraits and UI pictures read as one set.
from .canvas import hex_color, mix

NEAR_BLACK = hex_color("#0E0E12")
PANEL = hex_color("#1A1A22")
BONE = hex_color("#E8E2D6")
SECONDARY = hex_color("#9A958C")
ACCENT = hex_color("#8B1E1E")
GOLD = hex_color("#C8A45A")
GREY = hex_color("#5A5A60")

# Scene tones: cold moonlight and dim interiors, all pulled towards the near-black.
MOON = mix(BONE, (150, 170, 205), 0.55)       # moonlight through glass
MOON_DIM = mix(MOON, NEAR_BLACK, 0.55)         # moonlight patches on floors
WALL = mix(PANEL, (40, 44, 58), 0.5)           # painted plaster in the dark
WALL_DARK = mix(WALL, NEAR_BLACK, 0.5)
FLOOR = mix(NEAR_BLACK, (34, 30, 30), 0.6)
WOOD = mix((58, 40, 34), NEAR_BLACK, 0.35)     # desks, doors, shelves
WOOD_DARK = mix(WOOD, NEAR_BLACK, 0.5)
METAL = mix(GREY, PANEL, 0.45)                 # lockers, rails, fences
BOARD = (24, 36, 32)                           # blackboard green-black
SKY_TOP = (6, 7, 12)
SKY_LOW = (28, 30, 46)
SKIN = mix(BONE, (205, 170, 150), 0.5)
SKIN_SHADE = mix(SKIN, PANEL, 0.35)
