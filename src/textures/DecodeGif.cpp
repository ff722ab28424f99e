// GIF through giflib, read record by record so only the first frame is ever decoded and no
// size is trusted before it is checked.
#include "textures/ImageDecoders.h"
#include "textures/MemoryReader.h"

#include <cstring>
#include <gif_lib.h>

namespace {
// The read callback for giflib, which hands back the reader given to DGifOpen as UserData.
// Returning fewer bytes than asked for makes giflib report a read error, so a truncated file fails
// the decode.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (length < 0) return 0;
    return static_cast<int>(reader->Read(out, static_cast<std::size_t>(length)));
}

// Closes the decoder on every way out of DecodeGIF; Gif is null when opening failed.
struct GifCloser {
    GifFileType* Gif;
    ~GifCloser() {
        int error = 0;
        if (Gif) DGifCloseFile(Gif, &error);
    }
};

void PutColour(std::uint8_t* to, const GifColorType& colour) {
    to[0] = colour.Red;
    to[1] = colour.Green;
    to[2] = colour.Blue;
    to[3] = 255;
}

// Reads the first image record's pixels onto the screen-sized picture.
DecodeStatus ReadFrame(GifFileType* gif, PixelImage& image) {
    // Valid only just after an image record type was read. It fills gif->Image, including the
    // frame's own colour table if it has one.
    if (DGifGetImageDesc(gif) == GIF_ERROR) return DecodeStatus::Undecodable;
    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
        return DecodeStatus::Undecodable;
    // Checked apart from the screen size, because the row list and line buffer below are sized by
    // the frame, which may be larger than the screen.
    if (!ImageSizeAllowed(static_cast<std::uint64_t>(frame.Width), static_cast<std::uint64_t>(frame.Height)))
        return DecodeStatus::BadSize;
    // The frame's own colour table wins over the global one.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0) return DecodeStatus::Undecodable;

    // Interlaced frames deliver rows in four passes.
    static constexpr int PassStart[] = {0, 4, 2, 1};
    // For a height of 10 the passes give rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: each
    // row once.
    static constexpr int PassStep[] = {8, 8, 4, 2};
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(frame.Height));
    if (frame.Interlace) {
        for (int pass = 0; pass < 4; ++pass)
            for (int y = PassStart[pass]; y < frame.Height; y += PassStep[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < frame.Height; ++y)
            order.push_back(y);
    }

    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Used for an index past the end of the table, such as 7 in a table of 4 colours.
    const GifColorType black{0, 0, 0};
    for (const int y : order) {
        // Rows are decoded in file order from one compressed stream, so even a row that will be
        // clipped has to be read to reach the next.
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return DecodeStatus::Undecodable;
        const std::int64_t screenY = static_cast<std::int64_t>(frame.Top) + y;
        // Goes on rather than stopping: in an interlaced frame a row below the screen can be
        // followed by one inside it, as row 8 is by row 4.
        if (screenY >= image.Height) continue; // a frame hanging off the screen is clipped
        // Screen row screenY from the top is our row Height - 1 - screenY.
        std::uint8_t* row =
            &image.Pixels[(image.Height - 1 - static_cast<std::size_t>(screenY)) * image.Width * 4];
        for (int x = 0; x < frame.Width; ++x) {
            const std::int64_t screenX = static_cast<std::int64_t>(frame.Left) + x;
            // Columns only increase, so the rest of the line is outside too; writing it would
            // spill into the neighbouring row.
            if (screenX >= image.Width) break;
            // The transparent index keeps the colour the table stores for it.
            const GifColorType& colour = line[x] < map->ColorCount ? map->Colors[line[x]] : black;
            PutColour(row + screenX * 4, colour);
        }
    }
    return DecodeStatus::Ok;
}
} // namespace

DecodeStatus DecodeGIF(const std::uint8_t* data, std::size_t size, PixelImage& image) {
    // Declared before the closer so that it is destroyed after it: the decoder keeps a pointer to
    // this reader until it is closed.
    MemoryReader reader{data, size, 0};
    int error = 0;
    GifCloser closer{DGifOpen(&reader, ReadFromMemory, &error)};
    GifFileType* gif = closer.Gif;
    if (!gif) return DecodeStatus::Undecodable;
    // Tested before the casts below, which would turn a negative size into a huge one.
    if (gif->SWidth <= 0 || gif->SHeight <= 0) return DecodeStatus::BadSize;
    if (!ImageSizeAllowed(static_cast<std::uint64_t>(gif->SWidth), static_cast<std::uint64_t>(gif->SHeight)))
        return DecodeStatus::BadSize;

    // Decoded into a local picture, so the caller's image stays unchanged on failure.
    PixelImage picture;
    picture.Width = static_cast<std::uint32_t>(gif->SWidth);
    picture.Height = static_cast<std::uint32_t>(gif->SHeight);
    picture.BytesPerPixel = 4;
    picture.Pixels.assign(static_cast<std::size_t>(picture.Width) * picture.Height * 4, 0);
    // Shows wherever the frame doesn't cover the screen; black if there is no global table or the
    // index lies outside it.
    GifColorType background{0, 0, 0};
    if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount)
        background = gif->SColorMap->Colors[gif->SBackGroundColor];
    for (std::size_t i = 0; i < picture.Pixels.size(); i += 4)
        PutColour(&picture.Pixels[i], background);

    // Skips extensions until the first image record, whose result ends the loop whether it decoded
    // or not.
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return DecodeStatus::Undecodable;
        if (record == TERMINATE_RECORD_TYPE) return DecodeStatus::Undecodable; // no frame at all
        if (record == IMAGE_DESC_RECORD_TYPE) {
            const DecodeStatus status = ReadFrame(gif, picture);
            if (status == DecodeStatus::Ok) image = std::move(picture);
            return status;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return DecodeStatus::Undecodable;
            // An extension is a chain of blocks, and giflib sets block to null at its end. The
            // whole chain must be consumed, or the next record type would be read from the middle
            // of it.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return DecodeStatus::Undecodable;
            }
        }
    }
}
