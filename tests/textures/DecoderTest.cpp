// Decoders on bytes in memory: every format, the odd encodings, and hostile headers.
#include "ImageFixtures.h"
#include "textures/ImageDecoders.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Pictures are written to byte strings by the fixture writers, decoded through Decode and compared
// pixel by pixel with the picture that went in. Decoded images store the bottom row first, while
// pictures count rows from the top, so comparisons go through PixelAt, which turns the row round
// and fills in a missing alpha. Later tests shorten or patch the bytes at fixed header offsets to
// reach the refusals, and check that a failed decode leaves the caller's image as it was. The last
// tests cover choosing a format from a path, colour keying and the failure texts.
const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The length is passed beside the pointer, so zero bytes inside a file count as data and an empty
// string arrives as a size of 0.
DecodeStatus Decode(ImageFormat format, const std::string& file, PixelImage& image) {
    return DecodeImage(format, Bytes(file), file.size(), image);
}

// The decoded pixel at picture position (x, y from the top), as 0xRRGGBBAA.
std::uint32_t PixelAt(const PixelImage& image, std::uint32_t x, std::uint32_t yFromTop) {
    // With Height 3, the top row (0) is stored row 2 and the bottom row (2) is stored row 0. The
    // arithmetic is unsigned, so yFromTop must be below Height or the row wraps to a huge index.
    const std::size_t row = image.Height - 1 - yFromTop;
    const std::uint8_t* p = &image.Pixels[(row * image.Width + x) * image.BytesPerPixel];
    // Three-byte pixels have no alpha to read and count as opaque, so 24-bit and 32-bit results
    // compare with the same expected value.
    const std::uint32_t alpha = image.BytesPerPixel == 4 ? p[3] : 0xFF;
    // Only the first channel needs the cast: a byte promotes to int, and 0xFF shifted by 24 would
    // not fit a signed 32-bit value.
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | alpha;
}

// Channels are compared one at a time, alpha included, because a difference of the whole numbers
// would mislead: 0x00FF and 0x0100 are 1 apart as numbers but 255 apart in one channel.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// A picture with a distinct pixel in each corner shows flips and mirrors.
Picture Corners() {
    // Five pixels of three bytes make 15-byte rows, so a format that pads rows to four bytes, as
    // BMP does, must skip one byte per row. A decoder that forgets this shears the picture.
    Picture p(5, 3, White);
    p.Set(0, 0, Red);
    p.Set(4, 0, Green);
    p.Set(0, 2, Blue);
    p.Set(4, 2, Magenta);
    return p;
}

TEST(Decoders, EveryFormatGivesBottomRowFirstOpaqueRgba) {
    const Picture picture = Corners();
    struct Case {
        const char* Name;
        ImageFormat Format;
        std::string File;
        int Tolerance;
    };
    // The TGA braces hold the image type, the bits per pixel, the colour map field and whether
    // type 10 is written as runs or as raw packets.
    const Case cases[] = {
        {"bmp", ImageFormat::BMP, WriteBMP(picture), 0},
        {"png rgb", ImageFormat::PNG, WritePNG(picture, PngKind::Rgb), 0},
        {"png palette", ImageFormat::PNG, WritePNG(picture, PngKind::Palette), 0},
        {"png interlaced", ImageFormat::PNG, WritePNG(picture, PngKind::Interlaced), 0},
        {"gif", ImageFormat::GIF, WriteGIF(picture), 0},
        {"gif interlaced", ImageFormat::GIF, WriteGIF(picture, true), 0},
        {"tga 24", ImageFormat::TGA, WriteTGA(picture, {2, 24, 0, false}), 0},
        {"tga 32", ImageFormat::TGA, WriteTGA(picture, {2, 32, 0, false}), 0},
        {"tga rle", ImageFormat::TGA, WriteTGA(picture, {10, 32, 0, true}), 0},
    };
    for (const Case& c : cases) {
        PixelImage image;
        // These are ASSERTs because PixelAt indexes the buffer without a check: after a failed
        // decode or a wrong size the loop below could read past its end.
        ASSERT_EQ(Decode(c.Format, c.File, image), DecodeStatus::Ok) << c.Name;
        ASSERT_EQ(image.Width, 5u) << c.Name;
        ASSERT_EQ(image.Height, 3u) << c.Name;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(PixelAt(image, x, y), picture.At(x, y)) << c.Name << " at " << x << "," << y;
    }
}

