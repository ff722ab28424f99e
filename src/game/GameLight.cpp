// The lightmaps of the game folder as the game uses them. Reading them never fails a load: a
// missing, broken or out-of-date bake is one notice, and what cannot be lit is drawn full-bright.
#include "game/GameLight.h"

#include "common/DataError.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "editor/Editor.h"
#include "game/Notice.h"
#include "geometry/DrawSurfaces.h"
#include "geometry/MeshDrawing.h"
#include "light/Bake.h"
#include "light/LightList.h"
#include "light/LightmapFiles.h"
#include "map/SceneIdentity.h"
#include "platform/Screenshot.h"
#include "textures/ImageDecoders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

struct LightBakeJob {
    std::thread Worker;
    std::atomic<bool> Done{false}, Cancel{false};
    std::atomic<int> Percent{0};
    std::chrono::steady_clock::time_point Started;
    // Read once Done is set.
    bool Written = false;
    std::string Error;
    LightmapIndex Index;
    std::vector<LightmapPage> Pages;
    // However the session ends, the thread is not left running.
    ~LightBakeJob() {
        Cancel = true;
        if (Worker.joinable()) Worker.join();
    }
};

namespace {
GameLightState State;

// A bake of edit mode leaves one core to the frames, which keep coming meanwhile.
unsigned BakeThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? cores - 1 : 1;
}

std::string ListDataPath() {
    return std::string(LightListBase) + LightListExtension;
}

std::string IndexDataPath() {
    return std::string(LightmapFolder) + '\\' + LightmapIndexName;
}

// The light list's bytes; false when there is none. Throws DataError when it cannot be read.
bool ReadListBytes(std::string& bytes) {
    const std::string path = ResolvePath(ListDataPath());
    std::string reason;
    if (ReadFileBytes(path, bytes, reason, DataListCap)) return true;
    if (reason == std::strerror(ENOENT)) return false;
    throw DataError::Unreadable(path, reason);
}

