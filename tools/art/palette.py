"""The product's colours: deep blue, warm gold and cool steel."""

from raster import colour

NAVY_EDGE = colour("#0b1d3d")
NAVY_DARK = colour("#112a57")
NAVY_LIGHT = colour("#2d5a9e")
BLUE_GLINT = colour("#6d95d0")

SILVER_LIGHT = colour("#f4f7fb")
SILVER = colour("#c9d3e0")
SILVER_DARK = colour("#9aa8bb")

STEEL_EDGE = colour("#465163")
STEEL_DARK = colour("#7c8799")
STEEL = colour("#b7c0cd")
STEEL_LIGHT = colour("#f7f9fc")

GOLD_EDGE = colour("#7a4b0a")
GOLD_DEEP = colour("#d98f17")
GOLD = colour("#f8c44a")
GOLD_LIGHT = colour("#ffe9a6")
GOLD_PALE = colour("#fff6d8")

AMBER_LED = colour("#ffb629")

SHADOW = colour("#000000")
WHITE = colour("#ffffff")