TEST(Decoders, JpegColourAndGrey) {
    // JPEG is lossy: flat 8 x 8 blocks keep their colour within a few steps.
    Picture picture = RedOverBlue(16, 16);
    PixelImage image;
    ASSERT_EQ(Decode(ImageFormat::JPG, WriteJPG(picture), image), DecodeStatus::Ok);
    // Rows 2 and 13 lie well away from the middle of the picture, where red meets blue and lossy
    // coding blurs most.
    EXPECT_TRUE(Near(PixelAt(image, 3, 2), Red, 6)) << std::hex << PixelAt(image, 3, 2);
    EXPECT_TRUE(Near(PixelAt(image, 3, 13), Blue, 6)) << std::hex << PixelAt(image, 3, 13);
    // The stored byte is read directly because PixelAt would report 255 for a three-byte image
    // too. In such an image this byte would be the red of the second pixel, near 0 in the blue
    // bottom row.
    EXPECT_EQ(image.Pixels[3], 255);

    Picture grey(8, 8, 0x808080FF);
    ASSERT_EQ(Decode(ImageFormat::JPG, WriteJPG(grey, JpegKind::Grey), image), DecodeStatus::Ok);
    EXPECT_TRUE(Near(PixelAt(image, 4, 4), 0x808080FF, 2)) << "grey expands to three equal channels";
}

TEST(Decoders, PngTransparencyAndDepthsAreDropped) {
    Picture picture(4, 4, Green);
    picture.Set(1, 1, 0xFF000000); // fully transparent red: stays red, becomes opaque
    picture.Set(2, 2, 0x0000FF80);
    // The alphas reach the decoder by different routes, beside each colour in RGBA and in a
    // separate list for a palette, yet the result must be the same opaque colours.
    for (PngKind kind : {PngKind::Rgba, PngKind::PaletteWithTransparency, PngKind::Interlaced}) {
        PixelImage image;
        ASSERT_EQ(Decode(ImageFormat::PNG, WritePNG(picture, kind), image), DecodeStatus::Ok);
        EXPECT_EQ(PixelAt(image, 1, 1), Red) << static_cast<int>(kind);
        EXPECT_EQ(PixelAt(image, 2, 2), Blue) << static_cast<int>(kind);
        EXPECT_EQ(PixelAt(image, 0, 0), Green) << static_cast<int>(kind);
    }
    Picture grey(4, 2, 0x404040FF);
    grey.Set(3, 1, 0xC0C0C0FF);
    for (PngKind kind : {PngKind::Grey, PngKind::Grey16}) {
        PixelImage image;
        ASSERT_EQ(Decode(ImageFormat::PNG, WritePNG(grey, kind), image), DecodeStatus::Ok);
        EXPECT_EQ(PixelAt(image, 0, 0), 0x404040FFu) << static_cast<int>(kind);
        EXPECT_EQ(PixelAt(image, 3, 1), 0xC0C0C0FFu) << static_cast<int>(kind);
    }
}

TEST(Decoders, GifTransparentIndexKeepsItsStoredColour) {
    Picture picture(4, 4, Green);
    picture.Set(0, 0, Red); // palette index 1 after green? the writer numbers colours as met
    PixelImage image;
    // Green is met first, so it is index 0: mark it transparent.
    ASSERT_EQ(Decode(ImageFormat::GIF, WriteGIF(picture, false, 0), image), DecodeStatus::Ok);
    // PixelAt includes alpha, so these comparisons fail if a pixel loses either its colour or its
    // opacity.
    EXPECT_EQ(PixelAt(image, 1, 1), Green);
    EXPECT_EQ(PixelAt(image, 0, 0), Red);
}

