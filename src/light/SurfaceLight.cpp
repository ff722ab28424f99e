// Keys are hashed from the corners' float bits, not their text, so a million-surface world is
// keyed in a fraction of its load; the baker and the engine share this one function.
#include "light/SurfaceLight.h"

#include "geometry/DrawSurfaces.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
// Joins baked light to the world's surfaces by hash: a set is made from an index, then attached
// chunk by chunk by looking up each surface's key in it. Attaching fills a chunk's light
// coordinates and a second, regrouped triangle list, leaving its ordinary indices untouched. The
// set's serial, drawn from this counter, ties the steps together: a chunk stores the serial it was
// lit from, so repeated calls skip it and a newer set redoes it. Counting starts at 1 because 0
// marks a chunk without light.
std::atomic<std::uint64_t> NextSerial{1};
} // namespace

std::uint64_t SurfaceLightKey(const TObj& world, std::uint32_t chunk, std::uint32_t surface) {
    const TSurfaceChunk& c = world.Surfaces.Chunks[chunk];
    const TDrawSurface& s = c.Surfaces[surface];
    // The texture's bits, then every corner's: 32-bit words, hashed at once.
    std::vector<std::uint32_t> words;
    // One word for the texture and 4 corners of 3 floats per quad: 2 quads give 25 words, 100
    // bytes hashed.
    words.reserve(1 + std::size_t{s.QuadCount} * 12);
    words.push_back(static_cast<std::uint32_t>(s.Texture));
    for (std::uint32_t k = 0; k < s.QuadCount; ++k) {
        const std::size_t q = c.Quads[s.FirstQuad + k];
        for (std::size_t v = 0; v < 4; ++v) {
            const TVector3& p = world.Vertices[4 * q + v];
            for (const float f : {p.x, p.y, p.z}) {
                std::uint32_t bits = 0;
                // Equality is by bits, so even 0.0 and -0.0 give different keys.
                std::memcpy(&bits, &f, sizeof bits);
                words.push_back(bits);
            }
        }
    }
    // The seed, the word order and the corner order are all part of the key: changing one orphans
    // the tiles of every index already written.
    return XXH64(words.data(), words.size() * sizeof(std::uint32_t), 0);
}

