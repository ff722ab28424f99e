// The demo game folder writer. Everything in the folder comes from this code: pictures from
// noise and FreeType text, geometry from the level description.
#include "mkworld/MkWorld.h"

#include "common/AtomicFile.h"
#include "common/Screen.h"
#include "common/Version.h"
#include "light/Light.h"
#include "mkworld/Image.h"
#include "mkworld/Manifest.h"
#include "mkworld/Materials.h"
#include "mkworld/Noise.h"
#include "mkworld/Sky.h"
#include "mkworld/Sounds.h"
#include "mkworld/TextDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

std::string OnDiskPath(const char* builtIn) {
    std::string path = builtIn;
    // A search from position 0 can match only at the very start, so a ".\" further inside the path
    // stays and one prefix at most is removed.
    if (path.rfind(".\\", 0) == 0) path.erase(0, 2);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The label also selects the kind of picture: GenerateWorld draws the background for the empty
// label and a button with the given text for any other.
const MenuPicture MenuPictures[7] = {
    {OnDiskPath(StartupImages[MenuBackgroundImage].Path), ""},
    {OnDiskPath(StartupImages[NewButtonImage].Path), "New game"},
    {OnDiskPath(StartupImages[ContinueButtonImage].Path), "Continue"},
    {OnDiskPath(StartupImages[LoadButtonImage].Path), "Load"},
    {OnDiskPath(StartupImages[SaveButtonImage].Path), "Save"},
    {OnDiskPath(StartupImages[ExitButtonImage].Path), "Exit"},
    // Optional in a game folder; the demo world has it, so its menu reaches the options screen.
    {OnDiskPath(OptionsButtonImagePath), "Options"},
};
const std::string CursorPath = OnDiskPath(StartupImages[CursorImage].Path);
const std::string SplashPath = OnDiskPath(StartupImages[SampleImage].Path);

std::string FormatNumber(float v) {
    if (v == 0) return "0"; // never "-0"
    // Whole numbers need their own branch, because the loop below would accept "1e+02" for 100.
    // The 1e7 bound keeps the cast within a 32-bit long.
    if (std::fabs(v) < 1e7f && v == std::trunc(v)) return std::to_string(static_cast<long>(v));
    char buf[32];
    // Tries one more significant digit each time until the text reads back as exactly the same
    // float: 12.75 fails at one, two and three digits and stops at four. Nine digits are enough
    // for any finite float, so the loop cannot end on a lossy spelling.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

// The count comes first, then one line per texture. The colour-key flag is appended straight to
// FileName with nothing put between, so it is the line's last character.
std::string TextureListText(const DemoLevel& level) {
    std::string text = std::to_string(level.Textures.size()) + "\r\n";
    for (const LevelTexture& t : level.Textures)
        text += t.FileName + (t.ColorKey ? "1" : "0") + "\r\n";
    return text;
}

// Each name serves twice: as an entry here and, with ObjectFileExtension added, as the file name
// GenerateWorld writes beside this list. Models therefore need distinct names, or a later one
// would replace an earlier one's file.
std::string ObjectListText(const DemoLevel& level) {
    std::string text = std::to_string(level.Models.size()) + "\n";
    for (const LevelModel& m : level.Models)
        text += m.Name + "\n";
    return text;
}

std::string ObjectFileText(const LevelModel& model) {
    std::string text = model.Name + "\n";
    // The version text is part of every object file, so changing MkWorldVersion changes the bytes
    // and manifest hashes of them all.
    text += "made by " + std::string(MkWorldVersion) + "\n";
    text += std::to_string(model.Quads.size()) + "\n";
    // Each quad becomes one line of 53 tokens that carry no labels: 12 coordinates, 16 colour
    // values, 2 and 9 fixed values, mode and layer count, texture and scale, then 10 more.
    // Position alone tells them apart, so a token added or dropped shifts all that follow.
    for (const LevelQuad& q : model.Quads) {
        std::string line;
        auto put = [&line](const std::string& token) { line += token + ' '; };
        for (const TVector3& c : {q.C1, q.C2, q.C3, q.C4}) {
            put(FormatNumber(c.x));
            put(FormatNumber(c.y));
            put(FormatNumber(c.z));
        }
        for (int i = 0; i < 16; ++i)
            put("1"); // four white corner colours
        put("0");     // extra bytes
        put("0");
        for (const char* v : {"0", "0", "0", "0", "0", "0", "1", "100", "1"})
            put(v); // carried vectors
        put("1");   // mode token of an ordinary quad
        put("1");   // one layer
        put(std::to_string(q.Texture));
        put(FormatNumber(q.TexScale));
        for (const char* v : {"1", "0", "0", "2", "0", "0", "0", "0", "0", "0"})
            put(v);
        text += line + "\n";
    }
    return text;
}

// Writes the start position, the placement count, then one line per placement. A placement refers
// to its model by name, so one object file can be placed many times. Spaces separate the fields,
// so a model name must not contain one.
std::string MapText(const DemoLevel& level) {
    std::string text = FormatNumber(level.Start.x) + " " + FormatNumber(level.Start.y) + " " +
                       FormatNumber(level.Start.z) + " \n";
    text += std::to_string(level.Placements.size()) + "\n";
    for (const LevelPlacement& p : level.Placements)
        text += p.Model + " " + FormatNumber(p.Offset.x) + " " + FormatNumber(p.Offset.y) + " " +
                FormatNumber(p.Offset.z) + " 0 0 0 0 0 0 \n";
    return text;
}

namespace {

// Clamping t lets callers run past the end of a ramp: MenuBackground's lower ramp reaches 1 at 80
// rows below the horizon and holds the ground colour from there on. Adding 0.5 rounds to nearest,
// and alpha is set to 255 whatever the inputs hold.
Pixel Lerp(Pixel a, Pixel b, float t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(Mix(x, y, Clamp01(t)) + 0.5f);
    };
    return Pixel{m(a.R, b.R), m(a.G, b.G), m(a.B, b.B), 255};
}

// Half the measured width is taken off centreX to find the left edge. The shadow goes first, two
// pixels right and down, so the text drawn after it stays on top.
void DrawCentred(TextDraw& font, Image& img, const std::string& text, int size, int centreX, int baseline,
                 Pixel colour, Pixel shadow) {
    const int x = centreX - font.Measure(text, size) / 2;
    font.Draw(img, text, size, x + 2, baseline + 2, shadow);
    font.Draw(img, text, size, x, baseline, colour);
}

Image MenuBackground(TextDraw& font) {
    Image img(ScreenWidth, ScreenHeight);
    const Pixel top{10, 14, 40, 255}, horizon{90, 40, 110, 255}, ground{16, 8, 30, 255};
    const int horizonY = 380;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            // Squaring keeps the sky dark for longer: halfway down, at row 190, the mix is only
            // 0.25. Both ramps meet in the horizon colour at row 380, so no step shows there.
            Pixel p = y < horizonY ? Lerp(top, horizon, std::pow(y / float(horizonY), 2.0f))
                                   : Lerp(horizon, ground, (y - horizonY) / 80.0f);
            if (y < horizonY && LatticeValue(x, y, 0, 91) > 0.9985f) p = Pixel{230, 230, 255, 255}; // stars
            if (y >= horizonY) {
                // A floor grid running to the horizon; lines keep about one pixel of width by
                // scaling their tolerance with the footprint of a pixel on the floor.
                const float dy = y - horizonY + 0.5f;
                // Dividing by the distance below the horizon gives the perspective: gx and gz are
                // floor coordinates with grid lines at whole numbers. The half added to dy keeps
                // the divisor above 0 on the horizon row itself.
                const float gx = (x - 399.5f) / dy * 2.0f, gz = 100.0f / dy;
                // The distance to the nearest line, divided by how far gx moves from one pixel to
                // the next, is a distance in pixels. At dy 50 that step is 2 / 50 = 0.04.
                const float lineX = std::fabs(gx - std::round(gx)) / (2.0f / dy);
                // The same for rows: 100 / (dy * dy) is the rate at which gz changes per row, also
                // 0.04 at dy 50.
                const float lineZ = std::fabs(gz - std::round(gz)) / (100.0f / (dy * dy));
                // Up to about 12 rows below the horizon a single row covers so much floor that
                // lineZ is under 0.8 for each pixel. The fade, about 0.2 at dy 12.5, keeps those
                // rows from becoming a solid bright band.
                const float fade = Clamp01(dy / 60.0f);
                if (lineX < 0.8f || lineZ < 0.8f) p = Lerp(p, Pixel{240, 110, 220, 255}, 0.9f * fade);
            }
            img.At(x, y) = p;
        }
    // Above the Options button's place (300, 200), so the button covers none of the title.
    DrawCentred(font, img, "Drask 3D Engine", 72, ScreenCenterX, 115, Pixel{255, 236, 140, 255},
                Pixel{0, 0, 0, 255});
    DrawCentred(font, img, "Alpha " DRASK_VERSION, 28, ScreenCenterX, 160, Pixel{200, 200, 230, 255},
                Pixel{0, 0, 0, 255});
    return img;
}

Image MenuButton(TextDraw& font, const std::string& label) {
    Image img(200, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x) {
            Pixel p = Lerp(Pixel{70, 84, 140, 255}, Pixel{28, 34, 70, 255}, y / 49.0f);
            // Distance in pixels to the nearest side, so the tests below give a dark outline two
            // pixels wide and a light one of two pixels inside it, with equal width on all four
            // sides.
            const int edge = std::min(std::min(x, 199 - x), std::min(y, 49 - y));
            if (edge < 2)
                p = Pixel{12, 14, 30, 255};
            else if (edge < 4)
                p = Pixel{150, 170, 230, 255};
            img.At(x, y) = p;
        }
    DrawCentred(font, img, label, 26, 100, 34, Pixel{255, 255, 255, 255}, Pixel{0, 0, 20, 255});
    return img;
}

Image Cursor() {
    const Pixel key{255, 0, 255, 255}, ring{255, 255, 255, 255}, dark{0, 0, 0, 255};
    // Pixels that no test below claims keep the key colour, so the gaps between ring and arms and
    // the open centre are all key.
    Image img(32, 32, key);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The centre lies between pixels 15 and 16, which makes the 32-pixel picture
            // symmetric; an arm where |dx| < 1 is exactly those two columns.
            const float dx = x - 15.5f, dy = y - 15.5f, r = std::sqrt(dx * dx + dy * dy);
            // The bright shapes are tested first and the dark ones only in the else branches. The
            // dark tests use wider limits, so they form an outline about one pixel wide around
            // arms and ring without covering them.
            const bool arm = (std::fabs(dx) < 1 || std::fabs(dy) < 1) && r > 4 && r < 15;
            if (arm || std::fabs(r - 9) < 0.8f)
                img.At(x, y) = ring;
            else if ((std::fabs(dx) < 2 || std::fabs(dy) < 2) && r > 3 && r < 16)
                img.At(x, y) = dark;
            else if (std::fabs(r - 9) < 1.8f)
                img.At(x, y) = dark;
        }
    return img;
}