// Every pixel of a decoded picture against the picture written, alpha forced opaque.
void ExpectOpaquePicture(const PixelImage& image, const Picture& written, const std::string& name) {
    // The loops below run over the written size, so a smaller decoded image would be read out of
    // range without these checks. An ASSERT here leaves only this helper: the calling test goes on
    // to its next case, and each picture reports at most one wrong pixel.
    ASSERT_EQ(image.Width, static_cast<std::uint32_t>(written.Width)) << name;
    ASSERT_EQ(image.Height, static_cast<std::uint32_t>(written.Height)) << name;
    for (int y = 0; y < written.Height; ++y)
        for (int x = 0; x < written.Width; ++x)
            ASSERT_EQ(PixelAt(image, x, y), written.At(x, y) | 0xFF)
                << name << " at " << x << "," << y << ": " << std::hex << PixelAt(image, x, y);
}

TEST(Decoders, PngEveryColourTypeAndDepth) {
    // Greys exact at each depth (multiples of 255 / (2^depth - 1)), with alphas to be dropped.
    const auto greys = [](std::uint32_t light, std::uint32_t dark) {
        // Five pixels do not fill whole bytes at the low depths: a row is 5 bits at depth 1, 10 at
        // depth 2 and 20 at depth 4. Each row must therefore start again on a byte boundary.
        Picture p(5, 3, light << 24 | light << 16 | light << 8 | 0xFF);
        p.Set(0, 0, dark << 24 | dark << 16 | dark << 8 | 0x40);
        // At depth 1 light and dark are both 0xFF, so this black corner is the only pixel that
        // tells a decoded picture from a plain white one.
        p.Set(4, 2, 0x000000FF);
        return p;
    };
    Picture colours = Corners();
    colours.Set(2, 1, 0x12345600); // fully transparent: keeps its colour
    // Corners has five colours, one more than two bits can index, so its magenta corner gives way
    // to white.
    Picture four = Corners();
    four.Set(4, 2, White); // four colours fill a 2-bit palette
    struct Case {
        const char* Name;
        PngOptions Options;
        Picture Written;
    };
    // The braces hold colour type and depth, then interlacing, then palette alphas. The colours
    // picture has six colours, hence its palette depth of 4.
    const Case cases[] = {
        {"grey 1", {PngColour::Grey, 1}, greys(0xFF, 0xFF)},
        {"grey 2", {PngColour::Grey, 2}, greys(0xAA, 0x55)},
        {"grey 4", {PngColour::Grey, 4}, greys(0xEE, 0x11)},
        {"grey 8", {PngColour::Grey, 8}, greys(0xC3, 0x3C)},
        {"grey 16", {PngColour::Grey, 16}, greys(0xC3, 0x3C)},
        {"grey alpha 8", {PngColour::GreyAlpha, 8}, greys(0xC3, 0x3C)},
        {"grey alpha 16", {PngColour::GreyAlpha, 16}, greys(0xC3, 0x3C)},
        {"rgb 16", {PngColour::Rgb, 16}, colours},
        {"rgba 16", {PngColour::Rgba, 16}, colours},
        {"palette 2", {PngColour::Palette, 2}, four},
        {"palette 4 with alphas", {PngColour::Palette, 4, false, true}, colours},
        {"rgba 16 interlaced", {PngColour::Rgba, 16, true}, colours},
    };
    for (const Case& c : cases) {
        PixelImage image;
        ASSERT_EQ(Decode(ImageFormat::PNG, WritePNG(c.Written, c.Options), image), DecodeStatus::Ok)
            << c.Name;
        ExpectOpaquePicture(image, c.Written, c.Name);
    }
}

