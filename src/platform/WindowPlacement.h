// Where the window opens and at what size, from the displays the window system reports and the
// player's video settings. Pure: no window, so it is tested with made-up displays.
#pragma once

#include <string>
#include <vector>

namespace Platform {

// The window's size, mode and display. The engine always draws an 800 x 600 screen; a window of
// any other size shows it scaled and letterboxed.
constexpr int OriginDisplay = -1; // the window opens at the desktop's (0, 0)
struct VideoOptions {
    int Scale = 1;               // whole multiple of the screen size; 0: the largest that fits the display
    bool Fullscreen = false;     // the desktop's full-screen mode, never a video mode change
    bool Vsync = false;          // false leaves the driver's own choice, as without settings
    int Display = OriginDisplay; // or the number of the display whose top-left the window opens at
};

// A display as the window system reports it, in desktop pixels: its whole area and the part
// windows may use (without panels and docks).
struct Rect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
struct DisplayArea {
    Rect Bounds, Usable;
};
struct WindowPlacement {
    int X = 0, Y = 0;
    int Scale = 1;       // the window opens at Scale times the screen's size
    int Display = -1;    // the display it opens on; -1 when none is known
    std::string Warning; // empty, or why the settings were not followed
};
// Where the window opens and at what size: at (originX, originY) unless `video.Display` names a
// display, then at that display's top-left; a display that does not exist is a warning and the
// origin is used. Scale 0 takes the largest multiple of the screen that fits the usable area of
// the display the window opens on; a scale that does not fit it is lowered to the largest that
// does (never below 1), with a warning. The window layer hands it what SDL reports.
WindowPlacement PlaceWindow(const std::vector<DisplayArea>& displays, const VideoOptions& video, int originX,
                            int originY);

} // namespace Platform
