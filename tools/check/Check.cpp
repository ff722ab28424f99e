// The checker reads exactly what the engine reads, through the engine's parsers and decoders,
// and keeps going after an error so one run lists every fault of a folder.
#include "check/Check.h"

#include "audio/SoundDecode.h"
#include "audio/SoundList.h"
#include "common/Cp1251.h"
#include "common/DataText.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "light/LightList.h"
#include "light/LightmapIndex.h"
#include "map/SceneFiles.h"
#include "objects/ObjectFile.h"
#include "textures/ImageDecoders.h"
#include "textures/TextureList.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

namespace {

// Runs one pass per kind of game data and gathers faults and counts for the report and the
// summary. The passes share state, so their order matters: TextureList fills TextureCount and
// TextureNames, which Scene uses to judge the quads' texture indices and Sounds uses to match
// footstep surfaces. Scene also prints the Formats counts gathered by TextureList and
// StartupImages. A DataError from a reader is caught within its pass and becomes an error, so the
// next pass still runs. Totals comes last, since it prints the counters the other passes raise.
class Checker {
  public:
    Checker(std::ostream& report, std::ostream& summary) : Report(report), Summary(summary) {}

    void Error(const std::string& where, const std::string& message) {
        Report << where << ": " << message << "\n";
        ++Result.Errors;
    }
    void Warning(const std::string& where, const std::string& message) {
        Report << where << ": warning: " << message << "\n";
        ++Result.Warnings;
    }
    // A fault the engine reports too, in the engine's words.
    void Error(const std::string& message) {
        Report << message << "\n";
        ++Result.Errors;
    }
    void Error(const DataError& e) { Error(std::string(e.what())); }

    // Reads and decodes one picture; `where` says who named it. False when it fails.
    bool CheckImage(const std::string& dataPath, const std::string& where) {
        const ImageFormat format = FormatOfPath(dataPath);
        // The data's paths are Windows-1251; messages are shown in UTF-8, while the reader below
        // still gets the original bytes.
        const std::string shown = Cp1251ToUtf8(dataPath);
        if (format == ImageFormat::None) {
            Error(where,
                  "\"" + shown + "\" has no image reader (extension not .bmp, .jpg, .tga, .png or .gif)");
            return false;
        }
        PixelImage image;
        ReaderMessage failure;
        if (!ReadImageFile(format, dataPath, image, failure)) {
            Error(where, failure.Text);
            return false;
        }
        // The count for a reader name starts at 0 on first use. A picture that failed has returned
        // before this and is not counted.
        ++Formats[ReaderFor(format)->Name];
        return true;
    }

    void TextureList() {
        const std::string base = std::string(TextureListBase) + TextureListExtension;
        try {
            DataFile list = DataFile::Open(base);
            int line = 1;
            ReadTextureList(list, TextureListImageFolder(TextureListBase),
                            [&](const std::string& path, bool) {
                                ++line;
                                ++TextureCount;
                                TextureNames.push_back(path);
                                CheckImage(path, list.FileName() + ":" + std::to_string(line));
                            });
        } catch (const DataError& e) {
            Error(e);
        }
    }

    void StartupImages() {
        // The leading :: reaches the global table; inside the class the plain name means this
        // method.
        for (const BuiltInImage& image : ::StartupImages)
            CheckImage(Utf8ToCp1251(image.Path), "start-up image");
        // Optional: only a picture that is there must read.
        const std::string options = Utf8ToCp1251(OptionsButtonImagePath);
        // With an error_code the test does not throw: a path that cannot be examined counts as
        // absent.
        std::error_code failed;
        if (std::filesystem::exists(ResolvePath(options), failed))
            CheckImage(options, "Options button image");
    }

