// Image files through the registry into real textures, read back from OpenGL.
#include "GLFixture.h"
#include "ImageFixtures.h"
#include "textures/ImageReaders.h"
#include "textures/TextureList.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Puts image files through the loader and the texture registry into OpenGL, then compares the
// texels, formats and filters read back. The TextureGL tests start in an empty temporary folder
// with a reset registry, so relative paths work and new entries count from index 0. Add writes and
// loads a file, while Read and AlphaBits query a texture and leave it bound, which matters to
// later filter calls. Pictures count rows from the top and Texels from t = 0, so picture row y of
// height H is read as row H - 1 - y.
struct Texels {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgba; // row 0 is t = 0
    // Packs the bytes as Picture::At does, so results compare directly with the 0xRRGGBBAA colour
    // constants.
    std::uint32_t At(int x, int row) const {
        const std::uint8_t* p = &Rgba[static_cast<size_t>((row * Width + x) * 4)];
        return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
};

// Compares the four channels one by one, alpha included, and fails on the first that is too far
// off. The default tolerance leaves room for lossy formats: 0xFE0000FF passes as Red, while
// 0xF00000FF is 15 away and does not.
bool Close(std::uint32_t a, std::uint32_t b, int tolerance = 8) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

class TextureGL : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ResetTextureRegistry();
        // The process id keeps test processes running at the same time out of each other's
        // folders. A folder left under the same name is removed first.
        Root = fs::temp_directory_path() / ("drask-textures-" + std::to_string(::getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "textures");
        // Saved before the change of folder, because TearDown needs it to get back.
        Previous = fs::current_path();
        fs::current_path(Root);
    }
    void TearDown() override {
        // The process leaves Root before deleting it, as some systems refuse to remove a current
        // folder.
        fs::current_path(Previous);
        fs::remove_all(Root);
        ResetTextureRegistry();
    }

    // Writes `bytes` as textures/<name> and adds it; returns the new entry's index.
    static std::int32_t Add(const std::string& name, const std::string& bytes, bool colorKey = false) {
        WriteFile("textures/" + name, bytes);
        // The -5 is no valid index, so a load that never sets its result is noticed.
        std::int32_t index = -5;
        // The file is written with a forward slash but loaded with a backslash, the separator that
        // the loader's messages repeat.
        LoadTexture("textures\\" + name, index, colorKey);
        return index;
    }

    static Texels Read(std::int32_t index) {
        Texels t;
        BindTexture(index);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.Width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.Height);
        t.Rgba.assign(static_cast<size_t>(t.Width * t.Height * 4), 0);
        // Rows come back without padding, which the offset in Texels::At relies on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // OpenGL returns alpha as 255 for a texture without an alpha channel, so opaque formats
        // can be checked through the same RGBA buffer.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.Rgba.data());
        return t;
    }

    static GLint AlphaBits(std::int32_t index) {
        BindTexture(index);
        // A result of 0 means the texture has no alpha channel; -1 would mean that the query wrote
        // nothing.
        GLint bits = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &bits);
        return bits;
    }

    // Runs `action` and returns what it wrote to standard error (the message boxes).
    static std::string Messages(const std::function<void()>& action) {
        // GoogleTest allows one capture of standard error at a time, so `action` must not call
        // Messages itself.
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    }

    fs::path Root, Previous;
};

TEST_F(TextureGL, EveryFormatPutsTheBottomRowAtTZero) {
    const Picture picture = RedOverBlue();
    // The JPEG is larger so that its colour edge falls at row 8, on a border of the 8-row blocks,
    // well away from the rows checked. The numbers for TGA are type, depth, map type and
    // run-length choice.
    const std::pair<const char*, std::string> files[] = {
        {"a.bmp", WriteBMP(picture)},
        {"a.png", WritePNG(picture, PngKind::Rgba)},
        {"a.gif", WriteGIF(picture)},
        {"a.jpg", WriteJPG(RedOverBlue(16, 16))},
        {"a24.tga", WriteTGA(picture, {2, 24, 0, false})},
        {"a32.tga", WriteTGA(picture, {2, 32, 0, false})},
    };
    for (const auto& [name, bytes] : files) {
        const std::string messages = Messages([&] { Add(name, bytes); });
        EXPECT_EQ(messages, "") << name;
        // Add's result is dropped inside the lambda, so the new entry is found as the last one.
        const std::int32_t index = Textures().TextureCount - 1;
        // An assertion rather than an expectation: without a texture there would be nothing to
        // read back.
        ASSERT_NE(Textures().TextureIds[static_cast<size_t>(index)], 0u) << name;
        const Texels t = Read(index);
        ASSERT_GT(t.Width, 0) << name;
        EXPECT_TRUE(Close(t.At(1, 0), Blue)) << name << std::hex << " t=0 row: " << t.At(1, 0);
        EXPECT_TRUE(Close(t.At(1, t.Height - 1), Red))
            << name << std::hex << " top row: " << t.At(1, t.Height - 1);
    }
}

