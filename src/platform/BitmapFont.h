// Bitmap fonts for OpenGL text: a face found through fontconfig, rasterised by FreeType into one
// glBitmap display list per character code, the upper half of the codes read in the font's code page.
#pragma once

#include "platform/Handle.h"

#include <cstdint>
#include <string>

namespace Platform {

constexpr int FwNormal = 400;
constexpr int FwBold = 700;
constexpr std::uint32_t AnsiCharset = 0;      // codes 0x80..0xFF in Windows-1252
constexpr std::uint32_t RussianCharset = 204; // codes 0x80..0xFF in Windows-1251

// What a font handle resolved to; the engine itself never needs it, tests and diagnostics do.
struct FontInfo {
    std::string File;        // the face file fontconfig chose
    int CellHeight = 0;      // ascent + descent in pixels, the height a positive request asks for
    int CharacterHeight = 0; // em size in pixels, the height a negative request asks for
    int Ascent = 0;          // pixels from the baseline up to the top of the cell
    bool SyntheticBold = false;
};

// A font of `height` pixels: positive asks for that cell height (ascent plus descent), negative
// for that character height (the em square), 0 for the default of a 16-pixel cell. An empty or
// unknown face name gets fontconfig's nearest match, so text never silently disappears.
// Returns 0 only when no scalable font is installed at all.
Handle CreateFont(int height, int weight, std::uint32_t charSet, const std::string& faceName);

// Makes `font` the one the device context draws text with; returns the font selected before.
Handle SelectObject(Handle dc, Handle font);

// Compiles display lists listBase .. listBase + count - 1 for character codes first ..
// first + count - 1 in the selected font. Each list draws its glyph with glBitmap with the
// raster position on the baseline and advances it by the glyph's width. False (lists untouched)
// when the device context has no usable font.
bool UseFontBitmaps(Handle dc, std::uint32_t first, std::uint32_t count, std::uint32_t listBase);

bool GetFontInfo(Handle font, FontInfo& info);

// How far the lists of codes first .. first + count - 1 move the raster position, in screen
// pixels: each glyph's advance at the font's current size divided by the screen scale, so text
// can be laid out before it is drawn. A code that draws nothing measures 0. False (widths
// untouched) for a handle that is no font.
bool GetCharWidths(Handle font, std::uint32_t first, std::uint32_t count, float* widths);

// Window pixels per screen pixel: fonts made from now on, and every font already made, are
// rasterised that much larger. With `recompile` (a current context) the lists compiled so far
// are compiled again at the new size.
void SetFontScale(double scale, bool recompile);

// Releases every font and the rasteriser; handles given out before become invalid.
void ResetBitmapFonts();

} // namespace Platform
