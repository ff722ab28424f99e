// Where a test points at the menu: the centre of a button's rectangle as src/game/Menu.h lays it
// out, in screen pixels, so a test follows the menu when a button moves. Header-only from the
// constexpr rectangles: tests of the platform and the shell, which do not link the game, point
// at the same places.
#pragma once

#include "game/Menu.h"

#include <string>

struct MenuPoint {
    int X, Y;
};

constexpr MenuPoint ButtonCentre(MenuButton button) {
    const MenuRect& r = ButtonRect(button);
    return {static_cast<int>(r.Left + r.Width / 2), static_cast<int>(r.Top + r.Height / 2)};
}

// "X Y" of a point, for script lines ("1 mousemove " + PointWords(...)) and xdotool.
inline std::string PointWords(float x, float y) {
    return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
}
// "X Y" of a button's centre.
inline std::string ButtonWords(MenuButton button) {
    const MenuPoint p = ButtonCentre(button);
    return PointWords(p.X, p.Y);
}
