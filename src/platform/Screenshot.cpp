// Pictures of the frame: read from the back buffer at the buffer swap, encoded as PNG with libpng
// in memory and written whole through WriteFileAtomically.
#include "platform/Screenshot.h"

#include "common/Screen.h"
#include "platform/PlatformState.h"

#include <SDL_opengl.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace Platform {
namespace {

// What libpng's callbacks write to. It lives on the heap: after libpng's long jump back, local
// variables changed since the jump was set would have indeterminate values.
struct PngOutput {
    // Grows with each AppendBytes call. EncodePng moves it out only after the last write
    // succeeded, so a half-encoded file never reaches the caller.
    std::string Bytes;
    // Set by KeepError just before it jumps; still empty when the failure came without a text, and
    // the reason then has no bracketed part.
    std::string Error;
};

// libpng hands over the file in pieces, in order; the io pointer is the PngOutput that EncodePng
// registered with png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<PngOutput*>(png_get_io_ptr(png))->Bytes.append(reinterpret_cast<const char*>(data), length);
}
// Memory has nothing to flush, but the callback must be given: with a null one libpng falls back
// to its own flush, which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

// libpng reports an error by a long jump; its text becomes the reason.
void KeepError(png_structp png, png_const_charp message) {
    static_cast<PngOutput*>(png_get_error_ptr(png))->Error = message ? message : "";
    // An error callback must not return to libpng. The jump lands in EncodePng's setjmp, which
    // then yields 1.
    png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

} // namespace

// A size that is not positive gives an empty picture of 0 x 0, which EncodePng turns down with a
// reason.
FramePicture ReadBackBuffer(int width, int height) {
    FramePicture picture;
    if (width <= 0 || height <= 0) return picture;
    picture.Width = width;
    picture.Height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> bottomFirst(rowBytes * height);
    // By default OpenGL pads each row to a multiple of 4 bytes: a width of 801 has rows of 2403
    // bytes, padded to 2404, which would slant the picture and run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read before the swap, since the back buffer's contents are undefined after it.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomFirst.data());
    // OpenGL hands the bottom row first; a picture starts at the top.
    picture.Rgb.resize(bottomFirst.size());
    // With a height of 600, row 0 of the picture is copied from row 599 of the buffer.
    for (int row = 0; row < height; ++row)
        std::copy_n(bottomFirst.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes, rowBytes,
                    picture.Rgb.data() + static_cast<std::size_t>(row) * rowBytes);
    return picture;
}

// Only raises a flag; CaptureAtSwap does the reading and lowers it again.
void RequestFrameCapture() {
    State().CaptureRequested = true;
}

// False leaves `picture` as it was. The stored picture is moved out, so a second call returns
// false until another capture is taken.
bool TakeFrameCapture(FramePicture& picture) {
    PlatformState& s = State();
    if (!s.HaveCapture) return false;
    picture = std::move(s.Capture);
    s.Capture = FramePicture{};
    s.HaveCapture = false;
    return true;
}

// `bytes` is set only on success and `reason` only on failure.
bool EncodePng(const FramePicture& picture, std::string& bytes, std::string& reason) {
    if (picture.Width <= 0 || picture.Height <= 0) {
        reason = "the window has no pixels";
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width) * 3;
    // The row loop below trusts this size: 800 x 600 needs exactly 1440000 bytes.
    if (picture.Rgb.size() != rowBytes * picture.Height) {
        reason = "the picture's pixels do not match its size";
        return false;
    }
    const auto output = std::make_unique<PngOutput>();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, output.get(), KeepError, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The order matters: png_jmpbuf needs a valid `png`. setjmp gives 0 on the first pass, and the
    // branch is entered again from any later libpng call that fails, so one cleanup serves both
    // cases.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        const std::string& error = output->Error;
        reason = "the PNG could not be encoded" + (error.empty() ? std::string() : " (" + error + ")");
        return false;
    }
    png_set_write_fn(png, output.get(), AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width), static_cast<png_uint_32>(picture.Height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < picture.Height; ++row)
        png_write_row(png, picture.Rgb.data() + static_cast<std::size_t>(row) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    bytes = std::move(output->Bytes);
    return true;
}

// A failed encoding fills in both the reason and the message here; after that the file writer
// reports through the same `failure`.
bool WritePng(const std::string& file, const FramePicture& picture, WriteFailure& failure) {
    std::string bytes;
    if (!EncodePng(picture, bytes, failure.Reason)) {
        failure.Message = file + ": cannot be written (" + failure.Reason + ")";
        return false;
    }
    return WriteFileAtomically(file, bytes, failure);
}

// Reads the fixed screen size from the window's bottom left corner, without consulting the screen
// mapping.
bool WriteScreenshot(const std::string& file) {
    WriteFailure failure;
    if (WritePng(file, ReadBackBuffer(ScreenWidth, ScreenHeight), failure)) return true;
    std::fprintf(stderr, "drask: cannot write the screenshot \"%s\" (%s)\n", file.c_str(),
                 failure.Reason.c_str());
    return false;
}

// One read of the buffer serves the command line's shots and the requested capture of the same
// frame. A frame that nobody asked for costs no read.
void CaptureAtSwap(std::uint32_t frame) {
    PlatformState& s = State();
    bool commandLineShot = false;
    for (const Screenshot& shot : s.Settings.Screenshots)
        commandLineShot = commandLineShot || shot.Frame == frame;
    if (!commandLineShot && !s.CaptureRequested) return;
    // The window as the player sees it: the whole drawable, bars included (800 x 600 on a
    // default window).
    const FramePicture picture = ReadBackBuffer(s.Mapping.DrawableWidth, s.Mapping.DrawableHeight);
    // Several shots may name the same frame. A failed one is reported and counted, and the others
    // are still written.
    for (const Screenshot& shot : s.Settings.Screenshots) {
        if (shot.Frame != frame) continue;
        WriteFailure failure;
        if (!WritePng(shot.File, picture, failure)) {
            std::fprintf(stderr, "drask: cannot write the screenshot \"%s\" (%s)\n", shot.File.c_str(),
                         failure.Reason.c_str());
            ++s.FailedScreenshots;
        }
    }
    if (s.CaptureRequested) {
        s.CaptureRequested = false;
        s.Capture = picture;
        s.HaveCapture = true;
    }
}

// Counts the command line's shots only; a failed WriteScreenshot tells its caller instead.
std::uint32_t FailedScreenshots() {
    return State().FailedScreenshots;
}

} // namespace Platform
