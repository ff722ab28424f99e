// The engine's frame against a floor: a plain OpenGL program of our own draws the same
// assembled world (read through the engine's readers) the plainest fast way we know (buffer
// objects, 64-unit chunks culled against the frustum, one draw per chunk and texture, plain
// textures) with the same sky and an 8-line HUD, along the camera path the engine took. The
// engine's side is `drask --timedemo` on the same folder and scripted path; the load is taken
// out by timing a short run and subtracting it. Prints both and the ratio, and a last line
// `result engine_ms=... floor_ms=...` for scripts.
//
// With --compare-pictures N it times nothing: the engine walks the same path twice, once with
// `--set video.draw_less=off` (every quad as stored, the reference) and once as the player's
// default, pictured at N frames spread along the walk, and each pair is compared pixel by pixel.
// It fails when any picture differs in more than MaxDifferingShare of its pixels, and ends with a
// line `pictures worst_percent=... largest=... worst_frame=... ok=0|1` for scripts.
// --compare-files A.png B.png compares two pictures alone, the same way (to try the check).
//
// usage: bench_frame DRASK FOLDER [--start map|centre|edge] [--frames N] [--chunk SIZE]
//                    [--compare-pictures N] [--tolerance T]
//        bench_frame --compare-files A.png B.png [--tolerance T]
// Needs a display (Xvfb). The folder's map start line is changed for the run and put back.
#include "BenchContext.h"
#include "common/DataError.h"
#include "common/GameFolder.h"
#include "geometry/Frustum.h"
#include "map/SceneFiles.h"
#include "platform/Window.h"
#include "render/GLState.h"
#include "render/ScreenText.h"
#include "render/Skybox.h"
#include "textures/ImageDecoders.h"
#include "textures/ImageReaders.h"
#include "textures/TextureList.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int WarmFrames = 12; // menu, the click that loads, a few frames to settle
float ChunkSize = 64;          // --chunk: the floor's chunk edge, to compare sizes
constexpr float EyeHeight = 2; // the engine's camera eye height

// The same surface cut into other triangles may move a few pixels along their edges, which are
// rasterised each on its own; more than this share of a picture changed is a real fault.
constexpr double MaxDifferingShare = 0.005;

struct Options {
    std::string Drask, Folder, Start = "map";
    int Frames = 600;
    int Pictures = 0;   // --compare-pictures: pairs along the walk; 0 times the frame instead
    int Tolerance = 24; // a channel differing by more than this counts the pixel as differing
};

struct PathFrame {
    float X, Y, Z, Yaw, Pitch;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- The engine's side ----

// Click New game, then walk forward turning right 0.6 degrees a frame.
std::string PathScript(int frames) {
    std::string s = "1 mousemove 400 345\n2 buttondown left\n3 buttonup left\n3 mousemove 400 300\n"
                    "6 keydown w\n";
    for (int f = 7; f <= frames; ++f)
        s += std::to_string(f) + " mousemove 406 300\n";
    return s;
}

// Seconds the engine reports for `frames` frames; -1 when it failed. `more` is further options.
double RunEngine(const Options& o, const fs::path& script, int frames, const fs::path& trace,
                 const std::string& more = "") {
    std::string command = "'" + o.Drask + "' --data '" + o.Folder +
                          "' --no-dialogs --fixed-frame-time 16 --script '" + script.string() +
                          "' --timedemo --frames " + std::to_string(frames);
    if (!trace.empty()) command += " --trace '" + trace.string() + "'";
    command += more;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[256];
    double seconds = -1;
    unsigned shown = 0;
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "%u frames, %lf seconds", &shown, &seconds) == 2) break;
    pclose(pipe);
    return seconds;
}

std::vector<PathFrame> ReadTrace(const fs::path& trace, int frames) {
    std::vector<PathFrame> path;
    std::ifstream in(trace);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        unsigned frame = 0;
        int menu = 0;
        PathFrame p{};
        if (std::sscanf(line.c_str(), "%u,%d,%f,%f,%f,%f,%f", &frame, &menu, &p.X, &p.Y, &p.Z, &p.Yaw,
                        &p.Pitch) == 7 &&
            !menu)
            path.push_back(p);
    }
    if (static_cast<int>(path.size()) > frames) path.erase(path.begin(), path.end() - frames);
    return path;
}

