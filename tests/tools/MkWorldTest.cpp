// The generated game folder: complete, the same bytes every run, and every picture decodes to
// what the generator meant (through the reference decoders).
#include "mkworld/MkWorld.h"
#include "GeneratedWorld.h"
#include "mkworld/Materials.h"
#include "mkworld/Sky.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

// Generated on the first call and shared by the tests that follow, so none may change it; a test
// that needs an edited world copies it first.
const std::string& World() {
    static const std::string dir = GenerateLitTestWorld("drask-mkworld-a");
    return dir;
}

// Maps each file's path below the root to its bytes, so trees in different places can be compared.
// Binary mode keeps line ends as they are on disk. Folders are not recorded, so an empty one goes
// unnoticed.
std::map<std::string, std::string> ReadTree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[fs::relative(entry.path(), root).u8string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return files;
}

// Uses libpng's simplified reader, which converts whatever the file holds to the format asked for.
// A failure gives back a default Image, which the callers' size checks are there to catch.
Image DecodePNG(const std::string& path) {
    Image img;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return img;
    png.format = PNG_FORMAT_RGBA;
    // The size macro works from the width, height and format, so it comes after the header is read
    // and the format is set.
    std::vector<std::uint8_t> buf(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, buf.data(), 0, nullptr)) return img;
    img = Image(png.width, png.height);
    for (std::size_t i = 0; i < img.Pixels.size(); ++i)
        img.Pixels[i] = Pixel{buf[i * 4], buf[i * 4 + 1], buf[i * 4 + 2], buf[i * 4 + 3]};
    return img;
}

// The manager has to stay the first member: libjpeg hands back a pointer to it, and the error
// handler casts that to a JpegFail to reach the jump buffer.
struct JpegFail {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// Decodes to RGB with full alpha. libjpeg reports fatal errors through a callback that must not
// return, so a bad file leaves by longjmp and comes back as a default Image.
Image DecodeJPEG(const std::string& path) {
    Image img;
    // Volatile because it is read again after a longjmp, when an ordinary local held in a register
    // need not have kept its value.
    std::FILE* volatile f = std::fopen(path.c_str(), "rb");
    if (!f) return img;
    jpeg_decompress_struct cinfo;
    JpegFail err;
    cinfo.err = jpeg_std_error(&err.Manager);
    // Replaces the standard handler, which would end the whole test program. It is set before the
    // decoder is created, since creating it can already report an error.
    err.Manager.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegFail*>(c->err)->Jump, 1);
    };
    // Zero on the way in, 1 when the handler jumps back. It returns a fresh Image and not `img`,
    // which may have been changed since setjmp and so cannot be relied on.
    if (setjmp(err.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return Image();
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header sets the defaults and starting the decoder fixes the output, so the
    // colour space is chosen between the two. The row buffer's 3 bytes a pixel depend on it.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    img = Image(cinfo.output_width, cinfo.output_height);
    std::vector<std::uint8_t> row(cinfo.output_width * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on. That step
        // is also what ends the loop.
        const int y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (int x = 0; x < img.Width; ++x)
            img.At(x, y) = Pixel{row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255};
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return img;
}

// Decodes the first frame only and looks each pixel up in its palette. A file that does not open
// or does not read through gives a default Image.
Image DecodeGIF(const std::string& path) {
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) return Image();
    Image img;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& frame = gif->SavedImages[0];
        // A frame's own palette goes before the one the whole file shares.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        img = Image(frame.ImageDesc.Width, frame.ImageDesc.Height);
        for (std::size_t i = 0; i < img.Pixels.size(); ++i) {
            const GifColorType c = map->Colors[frame.RasterBits[i]];
            img.Pixels[i] = Pixel{c.Red, c.Green, c.Blue, 255};
        }
    }
    // Frees the frames and palettes too, so the pixels have to be copied out before this.
    DGifCloseFile(gif, &code);
    return img;
}

