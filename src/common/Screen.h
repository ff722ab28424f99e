// The fixed screen the engine draws: the window's client size, which the projections, the menu
// layout, the pointer's recentring and the generated menu pictures all assume.
#pragma once

constexpr int ScreenWidth = 800;
constexpr int ScreenHeight = 600;
constexpr int ScreenCenterX = ScreenWidth / 2;
constexpr int ScreenCenterY = ScreenHeight / 2;