std::string SurfaceKeyText(std::uint64_t key) {
    // 16 digits and the terminator; zero padding keeps the length fixed, so 255 becomes
    // 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

LightmapSet MakeLightmapSet(const LightmapIndex& index, const std::vector<int>& width,
                            const std::vector<int>& height, std::size_t& outside) {
    LightmapSet set;
    set.Serial = NextSerial.fetch_add(1);
    set.PageWidth = width;
    set.PageHeight = height;
    outside = 0;
    set.Tiles.reserve(index.Tiles.size());
    for (const LightmapIndexTile& t : index.Tiles) {
        const std::size_t p = static_cast<std::size_t>(t.Page);
        // A width or height of 3 is the least that leaves one inner texel within the border.
        // Touching the page's edge is allowed: on a 1024 page, X 1000 with Width 24 fits, Width 25
        // is left out.
        if (t.Page < 0 || p >= width.size() || p >= height.size() || t.X < 0 || t.Y < 0 || t.Width < 3 ||
            t.Height < 3 || t.X + t.Width > width[p] || t.Y + t.Height > height[p]) {
            ++outside;
            continue;
        }
        // The position is taken before the push, so it is the tile's own. For a repeated key
        // emplace keeps the earlier entry; the later tile is stored but never found.
        set.TileOfKey.emplace(t.Key, static_cast<std::uint32_t>(set.Tiles.size()));
        set.Tiles.push_back(t);
    }
    return set;
}

namespace {
// The page's texel (x, y), taken to 0..1 of the page; a tile's coordinates stay inside its own
// rectangle's inner texels, so the page's neighbours never bleed in.
TTexCoord PageCoord(const LightmapSet& set, const LightmapIndexTile& tile, const TVector3& p) {
    float x = 0, y = 0;
    LightmapTexelOf(tile, p, x, y);
    // With X 10 and Width 6 the bounds are 11 and 15, the outer edges of inner texels 11 to 14.
    // MakeLightmapSet's minimum size keeps the low bound below the high one, as clamp requires.
    const float lo[2] = {static_cast<float>(tile.X) + 1, static_cast<float>(tile.Y) + 1};
    const float hi[2] = {static_cast<float>(tile.X + tile.Width) - 1,
                         static_cast<float>(tile.Y + tile.Height) - 1};
    x = std::clamp(x, lo[0], hi[0]);
    y = std::clamp(y, lo[1], hi[1]);
    const std::size_t page = static_cast<std::size_t>(tile.Page);
    return TTexCoord{x / static_cast<float>(set.PageWidth[page]),
                     y / static_cast<float>(set.PageHeight[page])};
}

void Attach(TObj& world, std::uint32_t c, const LightmapSet& set, SurfaceLightCount& count) {
    TSurfaceChunk& chunk = world.Surfaces.Chunks[c];
    const std::uint32_t surfaces = static_cast<std::uint32_t>(chunk.Surfaces.size());
    // Keys stay with the chunk, so attaching another set later costs lookups, not hashing.
    if (chunk.SurfaceKeys.size() != surfaces) {
        chunk.SurfaceKeys.resize(surfaces);
        for (std::uint32_t s = 0; s < surfaces; ++s)
            chunk.SurfaceKeys[s] = SurfaceLightKey(world, c, s);
    }
    // Kept parallel to the chunk's vertices; those of surfaces without a tile stay at 0, 0.
    chunk.LightCoords.assign(chunk.Vertices.size(), TTexCoord{0, 0});
    std::vector<std::int32_t> page(surfaces, -1);
    for (std::uint32_t s = 0; s < surfaces; ++s) {
        const auto found = set.TileOfKey.find(chunk.SurfaceKeys[s]);
        if (found == set.TileOfKey.end()) {
            ++count.Unlit;
            continue;
        }
        ++count.Lit;
        const LightmapIndexTile& tile = set.Tiles[found->second];
        const TDrawSurface& surface = chunk.Surfaces[s];
        page[s] = tile.Page;
        for (std::uint32_t v = surface.FirstVertex; v < surface.FirstVertex + surface.VertexCount; ++v)
            chunk.LightCoords[v] = PageCoord(set, tile, chunk.Vertices[v]);
    }
    // Each run of one texture (consecutive surfaces) is split by page, surfaces kept in order
    // within a page.
    chunk.LitIndices.clear();
    chunk.LitRuns.clear();
    chunk.LitPages.clear();
    std::vector<std::uint32_t> order;
    for (std::uint32_t first = 0; first < surfaces;) {
        std::uint32_t end = first + 1;
        while (end < surfaces && chunk.Surfaces[end].Texture == chunk.Surfaces[first].Texture)
            ++end;
        order.resize(end - first);
        for (std::uint32_t s = first; s < end; ++s)
            order[s - first] = s;
        // Pages 1, -1, 1, 0 for surfaces 5 to 8 give the order 6, 8, 5, 7: the unlit surface
        // first, and 5 still ahead of 7.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return page[a] < page[b]; });
        for (const std::uint32_t s : order) {
            const TDrawSurface& surface = chunk.Surfaces[s];
            if (surface.TriangleCount == 0) continue;
            // Taken before this surface's indices are added, so it is where they will start: 36
            // indices already stored make it triangle 12.
            const std::uint32_t triangle = static_cast<std::uint32_t>(chunk.LitIndices.size() / 3);
            if (chunk.LitRuns.empty() || chunk.LitPages.back() != page[s] || s == order.front()) {
                chunk.LitRuns.push_back(TChunkRun{surface.Texture, triangle, 0});
                chunk.LitPages.push_back(page[s]);
            }
            chunk.LitRuns.back().TriangleCount += surface.TriangleCount;
            // Index values are copied unchanged, so the regrouped triangles still refer to the
            // chunk's own vertices and the light coordinates beside them.
            const auto from = chunk.Indices.begin() + std::ptrdiff_t{surface.FirstTriangle} * 3;
            chunk.LitIndices.insert(chunk.LitIndices.end(), from,
                                    from + std::ptrdiff_t{surface.TriangleCount} * 3);
        }
        first = end;
    }
    chunk.LitFor = set.Serial;
}
} // namespace

SurfaceLightCount AttachSurfaceLight(TObj& world, const LightmapSet& set) {
    SurfaceLightCount count;
    // A default-made set has serial 0, which would match the chunks that carry no light.
    if (!DrawSurfacesCurrent(world) || set.Serial == 0) return count;
    bool changed = false;
    for (std::uint32_t c = 0; c < world.Surfaces.Chunks.size(); ++c)
        if (world.Surfaces.Chunks[c].LitFor != set.Serial) {
            Attach(world, c, set, count);
            changed = true;
        }
    // Told once after all chunks, and not at all when each was already lit by this set.
    if (changed) NoteSurfaceLightChanged(world.Surfaces);
    return count;
}

void DetachSurfaceLight(TObj& world) {
    bool changed = false;
    for (TSurfaceChunk& chunk : world.Surfaces.Chunks) {
        // The surface keys are left in place, so a later attach can reuse them.
        if (chunk.LitFor == 0) continue;
        chunk.LitFor = 0;
        chunk.LightCoords.clear();
        chunk.LitIndices.clear();
        chunk.LitRuns.clear();
        chunk.LitPages.clear();
        changed = true;
    }
    if (changed) NoteSurfaceLightChanged(world.Surfaces);
}