TEST_F(TextureGL, ColorKeyOnAMagentaCorner) {
    Picture picture(8, 8, Green);
    // Picture row 7 of 8 is texel row 0, so this pixel is read as (0, 0). The one at (5, 2) is
    // read as (5, 5).
    picture.Set(0, 7, Magenta); // bottom-left: the key
    picture.Set(5, 2, Magenta);
    const std::int32_t keyed = Add("keyed.bmp", WriteBMP(picture), true);
    const Texels t = Read(keyed);
    EXPECT_EQ(t.At(0, 0) & 0xFF, 0u) << "the corner itself";
    EXPECT_EQ(t.At(5, 5) & 0xFF, 0u) << "another magenta pixel";
    // Green pixels beside each keyed one must stay opaque, showing that the key goes by colour and
    // does not spread to neighbours.
    EXPECT_EQ(t.At(1, 0) & 0xFF, 255u);
    EXPECT_EQ(t.At(5, 4) & 0xFF, 255u);
    EXPECT_GT(AlphaBits(keyed), 0);

    // The same picture without the key keeps its magenta as an ordinary colour.
    const std::int32_t plain = Add("plain.bmp", WriteBMP(picture), false);
    EXPECT_EQ(AlphaBits(plain), 0) << "a BMP without the key has no alpha channel";
    EXPECT_EQ(Read(plain).At(0, 0), 0xFF00FFFFu);
}

TEST_F(TextureGL, PngWithAlphaLoadsOpaque) {
    // With alpha 0 in the file, a loader that kept alpha or multiplied the colour by it would fail
    // the exact comparison below.
    Picture picture(4, 4, 0x00FF0000); // green, fully transparent
    picture.Set(1, 1, 0xFF000080);
    const Texels t = Read(Add("alpha.png", WritePNG(picture, PngKind::Rgba)));
    EXPECT_TRUE(Close(t.At(0, 0), Green, 0)) << std::hex << t.At(0, 0);
    // Picture row 1 of 4 is texel row 4 - 1 - 1 = 2. Half-transparent red must come back as full,
    // opaque red.
    EXPECT_TRUE(Close(t.At(1, 2), Red, 0)) << std::hex << t.At(1, 2);
}

TEST_F(TextureGL, TgaAlphaAndRunLength) {
    // A row of 128 pixels is exactly the longest run one packet can hold, so the encoded file has
    // four full packets, one for each row.
    Picture picture(128, 4, 0x11223380); // half-transparent in a 32-bit file
    for (int x = 0; x < 128; ++x)
        picture.Set(x, 0, Red);
    const std::int32_t raw32 = Add("raw.tga", WriteTGA(picture, {2, 32, 0, false}));
    const std::int32_t rle32 = Add("rle.tga", WriteTGA(picture, {10, 32, 0, true}));
    const std::int32_t raw24 = Add("raw24.tga", WriteTGA(picture, {2, 24, 0, false}));
    const Texels raw = Read(raw32), rle = Read(rle32), opaque = Read(raw24);
    // The raw file serves as the reference for the run-length one, over the whole buffer.
    EXPECT_EQ(raw.Rgba, rle.Rgba) << "run-length and raw give the same pixels";
    // Texel row 0 is the picture's last row, still the fill colour; texel row 3 is the red row set
    // above.
    EXPECT_TRUE(Close(raw.At(3, 0), 0x11223380)) << std::hex << raw.At(3, 0);
    EXPECT_TRUE(Close(raw.At(3, 3), Red));
    EXPECT_EQ(AlphaBits(raw24), 0) << "a 24-bit TGA has no alpha";
    EXPECT_EQ(opaque.At(3, 0) & 0xFF, 255u);
}

