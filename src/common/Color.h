// Colour with opacity, four floats in 0..1.
#pragma once

struct TColor4 {
    float Red = 0, Green = 0, Blue = 0, Alpha = 0;
};

inline TColor4 MakeColor(float red, float green, float blue, float alpha) {
    return TColor4{red, green, blue, alpha};
}