// The mean absolute difference of a colour channel, from 0 to 255, with alpha left out. One pixel
// off by 3, 0 and 6 gives 9 / 3 = 3. Both pictures must be the same size, since `a` sets the range
// for both, so callers check sizes first.
double MeanDifference(const Image& a, const Image& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i)
        sum += std::abs(a.Pixels[i].R - b.Pixels[i].R) + std::abs(a.Pixels[i].G - b.Pixels[i].G) +
               std::abs(a.Pixels[i].B - b.Pixels[i].B);
    return sum / (3.0 * a.Pixels.size());
}

// Alpha is left out because the pictures are compared by colour alone; DecodeGIF, for one, just
// fills it with 255.
bool SameRgb(Pixel a, Pixel b) {
    return a.R == b.R && a.G == b.G && a.B == b.B;
}

} // namespace

TEST(MkWorld, WritesEveryFileAndTheSameBytesEachRun) {
    const auto first = ReadTree(World());
    const auto second = ReadTree(GenerateLitTestWorld("drask-mkworld-b"));
    // With equal counts, finding each name of the first run in the second shows that the two sets
    // of names are the same.
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        auto other = second.find(name);
        ASSERT_NE(other, second.end()) << name;
        EXPECT_TRUE(bytes == other->second) << name << " differs between runs";
    }
    // The light list and what the bake made of it: the index and at least its first page.
    std::vector<std::string> expected = {"Sys/Saves/textures.drasktex",
                                         "Sys/Saves/ObjList.drasklst",
                                         "Sys/Saves/Map1.draskmap",
                                         "Sys/Saves/Lights.drasklit",
                                         "Sys/Saves/Lightmaps/Lightmaps.drasklm",
                                         "Sys/Saves/Lightmaps/page0.png",
                                         CursorPath,
                                         SplashPath};
    // These names come from the mkworld tables themselves, so an entry added there is checked
    // without an edit here; only the fixed names above need keeping by hand.
    for (const MenuPicture& m : MenuPictures)
        expected.push_back(m.Path);
    for (const SkyFace& f : SkyFaces())
        expected.push_back(f.Path);
    for (const LevelModel& m : BuildDemoLevel().Models)
        expected.push_back("Sys/Saves/" + m.Name + ".draskobj");
    for (const LevelTexture& t : BuildDemoLevel().Textures)
        expected.push_back("Sys/Saves/textures/" + t.FileName);
    for (const std::string& name : expected)
        EXPECT_EQ(first.count(name), 1u) << name << " missing";
    // Data made on Windows ends its lines with CR LF; the texture list is written that way.
    const std::string& list = first.at("Sys/Saves/textures.drasktex");
    // The carriage returns are there to see because ReadTree reads in binary mode.
    EXPECT_EQ(list.substr(0, 3), "9\r\n");
    EXPECT_EQ(list.find("grate.bmp1\r\n") != std::string::npos, true);
}

TEST(MkWorld, LosslessTexturesDecodeToThePicturesMade) {
    const std::string dir = World() + "/Sys/Saves/textures/";
    // Ties a file to the decoder for its format and to the function that draws the picture it
    // should hold.
    struct Case {
        const char* File;
        Image (*Decode)(const std::string&);
        Image (*Make)(int);
    } cases[] = {
        {"grass.gif", DecodeGIF, MakeGrass},
        {"planks.png", DecodePNG, MakePlanks},
        {"concrete.png", DecodePNG, MakeConcrete},
    };
    for (const Case& c : cases) {
        const Image decoded = c.Decode(dir + c.File), made = c.Make(256);
        ASSERT_EQ(decoded.Width, 256) << c.File;
        ASSERT_EQ(decoded.Height, 256) << c.File;
        // ASSERT and not EXPECT, so a wrong picture is reported once, at its first bad pixel, and
        // not 65536 times.
        for (std::size_t i = 0; i < made.Pixels.size(); ++i)
            ASSERT_TRUE(SameRgb(decoded.Pixels[i], made.Pixels[i])) << c.File << " pixel " << i;
    }
}

