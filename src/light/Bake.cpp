// The lightmap baker: tiles laid on the surfaces, packed into pages, and every texel's light
// traced through one Embree scene of the world's triangles by a few worker threads.
#include "light/Bake.h"

#include <embree3/rtcore.h>
#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec Of(const TVector3& v) {
    return {v.x, v.y, v.z};
}
TVector3 ToFloat(const Vec& v) {
    return MakeVector(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}
Vec Add(const Vec& a, const Vec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec Sub(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Scale(const Vec& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vec& a) {
    return std::sqrt(Dot(a, a));
}

// The ray tracer's own words for a failure, kept by its error callback (it reports the first).
struct EmbreeErrors {
    std::string Message;
};

void OnEmbreeError(void* user, RTCError, const char* message) {
    auto* errors = static_cast<EmbreeErrors*>(user);
    if (errors->Message.empty()) errors->Message = message ? message : "unknown error";
}

// Device and scene, released however the bake ends.
struct Tracer {
    EmbreeErrors Errors;
    RTCDevice Device = nullptr;
    RTCScene Scene = nullptr;
    ~Tracer() {
        if (Scene) rtcReleaseScene(Scene);
        if (Device) rtcReleaseDevice(Device);
    }
    void Check(const char* step) const {
        const RTCError code = rtcGetDeviceError(Device);
        if (code == RTC_ERROR_NONE && Errors.Message.empty()) return;
        std::string message = "Lightmap bake: the ray tracer failed while ";
        message += step;
        message += ": ";
        message +=
            Errors.Message.empty() ? "error " + std::to_string(static_cast<int>(code)) : Errors.Message;
        throw std::runtime_error(message);
    }
};

void BuildScene(Tracer& tracer, const TObj& world) {
    tracer.Device = rtcNewDevice(nullptr);
    if (!tracer.Device)
        throw std::runtime_error("Lightmap bake: the ray tracer could not start (error " +
                                 std::to_string(static_cast<int>(rtcGetDeviceError(nullptr))) + ")");
    rtcSetDeviceErrorFunction(tracer.Device, OnEmbreeError, &tracer.Errors);
    tracer.Scene = rtcNewScene(tracer.Device);
    // Robust traversal: a shadow ray along a wall's foot must not slip through a box's seam.
    rtcSetSceneFlags(tracer.Scene, RTC_SCENE_FLAG_ROBUST);
    tracer.Check("making the scene");

    const std::size_t vertexCount = std::min<std::size_t>(world.VertexCount, world.Vertices.size());
    const std::size_t listed = std::min<std::size_t>(world.TriangleCount, world.Triangles.size());
    std::vector<TTriangle> triangles;
    triangles.reserve(listed);
    for (std::size_t t = 0; t < listed; ++t) {
        const TTriangle& tri = world.Triangles[t];
        if (tri.First < vertexCount && tri.Second < vertexCount && tri.Third < vertexCount)
            triangles.push_back(tri);
    }
    if (!triangles.empty()) {
        RTCGeometry geometry = rtcNewGeometry(tracer.Device, RTC_GEOMETRY_TYPE_TRIANGLE);
        tracer.Check("making the triangles");
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertexCount));
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), triangles.size()));
        if (!vertices || !indices) {
            rtcReleaseGeometry(geometry);
            tracer.Check("storing the triangles");
            throw std::runtime_error("Lightmap bake: the ray tracer gave no room for the triangles");
        }
        for (std::size_t i = 0; i < vertexCount; ++i) {
            vertices[3 * i] = world.Vertices[i].x;
            vertices[3 * i + 1] = world.Vertices[i].y;
            vertices[3 * i + 2] = world.Vertices[i].z;
        }
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            indices[3 * t] = triangles[t].First;
            indices[3 * t + 1] = triangles[t].Second;
            indices[3 * t + 2] = triangles[t].Third;
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(tracer.Scene, geometry);
        rtcReleaseGeometry(geometry);
    }
    rtcCommitScene(tracer.Scene);
    tracer.Check("building the scene");
}

// A tile's frame before packing: unit axes in the plane, its inner texels and their size.
struct TileFrame {
    Vec Origin, U, V, N;
    double StepU = 1, StepV = 1;
    int Inner[2] = {1, 1};
};