// ---- The floor ----

struct Run {
    std::int32_t Texture;
    std::uint32_t First, Count; // indices
};
struct Chunk {
    TVector3 Lo, Hi;
    std::vector<Run> Runs;
};

struct Floor {
    std::vector<float> Vertices, TexCoords;
    std::vector<std::uint32_t> Indices;
    std::vector<Chunk> Chunks;
    TVector3 Lo{1e30f, 1e30f, 1e30f}, Hi{-1e30f, -1e30f, -1e30f};
    TVector3 Start;
    std::size_t Triangles = 0;
};

Floor Assemble(const TSceneData& scene) {
    Floor f;
    struct Quad {
        std::int64_t Cell;
        std::int32_t Texture;
        std::uint32_t First; // vertex
    };
    std::vector<Quad> quads;
    for (std::size_t i = 0; i < scene.Map.Placements.size(); ++i) {
        const std::int32_t m = FindModelIn(scene.List.ModelNames, scene.Map.PlacementNames[i]);
        const TVector3 o = scene.Map.Placements[i].Offset;
        for (const TQuadRecord& q : scene.Objects[static_cast<std::size_t>(m)].Quads) {
            const float s = q.Layers[0].TexScale;
            const TVector3 corners[4] = {q.Corner3, q.Corner1, q.Corner2, q.Corner4};
            const float uv[8] = {0, s, 0, 0, s, 0, s, s};
            const std::uint32_t first = static_cast<std::uint32_t>(f.Vertices.size() / 3);
            float cx = 0, cz = 0;
            for (int k = 0; k < 4; ++k) {
                const TVector3 v = VectorAdd(corners[k], o);
                f.Vertices.insert(f.Vertices.end(), {v.x, v.y, v.z});
                f.TexCoords.insert(f.TexCoords.end(), {uv[2 * k], uv[2 * k + 1]});
                cx += v.x / 4, cz += v.z / 4;
            }
            const std::int64_t cell = (static_cast<std::int64_t>(std::floor(cx / ChunkSize)) << 32) +
                                      static_cast<std::int64_t>(std::floor(cz / ChunkSize));
            quads.push_back({cell, q.Layers[0].Texture, first});
        }
    }
    std::sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) {
        return a.Cell != b.Cell ? a.Cell < b.Cell
                                : (a.Texture != b.Texture ? a.Texture < b.Texture : a.First < b.First);
    });
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const Quad& q = quads[i];
        if (i == 0 || q.Cell != quads[i - 1].Cell)
            f.Chunks.push_back({{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}, {}});
        Chunk& c = f.Chunks.back();
        if (c.Runs.empty() || c.Runs.back().Texture != q.Texture)
            c.Runs.push_back({q.Texture, static_cast<std::uint32_t>(f.Indices.size()), 0});
        const std::uint32_t v = q.First;
        f.Indices.insert(f.Indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
        c.Runs.back().Count += 6;
        for (std::uint32_t k = v; k < v + 4; ++k) {
            const TVector3 p{f.Vertices[3 * k], f.Vertices[3 * k + 1], f.Vertices[3 * k + 2]};
            c.Lo = {std::min(c.Lo.x, p.x), std::min(c.Lo.y, p.y), std::min(c.Lo.z, p.z)};
            c.Hi = {std::max(c.Hi.x, p.x), std::max(c.Hi.y, p.y), std::max(c.Hi.z, p.z)};
        }
    }
    for (const Chunk& c : f.Chunks) {
        f.Lo = {std::min(f.Lo.x, c.Lo.x), std::min(f.Lo.y, c.Lo.y), std::min(f.Lo.z, c.Lo.z)};
        f.Hi = {std::max(f.Hi.x, c.Hi.x), std::max(f.Hi.y, c.Hi.y), std::max(f.Hi.z, c.Hi.z)};
    }
    f.Triangles = f.Indices.size() / 3;
    f.Start = scene.Map.StartPoint;
    return f;
}

