// Bitmap fonts: fontconfig picks the face (so "Arial" lands on a metric-compatible face), FreeType
// renders one-bit glyphs, iconv reads the upper half of the character codes in the font's code page.
#include "platform/BitmapFont.h"

#include "common/Cp1251.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H       // FT_GlyphSlot_Embolden: bold asked of a family without a bold face
#include FT_TRUETYPE_TABLES_H // the OS/2 table's cell ascent and descent
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace Platform {
namespace {

// What a height of 0 asks for: the cell of a plain screen font.
constexpr int DefaultCellHeight = 16;
// Weights from this one up are bold, as the window system rounds them.
constexpr int BoldThreshold = 600;

struct FontRecord {
    FT_Face Face = nullptr;
    int Height = 0;       // as asked for, before the screen scale
    std::string CodePage; // the 8-bit code page of character codes 0x80..0xFF
    FontInfo Info;
    // Advances of codes 0..255 in window pixels at the current size, measured when first asked
    // and forgotten when the size changes; empty until then.
    std::vector<float> Advances;
};

// Lists compiled from a font, remembered so a change of screen scale can compile them again.
struct CompiledRange {
    Handle Font;
    std::uint32_t First, Count, ListBase;
};

struct BitmapFontState {
    FT_Library Library = nullptr;
    bool FontconfigReady = false;
    std::vector<std::unique_ptr<FontRecord>> Fonts; // handle = position + 1; never shrinks
    Handle Selected = 0;                            // the one device context's font
    double Scale = 1.0;                             // window pixels per screen pixel
    std::vector<CompiledRange> Compiled;
};

BitmapFontState Fonts;

FontRecord* FindFont(Handle font) {
    if (font == 0 || font > Fonts.Fonts.size()) return nullptr;
    return Fonts.Fonts[font - 1].get();
}

// One converted run of bytes; an empty result means the bytes have no meaning in that code page.
std::string Convert(const std::string& bytes, const char* from, const char* to) {
    std::string out;
    return ConvertText(bytes, from, to, out) ? out : std::string();
}

// The Unicode character a code stands for; 0 for a control code or a byte the code page leaves
// undefined (0x98 in Windows-1251).
std::uint32_t CodePoint(std::uint32_t code, const std::string& codePage) {
    if (code < 0x20 || code == 0x7F) return 0;
    if (code < 0x80) return code;
    if (code > 0xFF) return code;
    const std::string utf32 = Convert(std::string(1, static_cast<char>(code)), codePage.c_str(), "UTF-32LE");
    if (utf32.size() != 4) return 0;
    const auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(utf32[i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

bool EnsureLibraries() {
    if (!Fonts.FontconfigReady) Fonts.FontconfigReady = FcInit();
    if (!Fonts.Library && FT_Init_FreeType(&Fonts.Library) != 0) Fonts.Library = nullptr;
    return Fonts.FontconfigReady && Fonts.Library;
}

// The installed face nearest to the request: family, weight and, for the Cyrillic code page,
// a face that covers Russian.
bool MatchFace(const std::string& familyUtf8, int weight, bool cyrillic, std::string& file, int& index) {
    FcPattern* pattern = FcPatternCreate();
    if (!familyUtf8.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= BoldThreshold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (cyrillic) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ru"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    FcPatternDestroy(match);
    return found;
}

// Sizes the face so that a positive height is the cell (the window-system ascent plus descent)
// and a negative one the em square, and records the resulting metrics.
void SizeFace(FontRecord& font, int height) {
    FT_Face face = font.Face;
    long cellUnits = face->ascender - face->descender;
    long ascentUnits = face->ascender;
    // The OS/2 table's clipping ascent and descent are what the window system calls the cell.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            cellUnits = os2->usWinAscent + os2->usWinDescent;
            ascentUnits = os2->usWinAscent;
        }
    }
    if (cellUnits <= 0) cellUnits = face->units_per_EM;
    if (height == 0) height = DefaultCellHeight;
    // On a scaled screen the glyphs are rasterised at the size they cover, so text stays sharp.
    if (Fonts.Scale != 1.0) height = static_cast<int>(std::lround(height * Fonts.Scale));
    if (height == 0) height = 1;
    const double emPixels =
        height > 0 ? static_cast<double>(height) * face->units_per_EM / static_cast<double>(cellUnits)
                   : static_cast<double>(-height);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(emPixels * 64.0)), 72, 72);
    font.Advances.clear();
    const FT_Fixed scale = face->size->metrics.y_scale;
    font.Info.CellHeight = static_cast<int>((FT_MulFix(cellUnits, scale) + 32) >> 6);
    font.Info.Ascent = static_cast<int>((FT_MulFix(ascentUnits, scale) + 32) >> 6);
    font.Info.CharacterHeight = static_cast<int>((FT_MulFix(face->units_per_EM, scale) + 32) >> 6);
}

// Loads the glyph a code draws into the face's slot, bold as the font asks; false when the code
// draws nothing: control codes and undefined bytes are not characters and do not advance.
bool LoadCodeGlyph(const FontRecord& font, std::uint32_t code) {
    const std::uint32_t codePoint = CodePoint(code, font.CodePage);
    if (codePoint == 0) return false;
    // A character the face lacks shows the face's missing-glyph box (glyph 0), as on screen text
    // everywhere, rather than vanishing.
    const FT_UInt glyph = FT_Get_Char_Index(font.Face, codePoint);
    if (FT_Load_Glyph(font.Face, glyph, FT_LOAD_TARGET_MONO) != 0) return false;
    if (font.Info.SyntheticBold) FT_GlyphSlot_Embolden(font.Face->glyph);
    return true;
}

// Whole window pixels, as glBitmap moves the raster position.
float SlotAdvance(FT_GlyphSlot slot) {
    return static_cast<float>((slot->advance.x + 32) >> 6);
}

// One glyph as a glBitmap call: the rows turned bottom first, the origin on the baseline.
void CompileGlyph(const FontRecord& font, std::uint32_t code, GLuint list) {
    glNewList(list, GL_COMPILE);
    if (LoadCodeGlyph(font, code)) {
        FT_GlyphSlot slot = font.Face->glyph;
        const bool rendered =
            FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        const GLfloat advance = SlotAdvance(slot);
        const FT_Bitmap& bitmap = slot->bitmap;
        if (rendered && bitmap.width > 0 && bitmap.rows > 0) {
            const unsigned stride = (bitmap.width + 7) / 8;
            const unsigned pitch = static_cast<unsigned>(std::abs(bitmap.pitch));
            std::vector<GLubyte> rows(static_cast<std::size_t>(stride) * bitmap.rows);
            for (unsigned r = 0; r < bitmap.rows; ++r) {
                // r counts from the top of the glyph; a negative pitch stores the rows bottom first.
                const unsigned char* src = bitmap.buffer + (bitmap.pitch > 0 ? r : bitmap.rows - 1 - r) *
                                                               static_cast<std::size_t>(pitch);
                std::copy(src, src + stride,
                          rows.begin() + static_cast<std::ptrdiff_t>((bitmap.rows - 1 - r) * stride));
            }
            glBitmap(static_cast<GLsizei>(bitmap.width), static_cast<GLsizei>(bitmap.rows),
                     static_cast<GLfloat>(-slot->bitmap_left),
                     static_cast<GLfloat>(static_cast<int>(bitmap.rows) - slot->bitmap_top), advance, 0,
                     rows.data());
        } else {
            glBitmap(0, 0, 0, 0, advance, 0, nullptr); // a blank such as the space only moves on
        }
    }
    glEndList();
}

float CodeAdvance(const FontRecord& font, std::uint32_t code) {
    return LoadCodeGlyph(font, code) ? SlotAdvance(font.Face->glyph) : 0.0f;
}

} // namespace

Handle CreateFont(int height, int weight, std::uint32_t charSet, const std::string& faceName) {
    if (!EnsureLibraries()) {
        std::fprintf(stderr, "Fonts: the font libraries could not be started\n");
        return 0;
    }
    auto font = std::make_unique<FontRecord>();
    font->CodePage = charSet == RussianCharset ? "CP1251" : "CP1252";
    // Face names are 8-bit text in the same code page as the characters.
    const std::string family =
        faceName.empty() ? std::string() : Convert(faceName, font->CodePage.c_str(), "UTF-8");
    std::string file;
    int index = 0;
    if (!MatchFace(family, weight, charSet == RussianCharset, file, index) ||
        FT_New_Face(Fonts.Library, file.c_str(), index, &font->Face) != 0) {
        std::fprintf(stderr, "Fonts: no usable font for \"%s\"\n", faceName.c_str());
        return 0;
    }
    font->Info.File = file;
    font->Info.SyntheticBold = weight >= BoldThreshold && !(font->Face->style_flags & FT_STYLE_FLAG_BOLD);
    font->Height = height;
    SizeFace(*font, height);
    Fonts.Fonts.push_back(std::move(font));
    return static_cast<Handle>(Fonts.Fonts.size());
}

Handle SelectObject(Handle dc, Handle font) {
    if (dc == 0 || !FindFont(font)) return 0;
    const Handle previous = Fonts.Selected;
    Fonts.Selected = font;
    return previous;
}

namespace {
void CompileRange(const FontRecord& font, std::uint32_t first, std::uint32_t count, std::uint32_t listBase) {
    // Display lists copy the bitmap at compile time under the unpack state; ours is tightly packed.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::uint32_t i = 0; i < count; ++i)
        CompileGlyph(font, first + i, listBase + i);
    glPopClientAttrib();
}
} // namespace

bool UseFontBitmaps(Handle dc, std::uint32_t first, std::uint32_t count, std::uint32_t listBase) {
    const FontRecord* font = dc ? FindFont(Fonts.Selected) : nullptr;
    if (!font || listBase == 0) return false;
    CompileRange(*font, first, count, listBase);
    auto same = [&](const CompiledRange& r) { return r.ListBase == listBase; };
    Fonts.Compiled.erase(std::remove_if(Fonts.Compiled.begin(), Fonts.Compiled.end(), same),
                         Fonts.Compiled.end());
    Fonts.Compiled.push_back(CompiledRange{Fonts.Selected, first, count, listBase});
    return true;
}

void SetFontScale(double scale, bool recompile) {
    if (scale <= 0 || scale == Fonts.Scale) return;
    Fonts.Scale = scale;
    for (auto& font : Fonts.Fonts)
        SizeFace(*font, font->Height);
    if (!recompile) return;
    for (const CompiledRange& range : Fonts.Compiled)
        if (const FontRecord* font = FindFont(range.Font))
            CompileRange(*font, range.First, range.Count, range.ListBase);
}

bool GetCharWidths(Handle font, std::uint32_t first, std::uint32_t count, float* widths) {
    FontRecord* record = FindFont(font);
    if (!record) return false;
    // Loading a glyph costs far more than a lookup, and text is measured every frame it is shown.
    constexpr std::uint32_t CachedCodes = 256;
    if (record->Advances.empty()) {
        record->Advances.resize(CachedCodes);
        for (std::uint32_t code = 0; code < CachedCodes; ++code)
            record->Advances[code] = CodeAdvance(*record, code);
    }
    const auto scale = static_cast<float>(Fonts.Scale);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t code = first + i;
        widths[i] = (code < CachedCodes ? record->Advances[code] : CodeAdvance(*record, code)) / scale;
    }
    return true;
}

bool GetFontInfo(Handle font, FontInfo& info) {
    const FontRecord* record = FindFont(font);
    if (!record) return false;
    info = record->Info;
    return true;
}

void ResetBitmapFonts() {
    for (auto& font : Fonts.Fonts)
        if (font->Face) FT_Done_Face(font->Face);
    if (Fonts.Library) FT_Done_FreeType(Fonts.Library);
    const bool fontconfigReady = Fonts.FontconfigReady; // fontconfig keeps its configuration for the process
    Fonts = BitmapFontState{};
    Fonts.FontconfigReady = fontconfigReady;
}

} // namespace Platform