    // Reads the object list, its models and the map, then matches placements to models. A list or
    // map that fails leaves its data empty and its flag false, so later steps loop over nothing or
    // are skipped instead of reporting follow-on faults.
    void Scene() {
        TObjectListData list;
        std::string listFile;
        bool listRead = false;
        try {
            DataFile file = DataFile::Open(std::string(ObjectListBase) + ObjectListExtension);
            listFile = file.FileName();
            list = ParseObjectList(file, PathFolder(std::string(ObjectListBase) + ObjectListExtension));
            listRead = true;
        } catch (const DataError& e) {
            Error(e);
        }
        // `loaded`, `models` and `placedCount` run parallel to ModelNames. `loaded` tells a model
        // whose file failed from one that merely has no quads.
        std::vector<bool> loaded(list.ModelNames.size(), false);
        std::vector<TObjectFileData> models(list.ModelNames.size());
        for (std::size_t i = 0; i < list.ModelNames.size(); ++i) {
            try {
                models[i] = ReadObjectFile(ObjectFilePath(list.Folder, list.ModelNames[i]));
                loaded[i] = true;
            } catch (const DataError& e) {
                Error(e);
                continue;
            }
            const std::string objFile =
                Cp1251ToUtf8(ResolvePath(ObjectFilePath(list.Folder, list.ModelNames[i])));
            for (std::size_t q = 0; q < models[i].Quads.size(); ++q) {
                const std::int32_t tex = models[i].Quads[q].Layers[0].Texture;
                if (tex < -1 || tex >= TextureCount)
                    Warning(objFile + ":" + std::to_string(q + 4),
                            "quad " + std::to_string(q + 1) + " names texture index " + std::to_string(tex) +
                                ", beyond the texture list (" + std::to_string(TextureCount) + " entries)");
            }
            // Counts a model once however often it is placed, unlike PlacedQuads: a model of 6
            // quads placed three times adds 6 here and 18 there.
            QuadCount += models[i].Quads.size();
        }

        TMapData map;
        bool mapRead = false;
        try {
            DataFile file = DataFile::Open(std::string(MapBase) + MapExtension);
            map = ParseMap(file);
            mapRead = true;
        } catch (const DataError& e) {
            Error(e);
        }
        std::vector<int> placedCount(list.ModelNames.size(), 0);
        // Without the list no placement can be matched: its error is the one to fix first.
        for (std::size_t p = 0; listRead && p < map.Placements.size(); ++p) {
            const std::int32_t m = FindModelIn(list.ModelNames, map.PlacementNames[p]);
            if (m < 0) {
                Error(UnknownModelError(map.FileName, map.PlacementLines, p, map.PlacementNames[p]));
                continue;
            }
            // Counted before the `loaded` test, so a model whose file failed is not also reported
            // as never placed.
            ++placedCount[m];
            if (!loaded[m]) continue;
            for (const TQuadRecord& q : models[m].Quads)
                for (const TVector3& c : {q.Corner1, q.Corner2, q.Corner3, q.Corner4}) {
                    // The bounds are in world space: a corner (1, 0, 2) placed at offset (10, 5,
                    // 0) grows them to take in (11, 5, 2).
                    const TVector3 w{c.x + map.Placements[p].Offset.x, c.y + map.Placements[p].Offset.y,
                                     c.z + map.Placements[p].Offset.z};
                    Grow(w);
                }
            PlacedQuads += models[m].Quads.size();
        }
        for (std::size_t i = 0; i < list.ModelNames.size(); ++i)
            if (mapRead && placedCount[i] == 0 && FindModelIn(list.ModelNames, list.ModelNames[i]) == int(i))
                Warning(listFile + ":" + std::to_string(i + 2),
                        "model \"" + Cp1251ToUtf8(list.ModelNames[i]) + "\" is listed but never placed");

        // The start point is compared with the box around the placed corners. Sideways and above
        // are tested first, so the floor message implies a start within the x and z range. For
        // bounds (0, 0, 0) .. (10, 4, 10), a start of (12, 1, 5) is outside and (5, -2, 5) is
        // below the floor. A start exactly on a bound passes.
        if (mapRead && listRead) {
            const TVector3 s = map.StartPoint;
            if (!HaveBounds)
                Warning(map.FileName + ":1", "the world is empty: nothing to stand on");
            else if (s.x < Min.x || s.x > Max.x || s.z < Min.z || s.z > Max.z || s.y > Max.y)
                Warning(map.FileName + ":1", "start point " + Vec(s) + " lies outside the world's bounds " +
                                                 Vec(Min) + " .. " + Vec(Max));
            else if (s.y < Min.y)
                Warning(map.FileName + ":1",
                        "start point " + Vec(s) + " lies below the world's floor (y " + Num(Min.y) + ")");
        }

        Summary << "textures: " << TextureCount << " in the list";
        for (const auto& [name, n] : Formats)
            Summary << ", " << n << " " << name;
        Summary << " (with the start-up images)\n";
        Summary << "models: " << list.ModelNames.size() << ", quads: " << QuadCount << "\n";
        Summary << "placements: " << map.Placements.size() << ", placed quads: " << PlacedQuads << "\n";
        if (HaveBounds) Summary << "world bounds: " << Vec(Min) << " .. " << Vec(Max) << "\n";
        if (mapRead) Summary << "start point: " << Vec(map.StartPoint) << "\n";
    }

    void Totals() { Summary << Result.Errors << " error(s), " << Result.Warnings << " warning(s)\n"; }

