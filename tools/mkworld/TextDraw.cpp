// FreeType renders the glyphs; fontconfig turns a family name into a font file, the same way
// the engine's own fonts are found.
#include "mkworld/TextDraw.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

// Turns a fontconfig pattern into one open FreeType face, then measures and paints single lines of
// text with it. The constructor does all the lookup, and any failure leaves Face null and Error
// set, after which Measure returns 0 and Draw leaves the picture alone. Measure and Draw share
// that face and its single glyph slot: each sets its own pixel size first, and each glyph must be
// used before the next is loaded.
struct TextDraw::State {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    std::string Error;
};

TextDraw::TextDraw(const std::string& pattern) : Impl(std::make_unique<State>()) {
    std::string file;
    if (FcInit()) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
        if (pat) {
            // Both substitutions have to run before FcFontMatch, which expects a pattern already
            // completed by the configured rules and defaults.
            FcConfigSubstitute(nullptr, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult result;
            FcPattern* match = FcFontMatch(nullptr, pat, &result);
            FcChar8* path = nullptr;
            // The path string belongs to `match`, so it is copied into `file` before the pattern
            // is destroyed.
            if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
                file = reinterpret_cast<const char*>(path);
            if (match) FcPatternDestroy(match);
            FcPatternDestroy(pat);
        }
    }
    if (file.empty()) {
        Impl->Error = "fontconfig found no font for \"" + pattern + "\"";
        return;
    }
    if (FT_Init_FreeType(&Impl->Library) != 0) {
        Impl->Error = "FreeType failed to start";
        return;
    }
    if (FT_New_Face(Impl->Library, file.c_str(), 0, &Impl->Face) != 0) {
        Impl->Face = nullptr;
        Impl->Error = "FreeType cannot open " + file;
    }
}

TextDraw::~TextDraw() {
    // The face goes before the library that owns it. After a failed constructor either may be
    // null, hence the two tests.
    if (Impl->Face) FT_Done_Face(Impl->Face);
    if (Impl->Library) FT_Done_FreeType(Impl->Library);
}

bool TextDraw::Ok() const {
    return Impl->Face != nullptr;
}
const std::string& TextDraw::Error() const {
    return Impl->Error;
}

int TextDraw::Measure(const std::string& text, int pixelSize) {
    if (!Ok()) return 0;
    FT_Set_Pixel_Sizes(Impl->Face, 0, pixelSize);
    long advance = 0;
    for (unsigned char c : text)
        if (FT_Load_Char(Impl->Face, c, FT_LOAD_DEFAULT) == 0) advance += Impl->Face->glyph->advance.x;
    // Advances are in 1/64 pixel and are summed before truncating: three of 416 (6.5 pixels) give
    // 1248 >> 6 = 19, where truncating each would give 18.
    return static_cast<int>(advance >> 6);
}

void TextDraw::Draw(Image& image, const std::string& text, int pixelSize, int x, int baseline, Pixel colour) {
    if (!Ok()) return;
    FT_Face face = Impl->Face;
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    long penX = static_cast<long>(x) << 6;
    for (unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const int left = static_cast<int>(penX >> 6) + g->bitmap_left;
        // bitmap_top counts upwards from the baseline while picture rows count downwards, hence
        // the subtraction: baseline 20 and bitmap_top 9 start at row 11.
        const int top = baseline - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
                if (px < 0 || py < 0 || px >= image.Width || py >= image.Height) continue;
                const int cover = g->bitmap.buffer[row * g->bitmap.pitch + col];
                if (cover == 0) continue;
                Pixel& d = image.At(px, py);
                auto blend = [cover](std::uint8_t dst, std::uint8_t src) {
                    // Weighted mean with rounding: src 200 over dst 100 at cover 128 gives 38427 /
                    // 255 = 150. Cover 255 yields src exactly.
                    return static_cast<std::uint8_t>((src * cover + dst * (255 - cover) + 127) / 255);
                };
                d.R = blend(d.R, colour.R);
                d.G = blend(d.G, colour.G);
                d.B = blend(d.B, colour.B);
            }
        penX += g->advance.x;
    }
}