int TexelsAlong(double length, const BakeOptions& options, int cap) {
    // A hair under whole numbers stays whole: a 16-unit edge at 1 unit a texel is 16, not 17.
    const double wanted = std::ceil(length / options.Texel - 1e-6);
    if (!(wanted >= 1)) return 1;
    return wanted > cap ? cap : static_cast<int>(wanted);
}

TileFrame FrameOf(const TDrawSurface& s, const BakeOptions& options, int cap) {
    TileFrame f;
    Vec c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = Of(s.Corners[i]);
    f.N = Of(s.Normal);
    if (Length(f.N) < 1e-12) f.N = Cross(Sub(c[2], c[1]), Sub(c[1], c[0]));
    const double nl = Length(f.N);
    f.N = nl > 0 ? Scale(f.N, 1 / nl) : Vec{0, 1, 0};
    // U along the first edge (the next one when it has no length), flattened into the plane; V
    // at right angles, on the side the fourth corner lies.
    Vec e = Sub(c[1], c[0]);
    for (int k = 2; k < 4 && Length(Sub(e, Scale(f.N, Dot(e, f.N)))) < 1e-9; ++k)
        e = Sub(c[k], c[0]);
    e = Sub(e, Scale(f.N, Dot(e, f.N)));
    const double el = Length(e);
    if (el > 0) {
        f.U = Scale(e, 1 / el);
    } else {
        const Vec other = std::fabs(f.N.x) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0};
        f.U = Cross(f.N, other);
        f.U = Scale(f.U, 1 / Length(f.U));
    }
    f.V = Cross(f.N, f.U);
    if (Dot(f.V, Sub(c[3], c[0])) < 0) f.V = Scale(f.V, -1);
    // The bounding rectangle of the corners in that frame: the quad itself when it is a rectangle.
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    for (const Vec& p : c) {
        const Vec d = Sub(p, c[0]);
        const double a = Dot(d, f.U), b = Dot(d, f.V);
        lo[0] = std::min(lo[0], a), hi[0] = std::max(hi[0], a);
        lo[1] = std::min(lo[1], b), hi[1] = std::max(hi[1], b);
    }
    f.Origin = Add(c[0], Add(Scale(f.U, lo[0]), Scale(f.V, lo[1])));
    double step[2];
    for (int k = 0; k < 2; ++k) {
        const double length = hi[k] - lo[k];
        f.Inner[k] = TexelsAlong(length, options, cap);
        step[k] = length > 0 ? length / f.Inner[k] : options.Texel;
    }
    f.StepU = step[0], f.StepV = step[1];
    return f;
}

// Packs tiles (sizes set) into pages, tallest first, then by chunk and surface, so the layout
// depends on nothing but the sizes.
std::vector<LightmapPage> Pack(std::vector<LightmapTile>& tiles) {
    std::vector<std::size_t> order(tiles.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (tiles[a].Height != tiles[b].Height) return tiles[a].Height > tiles[b].Height;
        if (tiles[a].Chunk != tiles[b].Chunk) return tiles[a].Chunk < tiles[b].Chunk;
        return tiles[a].Surface < tiles[b].Surface;
    });
    std::vector<LightmapPage> pages;
    std::vector<stbrp_node> nodes(LightmapPageSize);
    std::vector<stbrp_rect> rects;
    while (!order.empty()) {
        rects.assign(order.size(), stbrp_rect{});
        for (std::size_t i = 0; i < order.size(); ++i) {
            rects[i].id = static_cast<int>(i);
            rects[i].w = tiles[order[i]].Width;
            rects[i].h = tiles[order[i]].Height;
        }
        stbrp_context context;
        stbrp_init_target(&context, LightmapPageSize, LightmapPageSize, nodes.data(),
                          static_cast<int>(nodes.size()));
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
        const int page = static_cast<int>(pages.size());
        int usedW = 1, usedH = 1;
        std::vector<char> packed(order.size(), 0);
        for (const stbrp_rect& r : rects) {
            if (!r.was_packed) continue;
            const std::size_t t = order[static_cast<std::size_t>(r.id)];
            packed[static_cast<std::size_t>(r.id)] = 1;
            tiles[t].Page = page, tiles[t].X = r.x, tiles[t].Y = r.y;
            usedW = std::max(usedW, r.x + r.w), usedH = std::max(usedH, r.y + r.h);
        }
        // What did not fit goes on to the next page, still in our order.
        std::vector<std::size_t> left;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (!packed[i]) left.push_back(order[i]);
        if (left.size() == order.size()) throw std::logic_error("Lightmap bake: a tile larger than a page");
        order.swap(left);
        // Powers of two: the engine draws with OpenGL 1.1 textures.
        LightmapPage p;
        p.Width = p.Height = 1;
        while (p.Width < usedW)
            p.Width *= 2;
        while (p.Height < usedH)
            p.Height *= 2;
        p.Rgb.assign(static_cast<std::size_t>(p.Width) * p.Height * 3, 0);
        pages.push_back(std::move(p));
    }
    return pages;
}