// Seconds for the path's frames.
double RunFloor(const Floor& f, const std::vector<PathFrame>& path) {
    InitGLState();
    SetTextureCompressionMode(TextureCompressionMode::Off);
    LoadTextureList(TextureListBase);
    TSkybox sky;
    const char* faces[] = {"textures\\RovazIvirFt.jpg", "textures\\RovazIvirBk.jpg",
                           "textures\\RovazIvirLf.jpg", "textures\\RovazIvirRt.jpg",
                           "textures\\RovazIvirUp.jpg", "textures\\RovazIvirDn.jpg"};
    std::int32_t* slots[] = {&sky.TexFront, &sky.TexBack, &sky.TexLeft,
                             &sky.TexRight, &sky.TexUp,   &sky.TexDown};
    for (int i = 0; i < 6; ++i)
        LoadTexture(faces[i], *slots[i], false);
    TDraskFont hud;
    hud.Setup("", 24, "Arial", TColor4{1, 1, 1, 1});

    auto gen = reinterpret_cast<PFNGLGENBUFFERSPROC>(Platform::GetGLProcAddress("glGenBuffers"));
    auto bind = reinterpret_cast<PFNGLBINDBUFFERPROC>(Platform::GetGLProcAddress("glBindBuffer"));
    auto data = reinterpret_cast<PFNGLBUFFERDATAPROC>(Platform::GetGLProcAddress("glBufferData"));
    auto sub = reinterpret_cast<PFNGLBUFFERSUBDATAPROC>(Platform::GetGLProcAddress("glBufferSubData"));
    GLuint buffers[2];
    gen(2, buffers);
    const GLsizeiptr vb = static_cast<GLsizeiptr>(f.Vertices.size() * 4),
                     tb = static_cast<GLsizeiptr>(f.TexCoords.size() * 4);
    bind(GL_ARRAY_BUFFER, buffers[0]);
    data(GL_ARRAY_BUFFER, vb + tb, nullptr, GL_STATIC_DRAW);
    sub(GL_ARRAY_BUFFER, 0, vb, f.Vertices.data());
    sub(GL_ARRAY_BUFFER, vb, tb, f.TexCoords.data());
    bind(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    data(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.Indices.size() * 4), f.Indices.data(),
         GL_STATIC_DRAW);

    auto frame = [&](const PathFrame& p) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(0, 0, 800, 600);
        SetProjection(0, 800, 600);
        glPushMatrix();
        glTranslatef(-p.X, -(p.Y + EyeHeight), -p.Z);
        glMatrixMode(GL_PROJECTION);
        glRotatef(p.Pitch, 1, 0, 0);
        glRotatef(p.Yaw, 0, 1, 0);
        glMatrixMode(GL_MODELVIEW);
        ExtractFrustum();
        sky.Draw(p.X, p.Y, p.Z);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        bind(GL_ARRAY_BUFFER, buffers[0]);
        bind(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glTexCoordPointer(2, GL_FLOAT, 0, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(vb)));
        for (const Chunk& c : f.Chunks) {
            if (!BoxInFrustum(c.Lo, c.Hi)) continue;
            for (const Run& r : c.Runs) {
                BindTexture(r.Texture);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.Count), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(static_cast<std::uintptr_t>(r.First) * 4));
            }
        }
        bind(GL_ARRAY_BUFFER, 0);
        bind(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glPushMatrix();
        SetProjection(255, 800, 600);
        for (int line = 0; line < 8; ++line) {
            char text[64];
            std::snprintf(text, sizeof text, "Line %d = %.3f", line, p.X + line);
            hud.Text = text;
            hud.Draw(40, 90.0f + 30 * line, 0);
        }
        glPopMatrix();
        EndFrame();
    };
    for (int i = 0; i < 5 && !path.empty(); ++i)
        frame(path[0]);
    glFinish();
    const auto begin = std::chrono::steady_clock::now();
    for (const PathFrame& p : path)
        frame(p);
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// ---- The picture check ----

// How far a differing pixel's colour may come from in the first picture for the pixel to count
// as a moved seam: towards the horizon, where surfaces are a pixel or two across, a seam moved by
// one pixel brings a colour from two pixels away.
constexpr std::size_t SeamReach = 2;