TEST(Decoders, GifFramePlacementPalettesAndInterlacing) {
    const std::uint32_t background = 0x336699FF;
    // A 3 x 6 frame at (1, 2) on a 6 x 9 screen: six rows cover every interlace pass.
    const auto onScreen = [&] {
        // Pixels outside the frame are not in the frame's data, so they can come out right only if
        // the decoder fills the screen with the background colour first.
        Picture p(6, 9, background);
        // Interlaced, the six rows are stored in the order 0, 4, 2, 1, 3, 5. Alternating colours
        // expose a decoder that keeps that order: it would show three green rows and then three
        // red ones.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 3; ++x)
                p.Set(1 + x, 2 + y, y % 2 ? Red : Green);
        // This is the frame's last pixel, 1 + 2 across and 2 + 5 down. It catches a frame that is
        // shifted or ends early, which the repeating rows could hide.
        p.Set(3, 7, White);
        return p;
    };
    struct Case {
        const char* Name;
        bool Interlaced, LocalPalette, SecondFrame;
    };
    const Case cases[] = {
        {"sub-frame on the background", false, false, false},
        {"interlaced sub-frame", true, false, false},
        {"local colour table", false, true, false},
        {"first frame only", false, false, true},
        {"all together", true, true, true},
    };
    for (const Case& c : cases) {
        GifOptions options;
        options.Left = 1, options.Top = 2, options.FrameWidth = 3, options.FrameHeight = 6;
        options.Background = background;
        options.Interlaced = c.Interlaced, options.LocalPalette = c.LocalPalette,
        options.SecondFrame = c.SecondFrame;
        const Picture written = onScreen();
        PixelImage image;
        ASSERT_EQ(Decode(ImageFormat::GIF, WriteGIF(written, options), image), DecodeStatus::Ok) << c.Name;
        ExpectOpaquePicture(image, written, c.Name);
    }
}

TEST(Decoders, BmpLayouts) {
    Picture picture = Corners();
    picture.Set(2, 1, 0x12345640); // a 32-bit file's alpha is dropped, the colour kept
    struct Case {
        const char* Name;
        BmpOptions Options;
    };
    // The braces hold the bit depth, then flags for top-down rows, the OS/2 core header and RLE8.
    // One expected picture serves every layout, so a top-down file must end up in the same
    // bottom-first order as the others.
    const Case cases[] = {
        {"8-bit palette", {8}},
        {"8-bit top-down", {8, true}},
        {"24-bit top-down", {24, true}},
        {"32-bit with alpha", {32}},
        {"32-bit top-down", {32, true}},
        {"OS/2 core 8-bit", {8, false, true}},
        {"OS/2 core 24-bit", {24, false, true}},
        {"RLE8", {8, false, false, true}},
    };
    for (const Case& c : cases) {
        PixelImage image;
        ASSERT_EQ(Decode(ImageFormat::BMP, WriteBMP(picture, c.Options), image), DecodeStatus::Ok) << c.Name;
        ExpectOpaquePicture(image, picture, c.Name);
    }
    // Literal stretches and runs in one RLE8 row.
    Picture mixed(9, 2, Green);
    // The top row becomes blue, red, blue, red, blue and then four greens. No two of the first
    // five neighbours match, so they suit a literal stretch, and RLE8 pads a literal of odd length
    // with one byte.
    for (int x = 0; x < 5; ++x)
        mixed.Set(x, 0, x % 2 ? Red : Blue);
    PixelImage image;
    ASSERT_EQ(Decode(ImageFormat::BMP, WriteBMP(mixed, {8, false, false, true}), image), DecodeStatus::Ok);
    ExpectOpaquePicture(image, mixed, "RLE8 literal and runs");
}

