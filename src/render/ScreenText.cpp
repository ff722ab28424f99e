// Anchored screen quads and bitmap-font text.
#include "render/ScreenText.h"

#include "platform/BitmapFont.h"
#include "platform/Window.h"
#include "render/BlendModes.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>

namespace {
constexpr std::uint8_t DefaultFontSize = 8;
const char* const DefaultFaceName = "Arial";

// Above this opacity text is blended; the comparison is made in double so that a stored
// single-precision 0.1 (a little above the decimal value) counts as above it.
constexpr double TextBlendThreshold = 0.1;
} // namespace

TDraskFont::TDraskFont() : Visible(true) {}

void TDraskFont::Setup(const std::string& text, std::uint8_t size, const std::string& faceName,
                       TColor4 color) {
    Text = text;
    Color = color;
    if (size == 0) size = DefaultFontSize;
    ListBase = BuildFont(Platform::CurrentDeviceContext(), size,
                         faceName.empty() ? DefaultFaceName : faceName, &PlatformFont);
}

void TDraskFont::Draw(float x, float y, float z) {
    if (!Visible || Text.empty()) return;
    if (static_cast<double>(Color.Alpha) > TextBlendThreshold) SetBlendMode(BlendAlpha);
    glColor4f(Color.Red, Color.Green, Color.Blue, Color.Alpha);
    PrintText(ListBase, Text, x, y, z);
    if (Color.Alpha < 1.0f) SetBlendMode(BlendOff);
}

bool TDraskFont::CharWidths(std::array<float, 256>& widths) const {
    return Platform::GetCharWidths(PlatformFont, 0, static_cast<std::uint32_t>(widths.size()), widths.data());
}

std::int32_t BuildFont(std::uintptr_t dc, std::uint8_t size, const std::string& faceName,
                       std::uintptr_t* font) {
    const auto listBase = static_cast<std::int32_t>(glGenLists(FontListCount));
    const int height = static_cast<std::int8_t>(size); // 128..255 are negative heights
    const Platform::Handle made =
        Platform::CreateFont(height, Platform::FwBold, Platform::RussianCharset, faceName);
    if (font) *font = made;
    // The previous font is neither restored nor released, and this one lives on with its lists.
    Platform::SelectObject(dc, made);
    Platform::UseFontBitmaps(dc, 0, 256, static_cast<std::uint32_t>(listBase));
    return listBase;
}

void PrintText(std::int32_t listBase, const std::string& text, float x, float y, float z) {
    if (text.empty()) return;
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glRasterPos3f(x, y, z); // takes the current colour as the raster colour
    glPushAttrib(GL_LIST_BIT);
    glListBase(static_cast<GLuint>(listBase));
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopAttrib();
    glPopMatrix();
    glEnable(GL_TEXTURE_2D);
}

void DrawQuad2D(std::uint8_t anchor, TColor4 color, float x, float y, float width, float height, float depth,
                std::uint8_t blendMode) {
    SetTextureFilter(0, 0);
    SetBlendMode(blendMode);
    glColor4f(color.Red, color.Green, color.Blue, color.Alpha);
    glPushMatrix();
    switch (anchor) {
    case AnchorTopLeft:
        glTranslatef(x, y + height, 0);
        break;
    case AnchorCentre:
        glTranslatef(x - width / 2, y + height / 2, 0);
        break;
    case AnchorBottomRight:
        glTranslatef(x - width, y, 0);
        break;
    default:
        break; // the quad then spans y -height..0, above the window
    }
    // y grows downwards, so going up the left edge first winds the quad clockwise on screen.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, -depth);
    glTexCoord2f(0, 1);
    glVertex3f(0, -height, -depth);
    glTexCoord2f(1, 1);
    glVertex3f(width, -height, -depth);
    glTexCoord2f(1, 0);
    glVertex3f(width, 0, -depth);
    glEnd();
    glPopMatrix();
}
