// Pictures of the frame: the back buffer read before it is presented, and PNG files written from
// it. Which frames are pictured and where they go is decided above this layer, except for the
// command line's `--screenshot N:FILE.png`, which the layer takes itself at frame N.
#pragma once

#include "common/AtomicFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// RGB pixels, top row first.
struct FramePicture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
};

// Reads the width x height corner of the back buffer at its bottom left (the frame being drawn).
FramePicture ReadBackBuffer(int width, int height);

// Asks for a picture of the next presented frame, read at its buffer swap as the player sees the
// window: the whole drawable on a scaled or full-screen window (letterbox bars included), the
// 800 x 600 screen on a default one. Asking again before that frame asks for the same picture.
void RequestFrameCapture();
// The picture asked for, once it was taken; each picture is handed out once.
bool TakeFrameCapture(FramePicture& picture);

// The picture as PNG file bytes; false with the reason when it cannot be encoded.
bool EncodePng(const FramePicture& picture, std::string& bytes, std::string& reason);
// Writes the picture as a PNG file, whole or not at all (WriteFileAtomically).
bool WritePng(const std::string& file, const FramePicture& picture, WriteFailure& failure);

// The 800 x 600 screen at its default place into `file`. False, after a message on standard error
// naming the file and the reason, when the file can't be written.
bool WriteScreenshot(const std::string& file);

} // namespace Platform