TEST(Decoders, JpegProgressiveDecodesAndCmykIsRefused) {
    PixelImage image;
    ASSERT_EQ(Decode(ImageFormat::JPG, WriteJPG(RedOverBlue(16, 16), JpegKind::Progressive), image),
              DecodeStatus::Ok);
    EXPECT_TRUE(Near(PixelAt(image, 3, 2), Red, 6)) << std::hex << PixelAt(image, 3, 2);
    EXPECT_TRUE(Near(PixelAt(image, 3, 13), Blue, 6)) << std::hex << PixelAt(image, 3, 13);

    // Four-ink pictures have no conversion to our colour: refused as a whole, the caller's
    // picture untouched, and the user told which file.
    image.Width = 3;
    // Five bytes of 1 with a width of 3 match no real picture, so any write by the decoder would
    // show in the checks below.
    image.Pixels.assign(5, 1);
    EXPECT_EQ(Decode(ImageFormat::JPG, WriteJPG(RedOverBlue(16, 16), JpegKind::Cmyk), image),
              DecodeStatus::Undecodable);
    EXPECT_EQ(image.Width, 3u);
    EXPECT_EQ(image.Pixels.size(), 5u);
    EXPECT_EQ(FailureMessage(ImageFormat::JPG, DecodeStatus::Undecodable, false, "ink.jpg").Text,
              "Couldn't load JPG - \"ink.jpg\"");
}

TEST(Decoders, TgaRunLengthMatchesRaw) {
    // 128-pixel rows make every packet a full run (c = 255).
    Picture picture(128, 4, Red);
    // The picture's bottom row is the first one stored, so swapped rows would put blue at the top.
    for (int x = 0; x < 128; ++x)
        picture.Set(x, 3, Blue);
    PixelImage raw, runs, packets;
    ASSERT_EQ(Decode(ImageFormat::TGA, WriteTGA(picture, {2, 32, 0, false}), raw), DecodeStatus::Ok);
    const std::string runFile = WriteTGA(picture, {10, 32, 0, true});
    // Byte 18 is the first after the 18-byte header. In a packet byte the top bit marks a run and
    // the low seven bits hold the count less one, so 255 is a run of 127 + 1 = 128 pixels.
    ASSERT_EQ(static_cast<std::uint8_t>(runFile[18]), 255) << "the fixture must use full runs";
    ASSERT_EQ(Decode(ImageFormat::TGA, runFile, runs), DecodeStatus::Ok);
    ASSERT_EQ(Decode(ImageFormat::TGA, WriteTGA(picture, {10, 32, 0, false}), packets), DecodeStatus::Ok);
    // The raw file serves as the reference for both packed ones. The two pixel checks that follow
    // tie it to the picture, since three equally wrong buffers would also compare equal.
    EXPECT_EQ(raw.Pixels, runs.Pixels);
    EXPECT_EQ(raw.Pixels, packets.Pixels);
    EXPECT_EQ(PixelAt(raw, 0, 0), Red);
    EXPECT_EQ(PixelAt(raw, 0, 3), Blue);
}

TEST(Decoders, TgaIgnoresDescriptorAndIdField) {
    Picture picture = RedOverBlue(2, 2);
    std::string file = WriteTGA(picture, {2, 24, 0, false});
    file[17] = 0x20; // "top-left origin": still read bottom row first, so the picture flips
    file[0] = 5;     // an identification field length that must not shift the pixels
    PixelImage image;
    ASSERT_EQ(Decode(ImageFormat::TGA, file, image), DecodeStatus::Ok);
    // A 24-bit TGA keeps three bytes per pixel after decoding, so code that uses the image must go
    // by BytesPerPixel and not assume four.
    EXPECT_EQ(image.BytesPerPixel, 3);
    // Only header bytes were changed, so the colours stay where they were written. Skipping five
    // bytes for the identification field would have left 7 of the 12 pixel bytes.
    EXPECT_EQ(PixelAt(image, 0, 1), Blue);
    EXPECT_EQ(PixelAt(image, 0, 0), Red);
}