TEST_F(TextureGL, TgaFailuresShowTheirMessagesAndAddAnEmptyEntry) {
    const Picture p(2, 2, Red);
    // Keeps the 18-byte header of a 2 by 2 picture and adds one packet: 0xFF announces 128 equal
    // pixels where only 4 fit. The colour bytes are blue 0x10, green 0x80, red 0xF0, hence
    // 0xF08010FF below.
    std::string overrun = WriteTGA(Picture(2, 2), {10, 24, 0, false}).substr(0, 18) + "\xFF\x10\x80\xF0";
    // The texts are compared whole, so \"24 and 32 bit\" for a wrong depth and \"24 and 32bit\"
    // for a wrong image type must stay distinct. The cut at 25 bytes leaves 7 of the 12 pixel
    // bytes, and \"short\" is less than a header.
    const std::pair<std::string, std::string> cases[] = {
        {WriteTGA(p, {2, 16, 0, false}),
         "TGA File Error: Couldn't load \"textures\\x.tga\". Only 24 and 32 bit TGA "
         "files supported.\n"},
        {WriteTGA(p, {1, 8, 1, false}),
         "TGA File Error: Couldn't load \"textures\\x.tga\". Only 24 and 32bit TGA "
         "supported.\n"},
        {WriteTGA(p, {3, 8, 0, false}),
         "TGA File Error: Couldn't load \"textures\\x.tga\". Only 24 and 32bit TGA "
         "supported.\n"},
        {WriteTGA(p, {2, 24, 1, false}), "TGA File Error: Couldn't load \"textures\\x.tga\". Colormapped TGA "
                                         "files not supported.\n"},
        {WriteTGA(p, {2, 24, 0, false}).substr(0, 25),
         "TGA File Error: Couldn't read file \"textures\\x.tga\".\n"},
        {"short", "TGA File Error: Couldn't read file \"textures\\x.tga\".\n"},
    };
    // The same file name is used again for each case, yet each load must add an entry of its own,
    // with texture id 0.
    for (const auto& [bytes, expected] : cases) {
        const std::int32_t before = Textures().TextureCount;
        std::int32_t index = -5;
        EXPECT_EQ(Messages([&] { index = Add("x.tga", bytes); }), expected);
        EXPECT_EQ(index, before) << "the entry is added all the same";
        EXPECT_EQ(Textures().TextureIds[static_cast<size_t>(index)], 0u);
    }
    // A run past the last pixel paints what fits and nothing more.
    std::int32_t index = -5;
    EXPECT_EQ(Messages([&] { index = Add("overrun.tga", overrun); }), "");
    EXPECT_TRUE(Close(Read(index).At(1, 1), 0xF08010FFu)) << std::hex << Read(index).At(1, 1);
}

TEST_F(TextureGL, ReaderFailuresNameTheirReader) {
    // These files are never written. The texts are matched exactly, including the .jpg one, which
    // starts with \"BMP Unit\".
    const std::pair<const char*, const char*> cases[] = {
        {"gone.bmp", "BMP Unit: Couldn't load BMP - \"textures\\gone.bmp\"\n"},
        {"gone.png", "PNG Unit: Couldn't load PNG - \"textures\\gone.png\"\n"},
        {"gone.gif", "GIF Unit: Couldn't load GIF - \"textures\\gone.gif\"\n"},
        {"gone.jpg", "BMP Unit: Couldn't load JPG - \"textures\\gone.jpg\"\n"},
        {"gone.tga", "TGA Unit: Couldn't load - \"textures\\gone.tga\"\n"},
    };
    for (const auto& [name, expected] : cases) {
        std::int32_t index = -5;
        // LoadTexture is called directly because Add would create the file. The entry must still
        // be made, under the name without its folder.
        EXPECT_EQ(Messages([&] { LoadTexture(std::string("textures\\") + name, index, false); }), expected);
        EXPECT_EQ(Textures().TextureNames[static_cast<size_t>(index)], name);
        EXPECT_EQ(Textures().TextureIds[static_cast<size_t>(index)], 0u);
    }
    // Present but not decodable, and a name with no reader at all (no message).
    EXPECT_EQ(Messages([&] { Add("text.png", "plain text"); }),
              "PNG Unit: Couldn't load PNG - \"textures\\text.png\"\n");
    EXPECT_EQ(Messages([&] {
                  // The bytes are a valid JPEG, so the missing texture shows that the reader is
                  // chosen by the extension .jpeg and not by the content.
                  Add("a.jpeg", WriteJPG(RedOverBlue()));
                  Add("b.dds", "x");
              }),
              "");
    // Five missing files, text.png, a.jpeg and b.dds make 8 entries; the last two are at 6 and 7.
    EXPECT_EQ(Textures().TextureCount, 8);
    EXPECT_EQ(Textures().TextureIds[6], 0u);
    EXPECT_EQ(Textures().TextureIds[7], 0u);
    GLint bound = -1;
    BindTextureId(Textures().TextureIds[0]);
    BindTexture(6);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "binding an entry without texture binds none";
}