    // The optional sound list: its lines, its files decoded, its footstep sections' textures.
    void Sounds() {
        SoundListData list;
        std::string listName;
        try {
            // False means there is no list, which is no fault; a list that is there but broken
            // throws instead. Lights and Lightmaps follow the same pattern.
            if (!ReadGameSoundList(list, listName)) {
                Summary << "sounds: no sound list (the game is silent)\n";
                return;
            }
        } catch (const DataError& e) {
            Error(SoundListFault(e));
            return;
        }
        // What the sound reader calls warnings are counted as errors here, so they affect the exit
        // status.
        for (const std::string& warning : list.Warnings)
            Error(warning);
        // Keyed by path, so a file named by several sets or emitters is decoded and reported once.
        // Failed files are entered too, and the summary's file count includes them.
        std::map<std::string, bool> checked;
        auto checkFile = [&](const SoundFileRef& file) {
            if (checked.count(file.Path)) return;
            PcmSound sound;
            std::string fault;
            const bool ok = ReadListedSound(file.Path, sound, fault);
            if (!ok) Error(SoundFileFault(listName, file, fault));
            checked[file.Path] = ok;
        };
        std::size_t sets = 0;
        auto checkSet = [&](const SoundSet& set) {
            // Adds 1 for a set that names a file and 0 for an empty one.
            sets += !set.Files.empty();
            for (const SoundFileRef& file : set.Files)
                checkFile(file);
        };
        for (const SoundSet& set : list.Events)
            checkSet(set);
        checkSet(list.Footsteps);
        for (const SurfaceSteps& surface : list.Surfaces) {
            // Compares against the names TextureList gathered, so that pass must have run before
            // this one.
            const bool known =
                std::any_of(TextureNames.begin(), TextureNames.end(),
                            [&](const std::string& name) { return SurfaceMatches(surface.Texture, name); });
            if (!known) Error(UnknownSurfaceFault(listName, surface));
            checkSet(surface.Steps);
        }
        for (const EmitterRecord& e : list.Emitters)
            checkFile(e.File);
        Summary << "sounds: " << checked.size() << " files, " << sets << " sets, " << list.Emitters.size()
                << " emitters\n";
    }

    // The optional light list: the baker refuses it at its first bad line, so that line is the
    // one error; without a list the folder is drawn full-bright, which is no fault.
    void Lights() {
        LightListData list;
        std::string listName;
        try {
            if (!ReadGameLightList(list, listName)) {
                Summary << "lights: no light list (drawn full-bright)\n";
                return;
            }
        } catch (const DataError& e) {
            Error(e);
            return;
        }
        Summary << "lights: ambient " << Num(list.Ambient.R) << " " << Num(list.Ambient.G) << " "
                << Num(list.Ambient.B) << ", " << (list.HasSun ? "a sun" : "no sun") << ", "
                << list.Lights.size() << " lamps\n";
    }

    // The optional lightmap index drask-light writes: the engine's reader stops at its first bad
    // line, so that line is the one error; each page picture it names must be there. Without an
    // index the folder is drawn full-bright, which is no fault.
    void Lightmaps() {
        LightmapIndex index;
        std::string indexName;
        try {
            if (!ReadGameLightmapIndex(index, indexName)) {
                Summary << "lightmaps: no lightmap index (drawn full-bright)\n";
                return;
            }
        } catch (const DataError& e) {
            Error(e);
            return;
        }
        for (const std::string& page : index.Pages)
            if (!FileExists(ResolvePath(std::string(LightmapFolder) + "\\" + page)))
                Error(indexName + ":3", "page \"" + page + "\" is missing");
        Summary << "lightmaps: " << index.Pages.size() << " pages, " << index.Tiles.size() << " tiles ("
                << index.Options << ")\n";
    }

    CheckResult Result;

  private:
    // %g keeps six significant digits and drops trailing zeros: 0.1f gives "0.1" and 1234567 gives
    // "1.23457e+06". That fits well within the buffer.
    static std::string Num(float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
        return buf;
    }
    static std::string Vec(TVector3 v) { return "(" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")"; }

    // The first point sets both ends; starting from zeros instead would pull the origin into the
    // bounds of a world that lies away from it. After that, fmin and fmax pass over a NaN
    // coordinate and keep the number.
    void Grow(TVector3 p) {
        if (!HaveBounds) {
            Min = Max = p;
            HaveBounds = true;
            return;
        }
        Min = {std::fmin(Min.x, p.x), std::fmin(Min.y, p.y), std::fmin(Min.z, p.z)};
        Max = {std::fmax(Max.x, p.x), std::fmax(Max.y, p.y), std::fmax(Max.z, p.z)};
    }

    std::ostream& Report;
    std::ostream& Summary;
    std::int32_t TextureCount = 0;
    std::vector<std::string> TextureNames; // as the list names them, with the images' folder
    std::map<std::string, int> Formats;
    std::size_t QuadCount = 0, PlacedQuads = 0;
    bool HaveBounds = false;
    // Meaningful once HaveBounds is true; test it before reading them.
    TVector3 Min, Max;
};

} // namespace

// Enters the folder, runs the passes and goes back. The working directory belongs to the whole
// process, so nothing else may rely on relative paths while this runs.
CheckResult CheckGameFolder(const std::string& dir, std::ostream& report, std::ostream& summary) {
    Checker checker(report, summary);
    std::error_code ec;
    const auto previous = std::filesystem::current_path(ec);
    // The data's paths are relative to the game folder, as they are for the engine.
    std::filesystem::current_path(dir, ec);
    // The folder change failed, so there is nothing to restore, and no summary is written.
    if (ec) {
        checker.Error(dir, "not a folder that can be entered (" + ec.message() + ")");
        return checker.Result;
    }
    // TextureList must come before Scene and Sounds, and StartupImages before Scene prints the
    // format counts.
    checker.TextureList();
    checker.StartupImages();
    checker.Scene();
    checker.Sounds();
    checker.Lights();
    checker.Lightmaps();
    checker.Totals();
    // Callers may hold relative paths: main passes the same `dir` and its plan path to WritePlan
    // after this returns.
    std::filesystem::current_path(previous, ec);
    return checker.Result;
}