TEST(Decoders, TgaChecksInTheirOrder) {
    const Picture p(2, 2, Red);
    struct Case {
        const char* Name;
        std::string File;
        DecodeStatus Expected;
    };
    // Files with two faults fix the order of the checks. Type 1 with a map and 8 bits reports its
    // type, so the type comes first; type 2 with a map and 16 bits reports the map, so the map
    // comes before the depth. The cut raw file has 11 of the 12 bytes that 2 x 2 pixels need.
    const Case cases[] = {
        {"16-bit true colour", WriteTGA(p, {2, 16, 0, false}), DecodeStatus::TgaDepth},
        {"type 1 colour-mapped", WriteTGA(p, {1, 8, 1, false}), DecodeStatus::TgaNotTrueColour},
        {"type 3 grey", WriteTGA(p, {3, 8, 0, false}), DecodeStatus::TgaNotTrueColour},
        {"type 2 with a colour map", WriteTGA(p, {2, 24, 1, false}), DecodeStatus::TgaColourMapped},
        {"type 2, colour map and 16 bits", WriteTGA(p, {2, 16, 1, false}), DecodeStatus::TgaColourMapped},
        {"truncated raw", WriteTGA(p, {2, 24, 0, false}).substr(0, 18 + 11), DecodeStatus::Undecodable},
        {"header only", WriteTGA(p, {2, 24, 0, false}).substr(0, 18), DecodeStatus::Undecodable},
        {"short header", std::string(17, '\0'), DecodeStatus::Undecodable},
        {"truncated rle", WriteTGA(p, {10, 24, 0, false}).substr(0, 18 + 1 + 9), DecodeStatus::Undecodable},
        {"zero width", WriteTGA(Picture(0, 2), {2, 24, 0, false}), DecodeStatus::BadSize},
        {"over 4096 x 4096 pixels",
         [] {
             std::string f = WriteTGA(Picture(1, 1), {2, 24, 0, false});
             // Bytes 12 to 15 are width and height, here 65535 each. The file still holds a single
             // pixel, so BadSize and not Undecodable shows that the size is judged before the
             // amount of data.
             f[12] = f[13] = f[14] = f[15] = '\xFF';
             return f;
         }(),
         DecodeStatus::BadSize},
    };
    for (const Case& c : cases) {
        PixelImage image;
        EXPECT_EQ(Decode(ImageFormat::TGA, c.File, image), c.Expected) << c.Name;
        EXPECT_TRUE(image.Pixels.empty()) << c.Name << ": a failure leaves no partial picture";
    }
}

TEST(Decoders, TgaPacketsPastTheLastPixelAreClipped) {
    // 2 x 2 = 4 pixels; a run of 128 and a raw packet of 128 with only 4 pixels of data.
    std::string header = WriteTGA(Picture(2, 2), {10, 24, 0, false}).substr(0, 18);
    PixelImage image;
    // The run's one pixel is stored blue, green, red, so bytes 01 02 03 come out as 0x030201. The
    // explicit length keeps the string to exactly those three bytes.
    const std::string run = header + "\xFF" + std::string("\x01\x02\x03", 3);
    ASSERT_EQ(Decode(ImageFormat::TGA, run, image), DecodeStatus::Ok);
    EXPECT_EQ(PixelAt(image, 1, 1), 0x030201FFu);
    // 0x7F announces 128 raw pixels, or 384 bytes, but the 12 bytes present fill all four pixels.
    // Decoding must stop at the last pixel and not demand the rest of the packet.
    const std::string raw = header + "\x7F" + std::string(12, '\x05');
    ASSERT_EQ(Decode(ImageFormat::TGA, raw, image), DecodeStatus::Ok);
    // A raw packet promising more than the data hold, before the last pixel, is cut short.
    const std::string cut = header + "\x7F" + std::string(9, '\x05');
    PixelImage none;
    EXPECT_EQ(Decode(ImageFormat::TGA, cut, none), DecodeStatus::Undecodable);
    EXPECT_EQ(Decode(ImageFormat::TGA, header, none), DecodeStatus::Undecodable) << "no packets at all";
}