Image Splash(TextDraw& font) {
    Image img = MakeMarble(256);
    DrawCentred(font, img, "Drask", 56, 128, 145, Pixel{40, 30, 90, 255}, Pixel{255, 255, 255, 255});
    return img;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    return WriteFileAtomically(path, text, error);
}

// A folder that does not exist yet, or an empty one: the only places the generator writes, so a
// person's files are never overwritten.
bool NewOrEmptyFolder(const fs::path& root, std::string& error) {
    if (root.empty()) {
        // It would resolve to the working folder.
        error = "the folder name is empty; give a new or empty folder";
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(root, ec);
    // Not found also covers a parent that is a file; creating the folder then says so.
    if (status.type() == fs::file_type::not_found) return true;
    // Comes after the not-found test, because a missing path can set ec as well and would
    // otherwise be refused as an error.
    if (ec) {
        error = root.string() + ": cannot look at the folder: " + ec.message();
        return false;
    }
    // The status follows symbolic links, so a link to a folder counts as a folder.
    if (!fs::is_directory(status)) {
        error =
            root.string() + ": is a file, not a folder; give a new or empty folder so nothing is overwritten";
        return false;
    }
    const fs::directory_iterator first(root, ec);
    if (ec) {
        error = root.string() + ": cannot read the folder: " + ec.message();
        return false;
    }
    // The first entry equals the end iterator only in an empty folder. Hidden names count too, so
    // a folder holding just an earlier run's stamp is refused, and a finished world cannot be
    // regenerated in place.
    if (first != fs::directory_iterator()) {
        error = root.string() +
                ": the folder is not empty; give a new or empty folder so nothing in it is overwritten";
        return false;
    }
    return true;
}

// Every file of the world is written through Put, so the manifest lists exactly what was written.
struct WrittenFiles {
    // BakeDemoLight adds to this list directly, since the bake writes its own files and cannot go
    // through Put.
    std::vector<fs::path> Files;
    // Records the path only after `write` succeeds. The writer is expected to have filled in the
    // error itself; Put just passes the failure on.
    bool Put(const fs::path& path, const std::function<bool(const std::string&)>& write) {
        if (!write(path.string())) return false;
        Files.push_back(path);
        return true;
    }
};

// Bakes the folder as drask-light does by default and records what the bake wrote: everything in
// the lightmap folder, which did not exist before.
bool BakeDemoLight(const fs::path& root, std::vector<fs::path>& files, std::string& error) {
    LightToolResult result;
    std::string bakeError;
    if (!BakeGameFolder(root.string(), LightToolOptions{}, {}, result, bakeError)) {
        error = root.string() + ": the lightmaps cannot be baked: " + bakeError;
        return false;
    }
    const fs::path folder = root / fs::u8path(OnDiskPath(LightmapFolder));
    std::error_code ec;
    // The error_code forms keep the walk from throwing. A lightmap folder that is missing sets ec
    // at once, ends the loop and is reported below. Only direct entries are taken; subfolders are
    // not entered.
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec))
        files.push_back(entry->path());
    if (ec) {
        error = folder.string() + ": cannot read the folder: " + ec.message();
        return false;
    }
    return true;
}

} // namespace

