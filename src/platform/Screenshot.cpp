// PNG screenshots through libpng, for automation and tests.
#include "platform/Screenshot.h"

#include "common/Screen.h"

#include <SDL_opengl.h>
#include <png.h>

#include <cstdio>
#include <vector>

namespace Platform {

namespace {
constexpr int ShotWidth = ScreenWidth;
constexpr int ShotHeight = ScreenHeight;
} // namespace

bool WriteScreenshot(const std::string& file) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(ShotWidth) * ShotHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, ShotWidth, ShotHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());

    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write screenshot %s\n", file.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, ShotWidth, ShotHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // OpenGL hands the bottom row first; a picture file starts at the top.
    for (int row = ShotHeight - 1; row >= 0; --row)
        png_write_row(png, pixels.data() + static_cast<std::size_t>(row) * ShotWidth * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

} // namespace Platform