TEST(Decoders, GarbageAndHostileSizesAreRefused) {
    const std::string garbage = "not an image at all, just text";
    // TGA is not in this list because its header has no signature: text would be read as header
    // fields and judged by their values.
    for (ImageFormat format : {ImageFormat::BMP, ImageFormat::PNG, ImageFormat::GIF, ImageFormat::JPG}) {
        PixelImage image;
        EXPECT_NE(Decode(format, garbage, image), DecodeStatus::Ok) << static_cast<int>(format);
        EXPECT_NE(Decode(format, "", image), DecodeStatus::Ok) << static_cast<int>(format);
        EXPECT_TRUE(image.Pixels.empty());
    }
    // Each format's own size fields patched to claim a huge picture.
    std::string bmp = WriteBMP(Picture(2, 2));
    // The width is four bytes at offset 18, lowest first: 00 00 01 00 is 65536. The fourth byte is
    // already zero in a file two pixels wide.
    bmp[18] = bmp[19] = '\0', bmp[20] = '\x01'; // width 65536
    std::string gif = WriteGIF(Picture(2, 2));
    gif[6] = gif[7] = gif[8] = gif[9] = '\xFF'; // screen 65535 x 65535
    std::string jpg = WriteJPG(Picture(8, 8));
    // FF C0 opens the baseline frame header. After the marker come two length bytes and one
    // precision byte, then height at +5 and width at +7, two bytes each.
    const size_t sof = jpg.find("\xFF\xC0");
    // A failed search returns npos, and adding to it would wrap to small offsets and patch the
    // wrong bytes.
    ASSERT_NE(sof, std::string::npos);
    jpg[sof + 5] = jpg[sof + 6] = jpg[sof + 7] = jpg[sof + 8] = '\x7F'; // 32639 x 32639
    std::string png = WritePNG(Picture(2, 2), PngKind::Rgb);
    // PNG sizes are stored highest byte first, and 0x1388 is 5000. That makes 25,000,000 pixels,
    // above the 4096 x 4096 limit of 16,777,216.
    png[18] = png[22] = '\x13', png[19] = png[23] = '\x88'; // 5000 x 5000: each side fine, too many pixels
    // The checksum covers the chunk's 4-byte type and 13 bytes of data, 17 from offset 12, and is
    // stored highest byte first at offset 29. Without a new one the header would be corrupt, and
    // the size check would not be what is tested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    // One image serves all the refusals below, so the single emptiness check at the end covers
    // every one of them.
    PixelImage image;
    EXPECT_EQ(Decode(ImageFormat::BMP, bmp, image), DecodeStatus::BadSize);
    EXPECT_EQ(Decode(ImageFormat::GIF, gif, image), DecodeStatus::BadSize);
    EXPECT_EQ(Decode(ImageFormat::JPG, jpg, image), DecodeStatus::BadSize);
    EXPECT_EQ(Decode(ImageFormat::PNG, png, image), DecodeStatus::BadSize);
    // An old-style (12-byte) header cut off right after its 65531 x 65534 size: refused from the
    // size alone, before anything is allocated for it.
    const std::string coreCut("BM>\0\0\0\0\x01&\0\0[\0\0\x0C\0\0\0\xFB\xFF\xFE\xFF\xFE\xF6\x08", 25);
    EXPECT_EQ(Decode(ImageFormat::BMP, coreCut, image), DecodeStatus::BadSize);
    // Cut short after a valid header: refused, never half a picture.
    const std::string pngFull = WritePNG(RedOverBlue(), PngKind::Rgb);
    EXPECT_EQ(Decode(ImageFormat::PNG, pngFull.substr(0, pngFull.size() / 2), image),
              DecodeStatus::Undecodable);
    const std::string gifFull = WriteGIF(RedOverBlue());
    // A GIF ends with a one-byte block terminator and a one-byte trailer, so losing eight bytes
    // also cuts into the compressed pixels.
    EXPECT_EQ(Decode(ImageFormat::GIF, gifFull.substr(0, gifFull.size() - 8), image),
              DecodeStatus::Undecodable);
    EXPECT_TRUE(image.Pixels.empty());
}