TEST(MkWorld, JpegPicturesStayCloseToThePicturesMade) {
    const std::string dir = World() + "/Sys/Saves/textures/";
    // JPEG loses detail, so the mean is held to a limit and not each pixel to equality. The sizes
    // are checked before MeanDifference, which needs them equal.
    for (auto [file, make] : {std::pair{"tiles.jpg", MakeStoneTiles}, std::pair{"marble.jpg", MakeMarble}}) {
        const Image decoded = DecodeJPEG(dir + file), made = make(256);
        ASSERT_EQ(decoded.Width, 256) << file;
        ASSERT_EQ(decoded.Height, 256) << file;
        EXPECT_LT(MeanDifference(decoded, made), 3.0) << file;
    }
}

TEST(MkWorld, MenuPicturesHaveTheirSizesAndLook) {
    // The first entry is the background and the rest are buttons; the loop below counts on that
    // order.
    const Image background = DecodePNG(World() + "/" + MenuPictures[0].Path);
    ASSERT_EQ(background.Width, 800);
    ASSERT_EQ(background.Height, 600);
    // The title is drawn in warm yellow across the upper middle; the sky around it is dark.
    int title = 0;
    for (int y = 90; y < 160; ++y)
        for (int x = 100; x < 700; ++x) {
            const Pixel p = background.At(x, y);
            // High red and green with blue held under 180 tells yellow from white. The window has
            // 70 x 600 = 42000 pixels, so the 2000 asked for below is about one in 21.
            if (p.R > 200 && p.G > 180 && p.B < 180) ++title;
        }
    EXPECT_GT(title, 2000);
    EXPECT_LT(background.At(20, 250).R, 80);

    // Starts at 1 to pass over the background, whose size and format differ.
    for (std::size_t i = 1; i < std::size(MenuPictures); ++i) {
        const Image button = DecodeJPEG(World() + "/" + MenuPictures[i].Path);
        ASSERT_EQ(button.Width, 200) << MenuPictures[i].Label;
        ASSERT_EQ(button.Height, 50) << MenuPictures[i].Label;
        int white = 0; // the label's glyphs
        for (const Pixel& p : button.Pixels)
            white += p.R > 230 && p.G > 230 && p.B > 230;
        // The button has 200 x 50 = 10000 pixels. The limit of 230 leaves room for JPEG to dull a
        // white of 255.
        EXPECT_GT(white, 60) << MenuPictures[i].Label;
        // The bottom left corner: three channels under 120 together, or under 40 on average.
        EXPECT_LT(button.At(0, 49).R + button.At(0, 49).G + button.At(0, 49).B, 120) << "dark frame";
    }
}