TEST_F(TextureGL, LoadTextureLookupRules) {
    WriteFile("textures/a.bmp", WriteBMP(RedOverBlue()));
    std::int32_t first = -5, second = -5;
    // The same path is loaded twice on purpose, giving two entries with one stored name for the
    // bare-name lookup further down.
    LoadTexture("textures\\a.bmp", first, false);
    LoadTexture("textures\\a.bmp", second, false);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1) << "a path with a folder never matches a stored name";
    EXPECT_NE(Textures().TextureIds[0], Textures().TextureIds[1]);
    EXPECT_NE(Textures().TextureIds[0], 0u);
    EXPECT_EQ(Textures().TextureNames[0], "a.bmp");

    std::int32_t bare = -5;
    const GLuint before = Textures().TextureIds[1];
    // This call asks for the colour key, but a found name returns the existing entry as it is, so
    // the texture id must not change.
    LoadTexture("a.bmp", bare, true);
    EXPECT_EQ(bare, 1) << "the later of two equal names wins";
    EXPECT_EQ(Textures().TextureCount, 2) << "nothing loaded";
    EXPECT_EQ(Textures().TextureIds[1], before);

    std::int32_t lowered = -5;
    // No entry is named A.bmp, so the loader tries the path itself, relative to Root. The picture
    // lies in textures, so the load fails but still adds entry 2.
    EXPECT_EQ(Messages([&] { LoadTexture("A.bmp", lowered, false); }),
              "BMP Unit: Couldn't load BMP - \"A.bmp\"\n");
    EXPECT_EQ(lowered, 2) << "names compare byte for byte";

    // Only the counter is raised, not the vectors. The index must therefore stay at -5 and the
    // names at the three added before.
    Textures().TextureCount = MaxTextureCount; // a full registry takes nothing more
    std::int32_t full = -5;
    LoadTexture("textures\\a.bmp", full, false);
    EXPECT_EQ(full, -5);
    EXPECT_EQ(Textures().TextureNames.size(), 3u);
}

TEST_F(TextureGL, TextureListFillsTheRegistryInOrder) {
    fs::create_directories("Sys/Saves/textures");
    WriteFile("Sys/Saves/textures/wall.bmp", WriteBMP(RedOverBlue()));
    WriteFile("Sys/Saves/textures/grass.jpg", WriteJPG(RedOverBlue()));
    // The first line is the number of entries, and each entry is a file name followed by its
    // colour key digit. The count of 3 ends the list before ignored.bmp, and the lone 5 is an
    // entry with a digit but no name.
    WriteFile("Sys/Saves/textures.drasktex", "3\r\nwall.bmp1\r\ngrass.jpg0\r\n5\r\nignored.bmp0\r\n");
    // The path without an extension stands for both the .drasktex list and the folder that holds
    // its pictures.
    EXPECT_EQ(Messages([] { LoadTextureList("Sys\\Saves\\textures"); }), "");
    ASSERT_EQ(Textures().TextureCount, 3);
    EXPECT_EQ(Textures().TextureNames[0], "wall.bmp");
    EXPECT_EQ(Textures().TextureNames[1], "grass.jpg");
    EXPECT_EQ(Textures().TextureNames[2], "") << "a single digit names no file";
    EXPECT_NE(Textures().TextureIds[0], 0u);
    EXPECT_NE(Textures().TextureIds[1], 0u);
    EXPECT_EQ(Textures().TextureIds[2], 0u);
    // The picture has no magenta, so the alpha channel comes from the digit 1 in the list and not
    // from the pixels.
    EXPECT_GT(AlphaBits(0), 0) << "wall.bmp was keyed";
    std::int32_t index = -5;
    // No grass.jpg exists in the current folder, so this can only succeed by finding the stored
    // name.
    LoadTexture("grass.jpg", index, false);
    EXPECT_EQ(index, 1) << "a bare name finds the list's entry";

    EXPECT_THROW(LoadTextureList("Sys\\Saves\\missing"), DataError);
}