TEST(FormatOfPath, LastFourCharactersInAnyCase) {
    // The dot is one of the four characters: ".gif" alone is enough, while "xbmp" and "bmp" are
    // not. In "x.jpeg" the last four are "jpeg", and a trailing space pushes the dot out of reach.
    const std::pair<const char*, ImageFormat> cases[] = {
        {"wall.bmp", ImageFormat::BMP}, {"WALL.BMP", ImageFormat::BMP}, {"a\\b.Bmp", ImageFormat::BMP},
        {"x.jpg", ImageFormat::JPG},    {"x.tga", ImageFormat::TGA},    {"x.PnG", ImageFormat::PNG},
        {"x.gif", ImageFormat::GIF},    {".gif", ImageFormat::GIF},     {"x.jpeg", ImageFormat::None},
        {"x.dds", ImageFormat::None},   {"bmp", ImageFormat::None},     {"", ImageFormat::None},
        {"x.bmp ", ImageFormat::None},  {"xbmp", ImageFormat::None},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(FormatOfPath(path), format) << path;
}

TEST(ColorKey, BottomLeftColourBecomesTransparent) {
    Picture picture(3, 2, Green);
    picture.Set(0, 1, Magenta); // bottom-left
    picture.Set(2, 0, Magenta);
    picture.Set(1, 0, 0xFF00FEFF); // near magenta stays opaque
    PixelImage image;
    ASSERT_EQ(Decode(ImageFormat::BMP, WriteBMP(picture), image), DecodeStatus::Ok);
    // The key is the colour of the first stored pixel, since the bottom row comes first. It must
    // match exactly: 0xFF00FE differs from magenta by 1 in blue and keeps its alpha.
    ApplyColorKey(image);
    // Only alpha is checked, which leaves the keyed pixels' colour open. PixelAt gives 255 for
    // three-byte pixels, so a 0 here also proves that the image has an alpha channel.
    EXPECT_EQ(PixelAt(image, 0, 1) & 0xFF, 0u);
    EXPECT_EQ(PixelAt(image, 2, 0) & 0xFF, 0u);
    EXPECT_EQ(PixelAt(image, 1, 0) & 0xFF, 255u);
    EXPECT_EQ(PixelAt(image, 1, 1) & 0xFF, 255u);
}

TEST(FailureMessage, TextsAndCaptions) {
    const std::string path = "textures\\\xF1\xF2\xE5\xED\xE0.png"; // Cyrillic in Windows-1251
    const ReaderMessage png = FailureMessage(ImageFormat::PNG, DecodeStatus::Undecodable, false, path);
    // The path's Windows-1251 bytes are converted for the message, not copied, so the name can be
    // read in the text.
    EXPECT_EQ(png.Text, "Couldn't load PNG - \"textures\\стена.png\"");
    EXPECT_EQ(png.Caption, "PNG Unit");
    // With the third argument true, a JPG failure is captioned "BMP Unit" and the TGA text below
    // leaves out the format's name.
    EXPECT_EQ(FailureMessage(ImageFormat::JPG, DecodeStatus::Undecodable, true, "a.jpg").Caption, "BMP Unit");
    EXPECT_EQ(FailureMessage(ImageFormat::TGA, DecodeStatus::Undecodable, true, "a.tga").Text,
              "Couldn't load - \"a.tga\"");
    // An unsupported depth has its own sentence, so the reader learns which files would work.
    EXPECT_EQ(FailureMessage(ImageFormat::TGA, DecodeStatus::TgaDepth, false, "a.tga").Text,
              "Couldn't load \"a.tga\". Only 24 and 32 bit TGA files supported.");
}

} // namespace