TEST(MkWorld, SkyFacesMeetWithoutSeams) {
    std::vector<Image> faces;
    for (const SkyFace& f : SkyFaces()) {
        faces.push_back(DecodeJPEG(World() + "/" + f.Path));
        ASSERT_EQ(faces.back().Width, SkyFaceSize) << f.Path;
        ASSERT_EQ(faces.back().Height, SkyFaceSize) << f.Path;
    }
    const int n = SkyFaceSize;
    // The pixel of face `k` that shows cube point p, if the face holds it.
    auto pixelOf = [&](int k, const float p[3], int& col, int& row) {
        const SkyFace& face = SkyFaces()[k];
        float o[3], es[3], et[3];
        SkyFacePoint(face, 0, 0, o);
        SkyFacePoint(face, 1, 0, es);
        SkyFacePoint(face, 0, 1, et);
        float s = 0, t = 0;
        for (int a = 0; a < 3; ++a) {
            // The dot product is divided by the edge's squared length, 2 x 2 = 4, so s runs from 0
            // to 1. A point halfway along is 1 away from the corner: 1 x 2 / 4 = 0.5.
            s += (p[a] - o[a]) * (es[a] - o[a]) / 4; // edges are 2 long
            t += (p[a] - o[a]) * (et[a] - o[a]) / 4;
        }
        float check[3];
        // A point off the face's plane also projects to some s and t. Turning them back into a
        // point and comparing shows whether p was really on the plane.
        SkyFacePoint(face, s, t, check);
        for (int a = 0; a < 3; ++a)
            if (std::fabs(check[a] - p[a]) > 1e-4f) return false;
        // The small margin keeps edge points in when rounding puts them a hair outside.
        if (s < -1e-4f || s > 1 + 1e-4f || t < -1e-4f || t > 1 + 1e-4f) return false;
        // At s = 1 the product is n, one past the end, so it is held to n - 1. Rows count from the
        // top while t grows upwards: t = 0 gives row n - 1 and t = 1 gives row 0.
        col = std::min(n - 1, static_cast<int>(s * n));
        row = n - 1 - std::min(n - 1, static_cast<int>(t * n));
        return true;
    };
    // Walk the four edges of every face; each edge point also lies on exactly one other face,
    // whose pixel there must show (nearly) the same colour.
    auto seamError = [&](const std::vector<Image>& pictures, double& mean, int& worst) {
        double sum = 0;
        int count = 0;
        worst = 0;
        for (int k = 0; k < 6; ++k)
            for (int edge = 0; edge < 4; ++edge)
                for (int i = 0; i < n; ++i) {
                    // Samples pixel centres: with n = 4, 0.125, 0.375, 0.625 and 0.875. That keeps
                    // clear of the corners, where three faces meet and the count of others would
                    // be 2.
                    const float along = (i + 0.5f) / n;
                    // Edges 0 and 1 hold s at 0 or 1 and run along t; edges 2 and 3 hold t and run
                    // along s.
                    const float s = edge == 0   ? 0
                                    : edge == 1 ? 1
                                                : along,
                                t = edge == 2   ? 0
                                    : edge == 3 ? 1
                                                : along;
                    float p[3];
                    SkyFacePoint(SkyFaces()[k], s, t, p);
                    int colA, rowA;
                    ASSERT_TRUE(pixelOf(k, p, colA, rowA));
                    int others = 0;
                    for (int j = 0; j < 6; ++j) {
                        int colB, rowB;
                        if (j == k || !pixelOf(j, p, colB, rowB)) continue;
                        ++others;
                        const Pixel a = pictures[k].At(colA, rowA), b = pictures[j].At(colB, rowB);
                        // The largest of the three channel differences, so a shift in one colour
                        // is not averaged away by the other two.
                        const int d =
                            std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
                        worst = std::max(worst, d);
                        sum += d;
                        ++count;
                    }
                    ASSERT_EQ(others, 1) << "an edge point belongs to exactly two faces";
                }
        mean = sum / count;
    };
    double mean = 0;
    int worst = 0;
    seamError(faces, mean, worst);
    // The mean catches a slight mismatch all along the seams, the worst a single bad spot; both
    // leave room for JPEG loss.
    EXPECT_LT(mean, 3.0);
    EXPECT_LT(worst, 24);

    // The same comparison sees a face turned the wrong way round.
    std::vector<Image> flipped = faces;
    // Mirrors the first face left to right and leaves the others alone. The same limit of 24 must
    // now be passed, which shows that it can tell a wrong face from a right one.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            flipped[0].At(x, y) = faces[0].At(n - 1 - x, y);
    seamError(flipped, mean, worst);
    EXPECT_GT(worst, 24);
}

TEST(MkWorld, ReportsAFolderThatCannotBeWritten) {
    const fs::path blocker =
        fs::path(testing::TempDir()) / ("drask-mkworld-blocker-" + std::to_string(getpid()));
    fs::remove_all(blocker);
    // The stream is a temporary, so the file is written and closed by the end of this statement. A
    // plain file then stands where a parent folder is needed, and "game" cannot be created below
    // it.
    std::ofstream(blocker) << "a file where the folder should go";
    std::string error;
    EXPECT_FALSE(GenerateWorld((blocker / "game").string(), error));
    EXPECT_NE(error.find("drask-mkworld-blocker"), std::string::npos) << error;
}

