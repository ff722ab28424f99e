// The procedural, tileable surface pictures of the demo world. Each is a pure function of its
// size, so the generator writes the same bytes on every run.
#pragma once

#include "mkworld/Image.h"

Image MakeStoneTiles(int size); // square floor tiles with grout
Image MakeGrass(int size);      // at most 256 colours, for GIF
Image MakeBricks(int size);     // running-bond bricks
Image MakePlanks(int size);     // wooden boards
Image MakeMetal(int size);      // brushed plate with rivets
Image MakeCrate(int size);      // flat-shaded crate face; long runs suit run-length coding
Image MakeGrate(int size);      // bars over a gap colour that fills the bottom-left corner
Image MakeConcrete(int size);   // rough cast stone for the stairs
Image MakeMarble(int size);     // veined, at most 256 colours, for GIF

// Colour of the gaps in MakeGrate: the key colour once loaded with the colour-key flag.
constexpr Pixel GrateGapColour{18, 20, 24, 255};
