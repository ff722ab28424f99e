// The camera's angles (degrees) as directions, for everything that looks or moves where the viewer
// looks: flying, the editor's crosshair ray and the sound listener. Yaw 0 looks along -z and a
// positive yaw turns right; a positive pitch looks down. Computed in double from the angles, so
// every user gets the same bits.
#pragma once

#include <cmath>

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

struct ViewDirection {
    double x, y, z;
};

inline ViewDirection ViewForward(double yawDegrees, double pitchDegrees) {
    const double h = yawDegrees * DegreesToRadians, p = pitchDegrees * DegreesToRadians;
    return {std::sin(h) * std::cos(p), -std::sin(p), -std::cos(h) * std::cos(p)};
}

// The view's up: the forward turned a quarter turn towards the sky.
inline ViewDirection ViewUp(double yawDegrees, double pitchDegrees) {
    const double h = yawDegrees * DegreesToRadians, p = pitchDegrees * DegreesToRadians;
    return {std::sin(h) * std::sin(p), std::cos(p), -std::cos(h) * std::sin(p)};
}