std::uint64_t Mix(std::uint64_t h) {
    h += 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// Two numbers in [0, 1) that belong to this one ray of this one texel alone, so no texel's light
// depends on which thread baked what before it.
void RandomPair(std::uint32_t chunk, std::uint32_t surface, std::uint64_t texel, int ray, double& a,
                double& b) {
    const std::uint64_t h = Mix(Mix(Mix(Mix(chunk) ^ surface) ^ texel) ^ static_cast<std::uint64_t>(ray));
    a = static_cast<double>(h >> 40) / static_cast<double>(1ull << 24);
    b = static_cast<double>((h >> 16) & 0xFFFFFF) / static_cast<double>(1ull << 24);
}

struct BakeRun {
    const TObj* World = nullptr;
    const LightListData* Lights = nullptr;
    const BakeOptions* Options = nullptr;
    RTCScene Scene = nullptr;
    double Offset = 1e-4; // how far above its surface a ray starts, by the world's size
    std::vector<TileFrame> Frames;
    std::vector<LightmapTile>* Tiles = nullptr;
    std::vector<LightmapPage>* Pages = nullptr;
    std::atomic<std::size_t> Next{0}, Done{0};
};

bool Blocked(RTCScene scene, const Vec& from, const Vec& dir, double far) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRay ray;
    ray.org_x = static_cast<float>(from.x), ray.org_y = static_cast<float>(from.y);
    ray.org_z = static_cast<float>(from.z);
    ray.tnear = 0;
    ray.dir_x = static_cast<float>(dir.x), ray.dir_y = static_cast<float>(dir.y);
    ray.dir_z = static_cast<float>(dir.z);
    ray.time = 0;
    ray.tfar = far < std::numeric_limits<float>::max() ? static_cast<float>(far)
                                                       : std::numeric_limits<float>::infinity();
    ray.mask = ~0u, ray.id = 0, ray.flags = 0;
    rtcOccluded1(scene, &context, &ray);
    return ray.tfar < 0; // set to -inf on a hit
}

std::uint8_t Byte(double c) {
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return static_cast<std::uint8_t>(std::floor(c * 255 + 0.5));
}

// The sun's and the lamps' light at surface point p facing n, shadows included; rays leave from
// `from`, just off the surface.
void DirectLight(const BakeRun& run, const Vec& p, const Vec& n, const Vec& from, double rgb[3]) {
    const LightListData& lights = *run.Lights;
    if (lights.HasSun) {
        const Vec sunWay = Scale(Vec{lights.Sun.DirX, lights.Sun.DirY, lights.Sun.DirZ}, -1);
        const double c = Dot(n, sunWay);
        if (c > 0 && !Blocked(run.Scene, from, sunWay, std::numeric_limits<double>::infinity())) {
            const double s = lights.Sun.Strength * c;
            rgb[0] += lights.Sun.Color.R * s, rgb[1] += lights.Sun.Color.G * s;
            rgb[2] += lights.Sun.Color.B * s;
        }
    }
    for (const PointLight& light : lights.Lights) {
        const Vec at{light.X, light.Y, light.Z};
        const Vec d = Sub(at, p);
        const double dist = Length(d);
        if (!(dist < light.Radius) || dist <= 0) continue;
        const double c = Dot(n, d) / dist;
        if (c <= 0) continue;
        const Vec way = Sub(at, from);
        const double reach = Length(way);
        if (reach <= run.Offset) continue;
        // Stop short of the lamp: geometry it sits on must not shadow it.
        if (Blocked(run.Scene, from, Scale(way, 1 / reach), reach - run.Offset)) continue;
        const double fall = 1 - dist / light.Radius;
        const double s = light.Strength * fall * fall * c;
        rgb[0] += light.Color.R * s, rgb[1] += light.Color.G * s, rgb[2] += light.Color.B * s;
    }
}