// One pair of pictures of the same frame, compared.
struct PictureDifference {
    int Frame = 0;
    double Share = 0; // of the pixels with a channel differing by more than the tolerance
    int Largest = 0;  // the largest difference of any colour channel, 0 to 255
    // Of the differing pixels, those whose new colour is nowhere near them in the first picture
    // (within the tolerance, SeamReach pixels round), and the largest difference among them.
    // The others are a seam between two surfaces moved a little: the same colours, shifted.
    std::size_t OffSeam = 0;
    int LargestOffSeam = 0;
};

bool ReadPicture(const fs::path& file, PixelImage& image, std::string& error) {
    const std::string bytes = Slurp(file);
    if (bytes.empty() || DecodePNG(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                   image) != DecodeStatus::Ok) {
        error = "cannot read the picture " + file.string();
        return false;
    }
    return true;
}

// Compares the colour channels of two pictures of the same size; alpha is the screenshot's own.
bool ComparePictures(const fs::path& a, const fs::path& b, int tolerance, PictureDifference& out,
                     std::string& error) {
    PixelImage first, second;
    if (!ReadPicture(a, first, error) || !ReadPicture(b, second, error)) return false;
    if (first.Width != second.Width || first.Height != second.Height) {
        error = a.string() + " and " + b.string() + " differ in size";
        return false;
    }
    const std::size_t pixels = std::size_t{first.Width} * first.Height;
    const auto step = static_cast<std::size_t>(first.BytesPerPixel);
    std::size_t differing = 0;
    const auto difference = [&](std::size_t p, std::size_t q) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(first.Pixels[step * q + c] - second.Pixels[step * p + c]));
        return most;
    };
    const std::size_t width = first.Width, height = first.Height;
    for (std::size_t p = 0; p < pixels; ++p) {
        const int most = difference(p, p);
        out.Largest = std::max(out.Largest, most);
        if (most <= tolerance) continue;
        ++differing;
        const std::size_t x = p % width, y = p / width;
        bool seam = false;
        for (std::size_t ny = y < SeamReach ? 0 : y - SeamReach;
             ny <= std::min(y + SeamReach, height - 1) && !seam; ++ny)
            for (std::size_t nx = x < SeamReach ? 0 : x - SeamReach;
                 nx <= std::min(x + SeamReach, width - 1) && !seam; ++nx)
                seam = difference(p, ny * width + nx) <= tolerance;
        if (!seam) {
            ++out.OffSeam;
            out.LargestOffSeam = std::max(out.LargestOffSeam, most);
            // A few of them named, to look at: a hole shows the sky's colour where the world was.
            if (out.OffSeam <= 3) {
                const auto colour = [&](const PixelImage& image) {
                    const std::uint8_t* c = &image.Pixels[step * p];
                    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
                };
                std::printf("    off a seam at (%zu, %zu): %s in the first, %s in the second\n", x, y,
                            colour(first).c_str(), colour(second).c_str());
            }
        }
    }
    out.Share = pixels ? static_cast<double>(differing) / pixels : 0;
    return true;
}

// Prints each pair, the worst and the machine-readable line; the exit status: 1 when a picture
// differs too much.
int ReportPictures(const std::vector<PictureDifference>& pairs, int tolerance) {
    // Two files compared alone have no frame.
    auto name = [](const PictureDifference& d) {
        return d.Frame > 0 ? "frame " + std::to_string(d.Frame) : std::string("the pair");
    };
    std::size_t worst = 0, offSeam = 0;
    int largest = 0, largestOffSeam = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const PictureDifference& d = pairs[i];
        std::printf("  %s: %.3f %% of pixels differ by more than %d, largest difference %d; "
                    "off a seam: %zu pixels, largest difference %d\n",
                    name(d).c_str(), 100 * d.Share, tolerance, d.Largest, d.OffSeam, d.LargestOffSeam);
        if (d.Share > pairs[worst].Share) worst = i;
        largest = std::max(largest, d.Largest);
        offSeam += d.OffSeam;
        largestOffSeam = std::max(largestOffSeam, d.LargestOffSeam);
    }
    const PictureDifference& w = pairs[worst];
    const bool ok = w.Share <= MaxDifferingShare;
    std::printf(
        "worst picture: %s, %.3f %% of pixels differ (at most %.1f %% passes); largest difference %d\n",
        name(w).c_str(), 100 * w.Share, 100 * MaxDifferingShare, largest);
    std::printf("off a seam: %zu pixels in all, largest difference %d\n", offSeam, largestOffSeam);
    std::printf(
        "pictures worst_percent=%.3f largest=%d worst_frame=%d off_seam=%zu largest_off_seam=%d ok=%d\n",
        100 * w.Share, largest, w.Frame, offSeam, largestOffSeam, ok ? 1 : 0);
    return ok ? 0 : 1;
}

