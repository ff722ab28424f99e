// Screen-space drawing for the menu and the HUD: textured quads placed by an anchor, and lines of
// 8-bit (Windows-1251) text through a bitmap font's display lists. Both are meant for the 2D
// projection, where x and y are window pixels from the top-left and a larger depth lies further back.
#pragma once

#include "common/Color.h"

#include <array>
#include <cstdint>
#include <string>

// Lists a font reserves: one per character code, and one spare that stays empty.
constexpr std::int32_t FontListCount = 257;

class TDraskFont {
  public:
    TDraskFont();

    // Stores the text and colour and builds a new set of lists (earlier ones stay allocated).
    // Size 0 means 8 pixels, an empty face name means "Arial"; Size is read as a signed height.
    void Setup(const std::string& text, std::uint8_t size, const std::string& faceName, TColor4 color);

    // Draws Text with its baseline starting at the raster position (x, y, z). Alpha above 0.1
    // switches to ordinary alpha blending first; alpha below 1 switches blending off afterwards,
    // so opaque text leaves alpha blending on.
    void Draw(float x, float y, float z);

    // How far each of the 256 codes moves the text along, in screen pixels, so a line can be
    // laid out before it is drawn. False before Setup, or when no font could be made.
    bool CharWidths(std::array<float, 256>& widths) const;

    bool Visible = false;
    std::string Text; // callers assign it directly
    std::int32_t ListBase = 0;
    TColor4 Color;                   // callers assign it directly
    std::uintptr_t PlatformFont = 0; // the platform font the lists were made from; 0 for none
};

// Reserves the 257 lists, makes a bold Cyrillic bitmap font of height `size` (read as a signed
// 8-bit number: positive is the cell height, negative the character height) in the device context
// and fills lists 0..255 with its glyphs. Returns the list base; `font`, when given, receives the
// platform font (0 when none could be made).
std::int32_t BuildFont(std::uintptr_t dc, std::uint8_t size, const std::string& faceName,
                       std::uintptr_t* font = nullptr);

// Draws `text` through the lists at `listBase` at raster position (x, y, z) in the current
// colour. A raster position outside the view volume draws nothing. Texturing is on afterwards.
void PrintText(std::int32_t listBase, const std::string& text, float x, float y, float z);

// Where (x, y) lies on a screen quad. Any other value puts the quad just above the window's top edge.
constexpr std::uint8_t AnchorTopLeft = 0;
constexpr std::uint8_t AnchorCentre = 1;
constexpr std::uint8_t AnchorBottomRight = 2;

// Draws the bound texture as a width x height rectangle at depth `depth`, placed by the anchor. Texture row t
// = 0 lies on the bottom edge, so an image stored bottom row first shows upright. Leaves the blend mode and
// colour in force and the bound texture filtered nearest without mipmaps.
void DrawQuad2D(std::uint8_t anchor, TColor4 color, float x, float y, float width, float height, float depth,
                std::uint8_t blendMode);