// Where a ray first meets the world, and the face it meets turned towards the ray; false when it
// meets nothing before `far`.
bool FirstHit(RTCScene scene, const Vec& from, const Vec& dir, double far, double& t, Vec& facing) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit hit;
    hit.ray.org_x = static_cast<float>(from.x), hit.ray.org_y = static_cast<float>(from.y);
    hit.ray.org_z = static_cast<float>(from.z);
    hit.ray.tnear = 0;
    hit.ray.dir_x = static_cast<float>(dir.x), hit.ray.dir_y = static_cast<float>(dir.y);
    hit.ray.dir_z = static_cast<float>(dir.z);
    hit.ray.time = 0;
    hit.ray.tfar = far < std::numeric_limits<float>::max() ? static_cast<float>(far)
                                                           : std::numeric_limits<float>::infinity();
    hit.ray.mask = ~0u, hit.ray.id = 0, hit.ray.flags = 0;
    hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    hit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &hit);
    if (hit.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
    t = hit.ray.tfar;
    facing = Vec{hit.hit.Ng_x, hit.hit.Ng_y, hit.hit.Ng_z};
    const double l = Length(facing);
    facing = l > 0 ? Scale(facing, 1 / l) : Scale(dir, -1);
    // Faces are lit from either side, like the rays see them: take the side the ray came from.
    if (Dot(facing, dir) > 0) facing = Scale(facing, -1);
    return true;
}

void BakeTile(BakeRun& run, std::size_t index) {
    const LightmapTile& tile = (*run.Tiles)[index];
    const TileFrame& f = run.Frames[index];
    const LightListData& lights = *run.Lights;
    const BakeOptions& options = *run.Options;
    LightmapPage& page = (*run.Pages)[static_cast<std::size_t>(tile.Page)];
    const int w = f.Inner[0], h = f.Inner[1];
    const bool hemisphere = (options.AmbientOcclusion || options.Bounce) && options.AoRays > 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const Vec p =
                Add(f.Origin, Add(Scale(f.U, (i + 0.5) * f.StepU), Scale(f.V, (j + 0.5) * f.StepV)));
            const Vec from = Add(p, Scale(f.N, run.Offset));
            double open = 1, bounced[3] = {0, 0, 0};
            if (hemisphere) {
                int clear = 0;
                const std::uint64_t texel = static_cast<std::uint64_t>(j) * static_cast<std::uint64_t>(w) + i;
                for (int r = 0; r < options.AoRays; ++r) {
                    double a, b;
                    RandomPair(tile.Chunk, tile.Surface, texel, r, a, b);
                    // Cosine-weighted: the share of clear rays is the share of sky the surface sees,
                    // and the plain mean of what they meet is the light gathered from around.
                    const double phi = 2 * 3.14159265358979323846 * a, radius = std::sqrt(b);
                    const Vec dir =
                        Add(Add(Scale(f.U, radius * std::cos(phi)), Scale(f.V, radius * std::sin(phi))),
                            Scale(f.N, std::sqrt(std::max(0.0, 1 - b))));
                    if (!options.Bounce) {
                        if (!Blocked(run.Scene, from, dir, options.AoDistance)) ++clear;
                        continue;
                    }
                    double t = 0;
                    Vec facing;
                    if (!FirstHit(run.Scene, from, dir, std::numeric_limits<double>::infinity(), t, facing)) {
                        ++clear;
                        continue;
                    }
                    if (t >= options.AoDistance) ++clear;
                    const Vec q = Add(from, Scale(dir, t));
                    DirectLight(run, q, facing, Add(q, Scale(facing, run.Offset)), bounced);
                }
                if (options.AmbientOcclusion) open = static_cast<double>(clear) / options.AoRays;
                for (double& c : bounced)
                    c *= options.BounceReflectance / options.AoRays;
            }
            double rgb[3] = {lights.Ambient.R * open + bounced[0], lights.Ambient.G * open + bounced[1],
                             lights.Ambient.B * open + bounced[2]};
            DirectLight(run, p, f.N, from, rgb);
            std::uint8_t* out =
                &page.Rgb[(static_cast<std::size_t>(tile.Y + 1 + j) * page.Width + tile.X + 1 + i) * 3];
            for (int k = 0; k < 3; ++k)
                out[k] = Byte(rgb[k]);
        }
    // The border repeats the edge: rows first, then whole columns (which takes the corners too).
    const auto texel = [&](int x, int y) {
        return &page.Rgb[(static_cast<std::size_t>(tile.Y + y) * page.Width + tile.X + x) * 3];
    };
    for (int i = 1; i <= w; ++i) {
        std::copy_n(texel(i, 1), 3, texel(i, 0));
        std::copy_n(texel(i, h), 3, texel(i, h + 1));
    }
    for (int y = 0; y < h + 2; ++y) {
        std::copy_n(texel(1, y), 3, texel(0, y));
        std::copy_n(texel(w, y), 3, texel(w + 1, y));
    }
}