bool PowerOfTwo(std::uint32_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

// The pages the index names, decoded, rows from the top as the baker wrote them. Throws
// DataError naming the page that cannot be used.
std::vector<LightmapPage> ReadPages(const LightmapIndex& index) {
    std::vector<LightmapPage> pages;
    for (const std::string& name : index.Pages) {
        const std::string path = ResolvePath(std::string(LightmapFolder) + '\\' + name);
        std::string bytes, reason;
        if (!ReadFileBytes(path, bytes, reason, ImageFileCap)) throw DataError::Unreadable(path, reason);
        PixelImage image;
        if (DecodePNG(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image) !=
            DecodeStatus::Ok)
            throw DataError::Unreadable(path, "not a PNG picture that can be read");
        if (!PowerOfTwo(image.Width) || !PowerOfTwo(image.Height) || image.Width > LightmapPageSize ||
            image.Height > LightmapPageSize)
            throw DataError::Unreadable(path, "a lightmap page is a power of two each way, at most " +
                                                  std::to_string(LightmapPageSize) + " texels");
        LightmapPage page;
        page.Width = static_cast<int>(image.Width);
        page.Height = static_cast<int>(image.Height);
        page.Rgb.resize(std::size_t{image.Width} * image.Height * 3);
        const int in = image.BytesPerPixel;
        for (std::uint32_t y = 0; y < image.Height; ++y) {
            const std::uint8_t* from = &image.Pixels[std::size_t{image.Height - 1 - y} * image.Width * in];
            std::uint8_t* to = &page.Rgb[std::size_t{y} * image.Width * 3];
            for (std::uint32_t x = 0; x < image.Width; ++x)
                std::copy_n(from + std::size_t{x} * in, 3, to + std::size_t{x} * 3);
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

void Drop(TRender& world) {
    DropLightmapPages();
    if (ObjectsInUse(world) > 0) DetachSurfaceLight(world.Objects[0]);
    State.Set = LightmapSet{};
}

// Makes `pages` drawn and attaches `index` to the world's surfaces.
SurfaceLightCount Install(TRender& world, const LightmapIndex& index, const std::vector<LightmapPage>& pages,
                          std::size_t& outside) {
    std::vector<int> widths, heights;
    std::vector<LightmapPicture> pictures;
    for (const LightmapPage& page : pages) {
        widths.push_back(page.Width);
        heights.push_back(page.Height);
        pictures.push_back({page.Width, page.Height, page.Rgb.data()});
    }
    State.Set = MakeLightmapSet(index, widths, heights, outside);
    SetLightmapPages(pictures, State.Set.Serial);
    return AttachSurfaceLight(world.Objects[0], State.Set);
}

// One notice for whatever about the bake needs the map maker's attention; none when all is well.
void NoticeStaleness(const SurfaceLightCount& count, std::size_t outside, bool listChanged) {
    std::string notice;
    const std::size_t all = count.Lit + count.Unlit;
    if (count.Unlit > 0)
        notice = "Baked light is out of date for " + std::to_string(count.Unlit) + " of " +
                 std::to_string(all) +
                 " surfaces (the map changed since the bake; they are drawn full-bright)";
    if (outside > 0)
        notice += std::string(notice.empty() ? "The lightmap index has " : "; the index has ") +
                  std::to_string(outside) + " tiles outside their pages";
    if (listChanged)
        notice +=
            std::string(notice.empty() ? "The light list" : "; the light list") + " changed since the bake";
    if (!notice.empty()) ShowErrorNoticeUtf8(notice + ": run drask-light to bake it again");
}

} // namespace

GameLightState& GameLight() {
    return State;
}

void ResetGameLight() {
    State = GameLightState{};
}

void LoadGameLight(TRender& world) {
    Drop(world);
    if (!State.Wanted || ObjectsInUse(world) == 0 || !DrawSurfacesCurrent(world.Objects[0])) return;
    try {
        std::string listBytes;
        if (!ReadListBytes(listBytes)) return; // no light list: full-bright, as ever
        std::string indexBytes, reason;
        const std::string indexPath = ResolvePath(IndexDataPath());
        if (!ReadFileBytes(indexPath, indexBytes, reason, OtherFileCap)) {
            if (reason != std::strerror(ENOENT)) throw DataError::Unreadable(indexPath, reason);
            ShowErrorNoticeUtf8("The light list has no baked light yet (drawn full-bright): run drask-light "
                                "to bake it");
            return;
        }
        const LightmapIndex index = ParseLightmapIndex(indexBytes, SlashPath(IndexDataPath()));
        const std::vector<LightmapPage> pages = ReadPages(index);
        std::size_t outside = 0;
        const SurfaceLightCount count = Install(world, index, pages, outside);
        NoticeStaleness(count, outside, index.Lights != HashText(listBytes));
    } catch (const DataError& e) {
        Drop(world);
        ShowErrorNoticeUtf8(std::string(e.what()) + " (drawn full-bright)");
    }
}

void SetLightmapsWanted(bool on, TRender& world) {
    if (on == State.Wanted) return;
    State.Wanted = on;
    if (on)
        LoadGameLight(world);
    else
        Drop(world);
}

void GameLightFrame(TRender& world) {
    if (State.Job) {
        LightBakeJob& job = *State.Job;
        if (!job.Done) {
            ++State.FramesDuringBake;
            return;
        }
        job.Worker.join();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - job.Started).count();
        if (!job.Written) {
            ShowErrorNoticeUtf8("Light not baked: " + job.Error);
        } else if (State.Wanted && ObjectsInUse(world) > 0) {
            Drop(world);
            std::size_t outside = 0;
            const SurfaceLightCount count = Install(world, job.Index, job.Pages, outside);
            char took[32];
            std::snprintf(took, sizeof took, "%.1f", seconds);
            // For the log, and for tests: the frames that went on meanwhile, and what is lit now.
            std::printf("drask: light baked: %zu surfaces, %zu pages, %s s, %llu frames meanwhile; %zu lit, "
                        "%zu without light\n",
                        job.Index.Tiles.size(), job.Pages.size(), took,
                        static_cast<unsigned long long>(State.FramesDuringBake), count.Lit, count.Unlit);
            std::fflush(stdout);
            ShowNotice("Light baked: " + std::to_string(job.Index.Tiles.size()) + " surfaces on " +
                           std::to_string(job.Pages.size()) + (job.Pages.size() == 1 ? " page" : " pages") +
                           " in " + took + " s" +
                           (count.Unlit > 0 ? ", " + std::to_string(count.Unlit) + " changed since" : ""),
                       ErrorNoticeMs);
        }
        State.Job.reset();
        // The bake's own files are no change to reload for.
        if (Editor().WatchWanted) WatchSceneFiles();
    }
}

void LightEditedChunks(TRender& world) {
    // Chunks an edit made again have lost their light: each surface finds its own again, and one
    // that moved finds none until the next bake.
    if (State.Set.Serial != 0 && ObjectsInUse(world) > 0) AttachSurfaceLight(world.Objects[0], State.Set);
}

EditResult StartLightBake(const TRender& world) {
    if (State.Job)
        return {EditKind::Refused,
                "The light is being baked already (" + std::to_string(State.Job->Percent.load()) + " %)"};
    const EditorState& editor = Editor();
    if (!editor.Ready) return {EditKind::Failed, "Edit mode cannot change this map: " + editor.NotReady};
    if (std::string why = SaveRefusal(editor.MapPath); !why.empty())
        return {EditKind::Failed, "Not baked: " + why};
    if (ObjectsInUse(world) == 0 || !DrawSurfacesCurrent(world.Objects[0]))
        return {EditKind::Failed, "Not baked: the map places nothing to light"};
    std::string listBytes;
    LightListData lights;
    try {
        if (!ReadListBytes(listBytes))
            return {EditKind::Failed,
                    "Not baked: there is no light list " + SlashPath(ListDataPath()) + " to bake"};
        DataFile file(listBytes, SlashPath(ListDataPath()));
        lights = ParseLightList(file);
    } catch (const DataError& e) {
        return {EditKind::Failed, std::string("Not baked: ") + e.what()};
    }
    auto job = std::make_unique<LightBakeJob>();
    job->Started = std::chrono::steady_clock::now();
    LightBakeJob* j = job.get();
    // The world as it is now, edits and all; the frames go on changing the live one.
    auto copy = std::make_shared<const TObj>(world.Objects[0]);
    const bool edited = EditUnsaved();
    const std::string listHash = HashText(listBytes);
    State.FramesDuringBake = 0;
    j->Worker = std::thread([j, copy, lights, edited, listHash] {
        BakeOptions options;
        options.Texel = LightmapTexelDefault;
        options.Threads = BakeThreads();
        options.Cancel = &j->Cancel;
        try {
            LightmapBake bake = BakeLightmaps(
                *copy, lights, options, [j](double done) { j->Percent = static_cast<int>(done * 100); });
            if (!j->Cancel) {
                // Unsaved edits are no scene on disk: the stamp says so, and the surfaces' keys
                // still tell each surface its light.
                const std::string scene = edited ? "-" : SceneIdentity(ObjectListBase, MapBase);
                j->Index =
                    IndexOfBake(*copy, bake, scene, listHash,
                                BakeOptionsText(options.Texel, options.AmbientOcclusion, options.Bounce));
                j->Written = WriteLightmapFolder(
                    j->Index, bake.Pages,
                    [](const LightmapPage& page, std::string& bytes, std::string& error) {
                        Platform::FramePicture picture;
                        picture.Width = page.Width;
                        picture.Height = page.Height;
                        picture.Rgb = page.Rgb;
                        return Platform::EncodePng(picture, bytes, error);
                    },
                    j->Error);
                j->Pages = std::move(bake.Pages);
            }
        } catch (const std::exception& e) {
            j->Error = e.what();
        }
        j->Done = true;
    });
    const std::size_t surfaces = [&] {
        std::size_t n = 0;
        for (const TSurfaceChunk& chunk : copy->Surfaces.Chunks)
            n += chunk.Surfaces.size();
        return n;
    }();
    State.Job = std::move(job);
    return {EditKind::Done,
            "Baking the light of " + std::to_string(surfaces) + " surfaces in the background"};
}

std::string LightBakeLine() {
    if (!State.Job) return {};
    return "Baking light " + std::to_string(State.Job->Percent.load()) + " %";
}
