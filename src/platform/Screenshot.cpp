// PNG screenshots through libpng, for automation and tests.
#include "platform/Screenshot.h"

#include "common/Screen.h"

#include <SDL_opengl.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Platform {

namespace {
constexpr int ShotWidth = ScreenWidth;
constexpr int ShotHeight = ScreenHeight;
} // namespace

bool WriteScreenshot(const std::string& file) {
    std::string reason;
    if (WriteScreenshot(file, ShotWidth, ShotHeight, reason)) return true;
    std::fprintf(stderr, "drask: cannot write the screenshot \"%s\" (%s)\n", file.c_str(), reason.c_str());
    return false;
}

bool WriteScreenshot(const std::string& file, int width, int height, std::string& reason) {
    if (width <= 0 || height <= 0) {
        reason = "the window has no pixels";
        return false;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());

    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        reason = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        const int error = errno;
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        reason = error != 0 ? std::strerror(error) : "the PNG could not be encoded";
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // OpenGL hands the bottom row first; a picture file starts at the top.
    for (int row = height - 1; row >= 0; --row)
        png_write_row(png, pixels.data() + static_cast<std::size_t>(row) * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    const bool lost = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || lost) {
        reason = errno != 0 ? std::strerror(errno) : "the file could not be written";
        return false;
    }
    return true;
}

} // namespace Platform