// The walk twice, draw_less off and on, pictured at o.Pictures frames spread along it after the
// warm frames. Leaves the pictures in `temp`.
int CheckPictures(const Options& o, const fs::path& script, const fs::path& temp) {
    const int count = std::min(o.Pictures, o.Frames);
    std::vector<int> frames;
    for (int i = 1; i <= count; ++i)
        frames.push_back(WarmFrames + o.Frames * i / count);
    auto shots = [&](const std::string& side) {
        std::string options;
        for (int frame : frames)
            options += " --screenshot " + std::to_string(frame) + ":'" +
                       (temp / (side + std::to_string(frame) + ".png")).string() + "'";
        return options;
    };
    std::printf("world %s: start %s, draw_less off against on, %d pictures along %d frames, tolerance %d\n",
                o.Folder.c_str(), o.Start.c_str(), count, o.Frames, o.Tolerance);
    if (RunEngine(o, script, WarmFrames + o.Frames, {}, " --set video.draw_less=off" + shots("off-")) < 0 ||
        RunEngine(o, script, WarmFrames + o.Frames, {}, shots("on-")) < 0) {
        std::fprintf(stderr, "bench_frame: the engine run failed\n");
        return 1;
    }
    std::vector<PictureDifference> pairs;
    for (int frame : frames) {
        PictureDifference d;
        d.Frame = frame;
        std::string error;
        const std::string name = std::to_string(frame) + ".png";
        if (!ComparePictures(temp / ("off-" + name), temp / ("on-" + name), o.Tolerance, d, error)) {
            std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
            return 1;
        }
        pairs.push_back(d);
    }
    return ReportPictures(pairs, o.Tolerance);
}
} // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--start" && i + 1 < argc)
            o.Start = argv[++i];
        else if (arg == "--chunk" && i + 1 < argc)
            ChunkSize = static_cast<float>(std::atof(argv[++i]));
        else if (arg == "--frames" && i + 1 < argc)
            o.Frames = std::atoi(argv[++i]);
        else if (arg == "--compare-pictures" && i + 1 < argc)
            o.Pictures = std::atoi(argv[++i]);
        else if (arg == "--tolerance" && i + 1 < argc)
            o.Tolerance = std::atoi(argv[++i]);
        else if (arg == "--compare-files")
            filesOnly = true;
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2 || o.Frames < 1 || !(ChunkSize > 0) || o.Pictures < 0 || o.Tolerance < 0 ||
        o.Tolerance > 255 || (o.Start != "map" && o.Start != "centre" && o.Start != "edge")) {
        std::fprintf(stderr,
                     "usage: bench_frame DRASK FOLDER [--start map|centre|edge] [--frames N] [--chunk SIZE]\n"
                     "                   [--compare-pictures N] [--tolerance T]\n"
                     "       bench_frame --compare-files A.png B.png [--tolerance T]\n");
        return 2;
    }
    if (filesOnly) {
        PictureDifference d;
        std::string error;
        if (!ComparePictures(positional[0], positional[1], o.Tolerance, d, error)) {
            std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s against %s:\n", positional[0].c_str(), positional[1].c_str());
        return ReportPictures({d}, o.Tolerance);
    }
    o.Drask = fs::absolute(positional[0]).string();
    o.Folder = fs::absolute(positional[1]).string();
    if (chdir(o.Folder.c_str()) != 0) {
        std::fprintf(stderr, "bench_frame: cannot enter %s\n", o.Folder.c_str());
        return 2;
    }
    const fs::path temp = fs::temp_directory_path() / ("drask-bench-frame-" + std::to_string(getpid()));
    fs::create_directories(temp / "config");
    fs::create_directories(temp / "data");
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
    setenv("DRASK_NO_DIALOGS", "1", 1);

    Floor floor;
    try {
        floor = Assemble(ReadSceneData(ObjectListBase, MapBase));
    } catch (const DataError& e) {
        std::fprintf(stderr, "bench_frame: %s\n", e.what());
        return 1;
    }
    // The start line is rewritten for the run: the centre, or 6 units in from the +x edge.
    const fs::path map = fs::path(o.Folder) / "Sys" / "Saves" / "Map1.draskmap";
    const std::string original = Slurp(map);
    if (o.Start != "map") {
        const float x = o.Start == "edge" ? floor.Hi.x - 6 : (floor.Lo.x + floor.Hi.x) / 2 + 1;
        const float z =
            o.Start == "edge" ? (floor.Lo.z + floor.Hi.z) / 2 + 1 : (floor.Lo.z + floor.Hi.z) / 2 + 1;
        char line[96];
        std::snprintf(line, sizeof line, "%g %g %g ", static_cast<double>(x),
                      static_cast<double>(floor.Start.y), static_cast<double>(z));
        // Everything after the first line stays, its line end included.
        const std::size_t newline = original.find('\n');
        std::size_t cut = newline == std::string::npos ? original.size() : newline;
        if (cut > 0 && cut < original.size() && original[cut - 1] == '\r') --cut;
        std::ofstream(map, std::ios::binary) << line << original.substr(cut);
    }
    const fs::path script = temp / "path.txt", trace = temp / "trace.csv";
    std::ofstream(script) << PathScript(WarmFrames + o.Frames);
    if (o.Pictures > 0) {
        const int status = CheckPictures(o, script, temp);
        if (o.Start != "map") std::ofstream(map, std::ios::binary) << original;
        // A failure keeps the pictures to look at.
        if (status == 0)
            fs::remove_all(temp);
        else
            std::printf("the pictures are in %s\n", temp.c_str());
        return status;
    }
    const double warm = RunEngine(o, script, WarmFrames, {});
    const double full = RunEngine(o, script, WarmFrames + o.Frames, trace);
    if (o.Start != "map") std::ofstream(map, std::ios::binary) << original;
    const std::vector<PathFrame> path = ReadTrace(trace, o.Frames);
    if (warm < 0 || full < 0 || static_cast<int>(path.size()) != o.Frames) {
        std::fprintf(stderr, "bench_frame: the engine run failed (%g s, %g s, %zu path frames)\n", warm, full,
                     path.size());
        fs::remove_all(temp);
        return 1;
    }
    if (!OpenBenchContext("DraskBenchFrame", "frame floor")) {
        std::fprintf(stderr, "bench_frame: no OpenGL window (is DISPLAY set?)\n");
        fs::remove_all(temp);
        return 1;
    }
    const double floorSeconds = RunFloor(floor, path);
    const double engineSeconds = full - warm;
    const double engineMs = 1000 * engineSeconds / o.Frames, floorMs = 1000 * floorSeconds / o.Frames;
    std::printf("world %s: %zu triangles, %zu chunks of %g, start %s, %d frames\n", o.Folder.c_str(),
                floor.Triangles, floor.Chunks.size(), static_cast<double>(ChunkSize), o.Start.c_str(),
                o.Frames);
    std::printf("engine --timedemo: %.3f ms/frame (%.1f fps)\n", engineMs, 1000 / engineMs);
    std::printf("raw floor:         %.3f ms/frame (%.1f fps)\n", floorMs, 1000 / floorMs);
    std::printf("ratio engine/floor: %.2f\n", engineMs / floorMs);
    std::printf("result engine_ms=%.3f floor_ms=%.3f\n", engineMs, floorMs);
    fs::remove_all(temp);
    return 0;
}
