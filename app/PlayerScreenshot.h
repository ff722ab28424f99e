// F12: the player's screenshots. A new press of the key, seen in the key table before a frame
// runs, asks the platform for a picture of that frame; the picture is written into the
// screenshots folder as drask-YYYYMMDD-HHMMSS-mmm.png and reported where the player looks (a
// notice) and where scripts look (the path on standard output, a failure on standard error).
#pragma once

#include <string>

struct PlayerScreenshotState {
    bool KeyWasDown = false; // F12 as the previous frame saw it: a held key takes one picture
};
PlayerScreenshotState& PlayerScreenshots();
void ResetPlayerScreenshots();

// Before the frame runs: one picture per press, real or scripted, however quickly released (the
// key table keeps a quick tap for one frame). Without a screenshots folder F12 takes none.
void NoteScreenshotKey();
// After the frame: writes the picture taken at its buffer swap, if one was, and reports it. A
// frame that presented nothing leaves the request for the next one that does.
void SaveScreenshotTaken();