TEST_F(TextureGL, FilterTable) {
    WriteFile("textures/f.bmp", WriteBMP(RedOverBlue()));
    std::int32_t index = -1;
    LoadTexture("textures\\f.bmp", index, false);
    // The filter calls and queries below act on the bound texture, so this binding has to last
    // through the test.
    BindTexture(index);
    GLint maxAnisotropy = 0;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    struct Case {
        std::uint8_t Level, Mipmapped;
        GLint Min, Mag;
        GLint Anisotropy;
    };
    // Level chooses the filters, and Mipmapped decides whether the minifying one uses mipmaps.
    // Level 3 asks for the driver's maximum anisotropy and level 4 for 100, but without mipmaps
    // level 4 is expected to give 1.
    const Case cases[] = {
        {0, 1, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, 1},
        {1, 1, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, 1},
        {2, 1, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 1},
        {3, 1, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, maxAnisotropy},
        {4, 1, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 100},
        {0, 0, GL_NEAREST, GL_NEAREST, 1},
        {1, 0, GL_LINEAR, GL_LINEAR, 1},
        {4, 0, GL_LINEAR, GL_LINEAR, 1},
    };
    for (const Case& c : cases) {
        SetTextureFilter(0, 0);
        // With 2 in place beforehand, a row that expects 1 passes only if SetTextureFilter really
        // wrote the value, not if it left the old one.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 2.0f); // a value no row sets
        SetTextureFilter(c.Level, c.Mipmapped);
        GLint min = 0, mag = 0;
        GLfloat anisotropy = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        // Both numbers are bytes, which a stream would print as characters, so they are turned
        // into text first.
        const std::string label = std::to_string(c.Level) + "/" + std::to_string(c.Mipmapped);
        EXPECT_EQ(min, c.Min) << label;
        EXPECT_EQ(mag, c.Mag) << label;
        // The driver clamps 100 to its own maximum.
        EXPECT_EQ(static_cast<GLint>(anisotropy), std::min(c.Anisotropy, maxAnisotropy)) << label;
    }
    // Out of the table: nothing changes.
    SetTextureFilter(2, 1);
    // Level 5 and mipmap value 2 are each just past their range. If the second call were taken as
    // level 1 with mipmaps, the filter would become GL_LINEAR_MIPMAP_NEAREST and the check would
    // fail.
    SetTextureFilter(5, 1);
    SetTextureFilter(1, 2);
    GLint min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(TextureGL, BindTextureEdges) {
    WriteFile("textures/f.bmp", WriteBMP(RedOverBlue()));
    std::int32_t index = -1;
    LoadTexture("textures\\f.bmp", index, false);
    const GLuint id = Textures().TextureIds[0];

    // -1 binds no texture and still sets linear-mipmap-nearest on texture name 0.
    BindTextureId(0);
    // Nearest filters are put on texture name 0 first, so that the change made by BindTexture(-1)
    // can be seen.
    SetTextureFilter(0, 0);
    // A real texture is bound in between, so that a final binding of 0 must come from
    // BindTexture(-1).
    BindTextureId(id);
    BindTexture(-1);
    GLint bound = -1, min = 0, mag = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(mag, GL_LINEAR);

    // One past the end, and below -1: the binding and its filters stay.
    BindTextureId(id);
    // Nearest serves as a marker again: if an outside index set any other filter on this texture,
    // the check in the loop would show it.
    SetTextureFilter(0, 0);
    // One entry is loaded, so TextureCount is 1, the first index with no entry.
    for (std::int32_t outside : {Textures().TextureCount, -2}) {
        BindTexture(outside);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(static_cast<GLuint>(bound), id) << outside;
        EXPECT_EQ(min, GL_NEAREST) << outside;
    }
}

TEST_F(TextureGL, CompressionFollowsTheModeAndTheRenderer) {
    std::int32_t index = -1;
    WriteFile("textures/c.bmp", WriteBMP(RedOverBlue()));
    LoadTexture("textures\\c.bmp", index, false);
    EXPECT_TRUE(Textures().HasCompression) << "llvmpipe offers compressed formats";
    // The same function that Auto is expected to follow decides the expected value, so the test
    // holds on both hardware and software renderers.
    const bool software = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    const struct {
        TextureCompressionMode Mode;
        bool Compressed;
    } cases[] = {
        {TextureCompressionMode::Auto, !software},
        {TextureCompressionMode::On, true},
        {TextureCompressionMode::Off, false},
    };
    for (const auto& c : cases) {
        SetTextureCompressionMode(c.Mode);
        EXPECT_EQ(TextureCompressionInUse(), c.Compressed) << static_cast<int>(c.Mode);
        // A name of its own for each mode keeps the loads apart, as the mode is tested on a
        // texture created after it was set.
        const std::string name = "m" + std::to_string(static_cast<int>(c.Mode)) + ".bmp";
        WriteFile("textures/" + name, WriteBMP(RedOverBlue()));
        LoadTexture("textures\\" + name, index, false);
        BindTexture(index);
        GLint internalFormat = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        // An uncompressed load must report plain GL_RGB. For a compressed one the driver may
        // choose the format, so the test only requires that it be something else.
        if (c.Compressed)
            EXPECT_NE(internalFormat, GL_RGB) << static_cast<int>(c.Mode);
        else
            EXPECT_EQ(internalFormat, GL_RGB) << static_cast<int>(c.Mode);
    }
}

TEST(TextureCompressionSetting, SoftwareRenderersAndModeNames) {
    EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(IsSoftwareRenderer("Gallium 0.4 on softpipe"));
    EXPECT_TRUE(IsSoftwareRenderer("Software Rasterizer (swrast)"));
    // This hardware renderer's name also contains LLVM, so that word alone must not mark a
    // renderer as software.
    EXPECT_FALSE(IsSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
    EXPECT_FALSE(IsSoftwareRenderer(nullptr));

    // Starts at On, a value neither of the next two calls gives, so both results must have been
    // written by the parser.
    TextureCompressionMode mode = TextureCompressionMode::On;
    EXPECT_TRUE(ParseTextureCompressionMode("off", mode));
    EXPECT_EQ(mode, TextureCompressionMode::Off);
    EXPECT_TRUE(ParseTextureCompressionMode("auto", mode));
    EXPECT_EQ(mode, TextureCompressionMode::Auto);
    // The names must match exactly: case, a trailing space and the empty string all count. A
    // refused name leaves the earlier Auto in place.
    for (const char* bad : {"", "Auto", "yes", "on "}) {
        EXPECT_FALSE(ParseTextureCompressionMode(bad, mode)) << bad;
        EXPECT_EQ(mode, TextureCompressionMode::Auto) << bad;
    }
    EXPECT_EQ(TextureCompression, TextureCompressionMode::Auto) << "the shipped default";
}

} // namespace

namespace {
TEST_F(TextureGL, PlainFormatsAndNoAnisotropyOnDriversWithout) {
    // Stand in for a driver that offers neither compressed formats nor anisotropy.
    Textures().CapabilitiesRead = true;
    // These flags are set before the first load, with CapabilitiesRead already true, and the
    // formats checked below depend on them staying as set here.
    Textures().HasCompression = false;
    Textures().HasAnisotropy = false;
    WriteFile("textures/p.bmp", WriteBMP(RedOverBlue()));
    WriteFile("textures/k.bmp", WriteBMP(RedOverBlue()));
    std::int32_t plain = -1, keyed = -1;
    LoadTexture("textures\\p.bmp", plain, false);
    // RedOverBlue has no magenta, so GL_RGBA must follow from the key request alone.
    LoadTexture("textures\\k.bmp", keyed, true);
    GLint internalFormat = 0;
    BindTexture(plain);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, GL_RGB);
    BindTexture(keyed);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, GL_RGBA);
    EXPECT_EQ(Read(plain).At(0, 0), Blue) << "uncompressed: exact colours";

    // Read has just bound the plain texture again, so the filter calls from here on act on that
    // one.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 2.0f);
    // Level 3 with mipmaps would otherwise raise anisotropy to the maximum; here the 2 set
    // beforehand must survive.
    SetTextureFilter(3, 1);
    GLfloat anisotropy = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_EQ(anisotropy, 2.0f) << "the parameter is left alone";
    EXPECT_EQ(Textures().MaxAnisotropy, 1);
    GLint min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR) << "the filters still apply";
}
} // namespace