// Checks the folder, creates the directories, opens the font, then writes pictures, lists, models
// and map, for the demo level sounds and light, and finally manifest and stamp. The first failure
// returns at once and removes nothing, so a partly filled folder stays behind without a stamp, and
// the next run needs a new or emptied one.
bool GenerateWorld(const std::string& outDir, std::string& error, std::size_t largeTriangles, bool scattered,
                   std::size_t* filesWritten) {
    const fs::path root(outDir);
    if (!NewOrEmptyFolder(root, error)) return false;
    // The same base path names the folder that holds the textures and, with TextureListExtension
    // added, the list file.
    const fs::path textureFolder = root / fs::u8path(OnDiskPath(TextureListBase));
    std::vector<fs::path> folders = {textureFolder};
    for (const BuiltInImage& image : StartupImages)
        folders.push_back((root / fs::u8path(OnDiskPath(image.Path))).parent_path());
    std::error_code ec;
    for (const fs::path& dir : folders) {
        // Several images may share a parent folder. An existing folder is no error here, so
        // repeats in the list do no harm.
        fs::create_directories(dir, ec);
        if (ec) {
            error = dir.string() + ": cannot create folder: " + ec.message();
            return false;
        }
    }
    TextDraw font("Liberation Sans:bold");
    // Checked before the first file is written, so a missing font leaves only empty folders. The
    // same font object then draws the menu background, the buttons and the splash.
    if (!font.Ok()) {
        error = font.Error();
        return false;
    }
    // With largeTriangles at 0 this stays an empty level that goes unused, and `scattered` has no
    // effect.
    const DemoLevel large = largeTriangles == 0 ? DemoLevel{}
                            : scattered         ? BuildScatteredLevel(largeTriangles)
                                                : BuildLargeLevel(largeTriangles);
    const DemoLevel& level = largeTriangles > 0 ? large : BuildDemoLevel();
    const int size = 256;
    WrittenFiles written;
    auto text = [&](const std::string& content) {
        // The returned writer holds its own copy of the content, so it does not depend on the
        // argument's lifetime, but refers to the caller's `error`, so a message ends up there.
        return [&error, content](const std::string& path) { return WriteText(path, content, error); };
    };
    // One writer per texture list entry, in list order; the formats cover every reader.
    struct TextureWriter {
        const char* File;
        std::function<bool(const std::string&)> Write;
    };
    // The pictures are made inside the writers, so each is built when Put calls it rather than all
    // of them being held in memory at once.
    const TextureWriter textures[] = {
        {"tiles.jpg", [&](const std::string& p) { return WriteJPEG(p, MakeStoneTiles(size), 92, error); }},
        {"grass.gif", [&](const std::string& p) { return WriteGIF(p, MakeGrass(size), error); }},
        {"brick.bmp", [&](const std::string& p) { return WriteBMP(p, MakeBricks(size), error); }},
        {"planks.png", [&](const std::string& p) { return WritePNG(p, MakePlanks(size), true, error); }},
        {"metal.tga", [&](const std::string& p) { return WriteTGA(p, MakeMetal(size), 24, false, error); }},
        {"crate.tga", [&](const std::string& p) { return WriteTGA(p, MakeCrate(size), 32, true, error); }},
        {"grate.bmp", [&](const std::string& p) { return WriteBMP(p, MakeGrate(size), error); }},
        {"concrete.png", [&](const std::string& p) { return WritePNG(p, MakeConcrete(size), false, error); }},
        {"marble.jpg", [&](const std::string& p) { return WriteJPEG(p, MakeMarble(size), 92, error); }},
    };
    // This guards the count alone. File names and order must be kept in step with the level's
    // texture list by hand, since object files refer to a texture by number.
    static_assert(sizeof(textures) / sizeof(textures[0]) == DemoTextureCount, "one writer per texture");
    for (const TextureWriter& t : textures)
        if (!written.Put(textureFolder / t.File, t.Write)) return false;
    if (!written.Put(root / fs::u8path(OnDiskPath(TextureListBase) + TextureListExtension),
                     text(TextureListText(level))))
        return false;

    for (const MenuPicture& m : MenuPictures) {
        // The label decides the format as well as the picture, JPEG for a button and PNG for the
        // background; the extension in m.Path is not consulted.
        const bool ok = written.Put(root / fs::u8path(m.Path), [&](const std::string& path) {
            return *m.Label ? WriteJPEG(path, MenuButton(font, m.Label), 95, error)
                            : WritePNG(path, MenuBackground(font), false, error);
        });
        if (!ok) return false;
    }
    if (!written.Put(root / CursorPath, [&](const std::string& p) { return WriteBMP(p, Cursor(), error); }))
        return false;
    if (!written.Put(root / SplashPath,
                     [&](const std::string& p) { return WriteJPEG(p, Splash(font), 90, error); }))
        return false;
    for (const SkyFace& face : SkyFaces())
        if (!written.Put(root / fs::u8path(face.Path), [&](const std::string& p) {
                return WriteJPEG(p, RenderSkyFace(face, SkyFaceSize), 95, error);
            }))
            return false;

    const fs::path objectList = root / fs::u8path(OnDiskPath(ObjectListBase) + ObjectListExtension);
    if (!written.Put(objectList, text(ObjectListText(level)))) return false;
    // Object files go into the folder of the object list, under the names that list gives.
    for (const LevelModel& m : level.Models)
        if (!written.Put(objectList.parent_path() / (m.Name + ObjectFileExtension), text(ObjectFileText(m))))
            return false;
    if (!written.Put(root / fs::u8path(OnDiskPath(MapBase) + MapExtension), text(MapText(level))))
        return false;
    // The large field is for measuring drawing and collision; only the demo level has sounds.
    if (largeTriangles == 0) {
        const fs::path soundList = root / fs::u8path(OnDiskPath(SoundListBase) + SoundListExtension);
        // This folder is not among those created at the start, because a large field has no
        // sounds. Each sound.File is relative to the sound list's folder.
        fs::create_directories(soundList.parent_path() / "sounds", ec);
        if (ec) {
            error = (soundList.parent_path() / "sounds").string() + ": cannot create folder: " + ec.message();
            return false;
        }
        for (const DemoSound& sound : DemoSounds())
            if (!written.Put(soundList.parent_path() / sound.File, [&](const std::string& p) {
                    return WriteWav(p, sound.Samples, DemoSoundRate, error);
                }))
                return false;
        if (!written.Put(soundList, text(DemoSoundListText()))) return false;
        // The lights last: the bake reads the scene written above.
        if (!written.Put(root / fs::u8path(OnDiskPath(LightListBase) + LightListExtension),
                         text(DemoLightListText())))
            return false;
        // Must run before the manifest is built, because it adds the lightmaps to written.Files;
        // later they would be missing from the manifest.
        if (!BakeDemoLight(root, written.Files, error)) return false;
    }
    std::string manifest;
    // Hashes are taken from the files on disk, so all of them must be in their final state by now.
    if (!ManifestText(root, written.Files, manifest, error)) return false;
    // Written without Put: the manifest cannot contain its own hash, and it is already complete at
    // this point.
    if (!WriteText((root / ManifestFile).string(), manifest, error)) return false;
    // Written last: a folder with a current stamp is complete.
    if (!WriteText((root / VersionStampFile).string(), std::string(MkWorldVersion) + "\n", error))
        return false;
    if (filesWritten)
        *filesWritten = static_cast<std::size_t>(std::count(manifest.begin(), manifest.end(), '\n')) + 2;
    return true;
}
