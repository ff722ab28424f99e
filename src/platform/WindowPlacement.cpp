// Where the window opens and how large, from the displays the window system reports and the
// player's settings. Pure, so a table of desktops can test it: with one display under Xvfb there is
// no other way to see a second monitor.
#include "platform/WindowPlacement.h"

#include "common/Screen.h"

#include <algorithm>

namespace Platform {
namespace {

bool Contains(const Rect& r, int x, int y) {
    return x >= r.X && y >= r.Y && x < r.X + r.Width && y < r.Y + r.Height;
}

std::string SizeText(const Rect& r) {
    return std::to_string(r.Width) + " x " + std::to_string(r.Height);
}

} // namespace

WindowPlacement PlaceWindow(const std::vector<DisplayArea>& displays, const VideoOptions& video, int originX,
                            int originY) {
    WindowPlacement place;
    place.X = originX;
    place.Y = originY;
    const int count = static_cast<int>(displays.size());
    if (video.Display != OriginDisplay) {
        if (video.Display >= 0 && video.Display < count) {
            place.Display = video.Display;
            place.X = displays[video.Display].Bounds.X;
            place.Y = displays[video.Display].Bounds.Y;
        } else {
            place.Warning =
                "video.display = " + std::to_string(video.Display) + ": there is no such display (" +
                (count == 1 ? std::string("one display, number 0")
                            : std::to_string(count) + " displays, 0 to " + std::to_string(count - 1)) +
                "); the window opens at (" + std::to_string(originX) + ", " + std::to_string(originY) + ")";
        }
    }
    // The display the window opens on: the one holding its top-left corner, else the first.
    for (int i = 0; place.Display < 0 && i < count; ++i)
        if (Contains(displays[i].Bounds, place.X, place.Y)) place.Display = i;
    if (place.Display < 0 && count > 0) place.Display = 0;

    place.Scale = std::max(video.Scale, 1);
    if (place.Display < 0) return place; // nothing to measure: the asked-for size
    const Rect& usable = displays[place.Display].Usable;
    const int fits = std::max(1, std::min(usable.Width / ScreenWidth, usable.Height / ScreenHeight));
    if (video.Scale <= 0) {
        place.Scale = fits;
    } else if (video.Scale > fits) {
        place.Scale = fits;
        const std::string lowered = "video.scale = " + std::to_string(video.Scale) +
                                    " does not fit display " + std::to_string(place.Display) + " (" +
                                    SizeText(usable) + " usable); using " + std::to_string(fits);
        place.Warning = place.Warning.empty() ? lowered : place.Warning + "; " + lowered;
    }
    return place;
}

} // namespace Platform