void Work(BakeRun& run, const std::function<void(double)>* progress) {
    const std::size_t total = run.Tiles->size();
    for (std::size_t t; (t = run.Next.fetch_add(1)) < total;) {
        if (run.Options->Cancel && run.Options->Cancel->load(std::memory_order_relaxed)) break;
        BakeTile(run, t);
        const std::size_t done = run.Done.fetch_add(1) + 1;
        if (progress && *progress) (*progress)(static_cast<double>(done) / static_cast<double>(total));
    }
}

} // namespace

// The index's formula, so the baker and the engine place a vertex alike.
void LightmapTexelOf(const LightmapTile& tile, const TVector3& p, float& x, float& y) {
    LightmapIndexTile indexed;
    indexed.X = tile.X, indexed.Y = tile.Y;
    indexed.Origin = tile.Origin, indexed.StepU = tile.StepU, indexed.StepV = tile.StepV;
    LightmapTexelOf(indexed, p, x, y);
}

LightmapBake BakeLightmaps(const TObj& world, const LightListData& lights, const BakeOptions& options,
                           const std::function<void(double done)>& progress) {
    if (!(options.Texel > 0)) throw std::invalid_argument("Lightmap bake: the texel size must be above 0");
    const int cap = std::max(1, std::min(options.MaxTileSize, LightmapPageSize - 2));

    LightmapBake bake;
    BakeRun run;
    const TSurfaceChunk* chunks = world.Surfaces.Chunks.data();
    for (std::size_t c = 0; c < world.Surfaces.Chunks.size(); ++c)
        for (std::size_t s = 0; s < chunks[c].Surfaces.size(); ++s) {
            const TileFrame f = FrameOf(chunks[c].Surfaces[s], options, cap);
            LightmapTile tile;
            tile.Chunk = static_cast<std::uint32_t>(c), tile.Surface = static_cast<std::uint32_t>(s);
            tile.Width = f.Inner[0] + 2, tile.Height = f.Inner[1] + 2;
            tile.Origin = ToFloat(f.Origin);
            tile.StepU = ToFloat(Scale(f.U, f.StepU)), tile.StepV = ToFloat(Scale(f.V, f.StepV));
            bake.Tiles.push_back(tile);
            run.Frames.push_back(f);
        }
    bake.Pages = Pack(bake.Tiles);

    Tracer tracer;
    BuildScene(tracer, world);
    // Rays start this far off their surface so they do not hit it; far below a texel.
    double size = 1;
    for (std::size_t i = 0; i < std::min<std::size_t>(world.VertexCount, world.Vertices.size()); ++i) {
        const TVector3& v = world.Vertices[i];
        size = std::max({size, std::fabs(double{v.x}), std::fabs(double{v.y}), std::fabs(double{v.z})});
    }
    run.Offset = 1e-4 * size;
    run.World = &world, run.Lights = &lights, run.Options = &options, run.Scene = tracer.Scene;
    run.Tiles = &bake.Tiles, run.Pages = &bake.Pages;

    unsigned threads = options.Threads ? options.Threads : std::thread::hardware_concurrency();
    threads = std::max(
        1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(1, bake.Tiles.size()))));
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back([&run] { Work(run, nullptr); });
    Work(run, &progress);
    for (std::thread& worker : workers)
        worker.join();
    tracer.Check("tracing");
    if (progress) progress(1.0);
    return bake;
}
