// Deterministic value noise for the generated pictures: the same numbers on every machine and
// every run, tileable in 2D so textures repeat without a visible seam.
#pragma once

#include <cstdint>

std::uint32_t HashInts(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0, std::uint32_t seed = 0);
// A value in 0..1 per integer lattice point.
float LatticeValue(int x, int y, int z, std::uint32_t seed);

// 2D value noise in 0..1 that repeats every `period` lattice cells along x and y.
float TileNoise(float x, float y, int period, std::uint32_t seed);
// Sum of `octaves` tileable layers, each twice as fine and half as strong; 0..1.
float TileFbm(float x, float y, int period, int octaves, std::uint32_t seed);

// 3D value noise in 0..1, not periodic (for the sky, sampled by direction).
float Noise3(float x, float y, float z, std::uint32_t seed);
float Fbm3(float x, float y, float z, int octaves, std::uint32_t seed);

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float SmoothStep(float e0, float e1, float v) {
    float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