namespace {
// A folder of the test's own under the temporary folder, gone before the test starts.
fs::path FreshPath(const std::string& name) {
    const fs::path path = fs::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()));
    fs::remove_all(path);
    return path;
}

std::string Mkworld(const fs::path& dir) {
    return ShellQuote(DRASK_MKWORLD_PATH) + " " + ShellQuote(dir.string());
}
} // namespace

TEST(MkWorld, RefusesAFolderThatHoldsAnythingAndChangesNothing) {
    struct Case {
        const char* Name;
        // Called inside the loop and not while the table is built, so each case's folder is made
        // just before it is used.
        std::function<fs::path()> Make; // the path to give the generator
    };
    const Case cases[] = {
        {"one unrelated file",
         [] {
             const fs::path dir = FreshPath("mkworld-notes");
             fs::create_directories(dir);
             std::ofstream(dir / "notes.txt") << "my own notes\n";
             return dir;
         }},
        {"a generated world, edited",
         [] {
             const fs::path dir = FreshPath("mkworld-edited");
             // A copy, because the shared world must stay as generated for the other tests.
             fs::copy(World(), dir, fs::copy_options::recursive);
             std::ofstream(dir / "Sys" / "Saves" / "Map1.draskmap", std::ios::app)
                 << "crate 1 2 3 0 0 0 0 0 0 \n";
             return dir;
         }},
        {"only an empty folder inside",
         [] {
             const fs::path dir = FreshPath("mkworld-empty-inside");
             fs::create_directories(dir / "mine");
             return dir;
         }},
        {"a file, not a folder",
         [] {
             const fs::path file = FreshPath("mkworld-a-file");
             std::ofstream(file) << "not a folder";
             return file;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path dir = c.Make();
        const auto before = FolderSnapshot(dir.string());
        // An empty snapshot would make the later comparison pass for nothing. It also means the
        // snapshot has to record a lone empty folder and a plain file, as two of the cases hold no
        // more than that.
        ASSERT_FALSE(before.empty());
        std::string out, err;
        EXPECT_EQ(RunCaught(Mkworld(dir), out, err), 1);
        EXPECT_EQ(out, "");
        // One line, naming the folder as it was given.
        EXPECT_EQ(err.rfind("drask-mkworld: " + dir.string() + ": ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(FolderSnapshot(dir.string()) == before) << "something was written";
        fs::remove_all(dir);
    }
}

TEST(MkWorld, WritesIntoANewOrEmptyFolderAndListsEachFileWithItsHash) {
    for (const bool existsEmpty : {true, false}) {
        SCOPED_TRACE(existsEmpty ? "an empty folder" : "a new folder");
        const fs::path dir = FreshPath(existsEmpty ? "mkworld-empty" : "mkworld-new");
        if (existsEmpty) fs::create_directories(dir);
        std::string out, err;
        ASSERT_EQ(RunCaught(Mkworld(dir), out, err), 0) << err;
        // The manifest names every file on disk but itself and the stamp, each once.
        std::set<std::string> onDisk;
        // Counts the manifest and the stamp as well, as the tool's message does, while `onDisk`
        // loses both below. With 40 files, the message says 40 and the manifest has 38 lines.
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file()) {
                ++files;
                onDisk.insert(fs::relative(entry.path(), dir).generic_u8string());
            }
        // erase returns how many it removed, so this checks that the file was written and takes it
        // out of the comparison in one step.
        ASSERT_EQ(onDisk.erase(VersionStampFile), 1u);
        ASSERT_EQ(onDisk.erase(ManifestFile), 1u);
        EXPECT_EQ(out, "drask-mkworld: wrote the demo world into " + dir.string() + "/ (" +
                           std::to_string(files) + " files)\n");
        std::ifstream manifest(dir / ManifestFile);
        std::set<std::string> listed;
        std::string line, previous;
        while (std::getline(manifest, line)) {
            // A line is 64 digits of hash, two spaces, then the name from position 66, so anything
            // longer than 66 has a name of at least one character.
            ASSERT_GT(line.size(), 66u) << line;
            // The first character that is not a lower-case hex digit must stand at 64, which makes
            // the hash exactly 64 digits long.
            EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), 64u) << line;
            EXPECT_EQ(line.compare(64, 2, "  "), 0) << line;
            const std::string name = line.substr(66);
            // Strictly less, so a repeated name fails as well as one out of order. `previous`
            // starts empty, which sorts before any name.
            EXPECT_LT(previous, name) << "sorted, each file once";
            previous = name;
            listed.insert(name);
        }
        EXPECT_TRUE(listed == onDisk);
        // The hashes are SHA-256 as the shell's own tool computes them.
        EXPECT_EQ(std::system(("cd " + ShellQuote(dir.string()) + " && sha256sum --strict --quiet -c " +
                               ManifestFile + " > /dev/null 2>&1")
                                  .c_str()),
                  0);
        fs::remove_all(dir);
    }
}

TEST(MkWorld, ALargeFieldIsRefusedAndListedAlike) {
    const fs::path dir = FreshPath("mkworld-field");
    const std::string field = ShellQuote(DRASK_MKWORLD_PATH) + " --size 2000 " + ShellQuote(dir.string());
    std::string out, err;
    ASSERT_EQ(RunCaught(field, out, err), 0) << err;
    EXPECT_EQ(out.rfind("drask-mkworld: wrote a tiled field of at least 2000 triangles into " + dir.string() +
                            "/ (",
                        0),
              0u)
        << out;
    EXPECT_EQ(std::system(("cd " + ShellQuote(dir.string()) + " && sha256sum --strict --quiet -c " +
                           ManifestFile + " > /dev/null 2>&1")
                              .c_str()),
              0);
    // Drawn full-bright: a field is for measuring, and a bake of a million triangles takes long.
    EXPECT_FALSE(fs::exists(dir / "Sys/Saves/Lights.drasklit"));
    EXPECT_FALSE(fs::exists(dir / "Sys/Saves/Lightmaps"));
    const auto before = FolderSnapshot(dir.string());
    // The same command again: a folder the tool filled itself is refused like any other that holds
    // something.
    EXPECT_EQ(RunCaught(field, out, err), 1);
    EXPECT_NE(err.find("not empty"), std::string::npos) << err;
    EXPECT_TRUE(FolderSnapshot(dir.string()) == before);
    fs::remove_all(dir);
}

// A mistake in the options is its own line, then one pointing at --help; nothing is written.
TEST(MkWorld, AMistakeInTheOptionsNamesItselfAndPointsAtTheHelp) {
    const std::string hint = "Try 'drask-mkworld --help' for the options.\n";
    // The arguments reach the shell unquoted and are split at the spaces, so the empty string
    // passes none. "--size 2000" has a good value and so fails on the missing folder, while
    // "--size" alone fails on the value.
    const struct {
        const char* Args;
        const char* Output;
    } cases[] = {
        {"", "drask-mkworld: OUTDIR is missing: the folder the game is written into\n"},
        {"--bogus game", "drask-mkworld: unknown option \"--bogus\"\n"},
        {"game other", "drask-mkworld: unexpected argument \"other\": one OUTDIR is written at a time\n"},
        {"--size", "drask-mkworld: --size needs a value\n"},
        {"--size 2000", "drask-mkworld: OUTDIR is missing: the folder the game is written into\n"},
        {"--size x game", "drask-mkworld: --size wants a triangle count from 1 to 100000000, not \"x\"\n"},
        {"--icons", "drask-mkworld: --icons needs a value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        std::string out, err;
        // Status 2 marks a mistake in the options, apart from the 1 given for a folder that is
        // refused.
        EXPECT_EQ(RunCaught(ShellQuote(DRASK_MKWORLD_PATH) + " " + c.Args, out, err), 2);
        // The two streams are joined, so the full text is fixed but not which stream carries it.
        EXPECT_EQ(out + err, c.Output + hint);
    }
}
