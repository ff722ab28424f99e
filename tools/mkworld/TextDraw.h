// Anti-aliased text on generated pictures, through FreeType with a face found by fontconfig.
#pragma once

#include "mkworld/Image.h"

#include <memory>
#include <string>

class TextDraw {
  public:
    // `pattern` is a fontconfig pattern such as "Liberation Sans:bold".
    explicit TextDraw(const std::string& pattern);
    ~TextDraw();
    TextDraw(const TextDraw&) = delete;
    TextDraw& operator=(const TextDraw&) = delete;

    // False, with Error() saying why, when no usable face was found.
    bool Ok() const;
    const std::string& Error() const;

    // Width in pixels of an ASCII line at `pixelSize`.
    int Measure(const std::string& text, int pixelSize);
    // Blends the line's glyph coverage in `colour` with its baseline starting at (x, baseline).
    void Draw(Image& image, const std::string& text, int pixelSize, int x, int baseline, Pixel colour);

  private:
    struct State;
    std::unique_ptr<State> Impl;
};
