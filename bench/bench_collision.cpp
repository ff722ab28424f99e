// Cost of one game frame's collision (head probe with the move as offset, slide, ground probe)
// for a viewer walking over generated worlds of floors, walls and stairs, with the collision
// grid and with the plain scan. Also counts heap allocations made inside the queries, and
// measures the grid's build time and bytes per triangle. Where Bullet is installed the same
// meshes go through its BVH triangle mesh (build, and three sphere contact tests a frame).
#include "geometry/Collision.h"

#include <benchmark/benchmark.h>
#ifdef DRASK_BENCH_BULLET
#include <btBulletCollisionCommon.h>
#endif
#include <chrono>
#include <memory>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> Allocations{0};
}

// Every heap allocation in the program passes through here, so a query that allocates shows.
void* operator new(std::size_t size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {
constexpr float BlockSize = 32; // one room: floor tiles, two walls, a flight of stairs

TVector3 V(float x, float y, float z) {
    return MakeVector(x, y, z);
}

void Quad(TRender& store, TVector3 a, TVector3 b, TVector3 c, TVector3 d) {
    AddQuad(store, a, b, c, d, 0, 1);
}

// 608 triangles per block: 256 floor tiles of 2 x 2, two walls of 4 x 4 panels, 8 stairs.
void AddBlock(TRender& store, float x0, float z0) {
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 16; ++k) {
            const float x = x0 + 2.0f * i, z = z0 + 2.0f * k;
            Quad(store, V(x, 0, z), V(x + 2, 0, z), V(x + 2, 0, z + 2), V(x, 0, z + 2));
        }
    for (int s = 0; s < 8; ++s)
        for (int row = 0; row < 2; ++row) {
            const float a = 4.0f * s, y = 4.0f * row;
            // Along the block's low-x side facing +x, and along its low-z side facing +z.
            Quad(store, V(x0, y, z0 + a + 4), V(x0, y + 4, z0 + a + 4), V(x0, y + 4, z0 + a),
                 V(x0, y, z0 + a));
            Quad(store, V(x0 + a, y, z0), V(x0 + a, y + 4, z0), V(x0 + a + 4, y + 4, z0),
                 V(x0 + a + 4, y, z0));
        }
    for (int s = 0; s < 8; ++s) {
        const float x = x0 + 20, z = z0 + 8 + 1.5f * s, y = 0.5f * s;
        Quad(store, V(x, y, z), V(x, y + 0.5f, z), V(x + 4, y + 0.5f, z), V(x + 4, y, z));
        Quad(store, V(x, y + 0.5f, z), V(x, y + 0.5f, z + 1.5f), V(x + 4, y + 0.5f, z + 1.5f),
             V(x + 4, y + 0.5f, z));
    }
}

const TRender& World(int blocksX, int blocksZ) {
    static std::vector<std::pair<std::pair<int, int>, TRender>> built;
    for (const auto& entry : built)
        if (entry.first == std::make_pair(blocksX, blocksZ)) return entry.second;
    TRender store;
    for (int i = 0; i < blocksX; ++i)
        for (int k = 0; k < blocksZ; ++k)
            AddBlock(store, i * BlockSize, k * BlockSize);
    DeriveMesh(store);
    built.emplace_back(std::make_pair(blocksX, blocksZ), std::move(store));
    return built.back().second;
}

// The viewer walks a circle of radius 12 inside the first 2 x 2 blocks (over tiles, into the
// walls at x = 32 and z = 32, over the stairs), so every world size sees the same local work.
// Mirrors the game's physics step, with a constant fall.
const TVector3 Start = V(44, 4, 32);
constexpr float Step = 0.12f, Turn = 0.01f;

template <bool Indexed> void Frame(const TRender& world, TVector3& position, int frame, int& contacts) {
    const float angle = Turn * frame;
    const TVector3 move = V(-Step * std::sin(angle), -0.2f, Step * std::cos(angle));
    position = VectorAdd(position, move);
    const TVector3 head = VectorAdd(position, V(0, 1, 0)), feet = VectorSub(position, V(0, 0.15f, 0));
    if (Indexed) {
        contacts += SphereContact(world, head, move, ViewerRadius);
        SlideSphere(world, position, {}, ViewerRadius);
        contacts += SphereContact(world, feet, {}, ViewerRadius);
    } else {
        contacts += SphereContactScan(world, head, move, ViewerRadius);
        SlideSphereScan(world, position, {}, ViewerRadius);
        contacts += SphereContactScan(world, feet, {}, ViewerRadius);
    }
    // Held back by a wall the viewer drifts off the circle; each lap starts on it again.
    if (frame % 628 == 0) position = Start;
}

template <bool Indexed> void BM_CollisionFrame(benchmark::State& state) {
    const TRender& world = World(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TVector3 position = Start;
    int frame = 0, contacts = 0;
    for (int warm = 0; warm < 100; ++warm)
        Frame<Indexed>(world, position, frame++, contacts);
    const long before = Allocations.load();
    for (auto _ : state) {
        Frame<Indexed>(world, position, frame++, contacts);
        benchmark::DoNotOptimize(position);
    }
    const long allocations = Allocations.load() - before;
    state.counters["triangles"] = world.Objects[0].TriangleCount;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["contacts_per_frame"] = static_cast<double>(contacts) / frame;
}

// About 2 thousand, 32 thousand and 256 thousand triangles.
void Worlds(benchmark::internal::Benchmark* b) {
    b->Args({2, 2})->Args({7, 8})->Args({20, 21});
    b->ArgNames({"blocks_x", "blocks_z"});
    b->Unit(benchmark::kMicrosecond);
}
} // namespace

// Building the grid alone, over a world built once; the index's size per triangle.
void BM_GridBuild(benchmark::State& state) {
    const TRender& world = World(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const TObj& obj = world.Objects[0];
    TCollisionGrid grid;
    for (auto _ : state) {
        BuildCollisionGrid(grid, obj.Vertices, obj.Triangles, obj.TriangleCount, GridCellSize);
        benchmark::DoNotOptimize(grid.Entries.data());
    }
    state.counters["triangles"] = obj.TriangleCount;
    state.counters["bytes_per_triangle"] =
        static_cast<double>(CollisionGridBytes(grid)) / static_cast<double>(obj.TriangleCount);
    state.counters["entries_per_triangle"] =
        static_cast<double>(grid.Entries.size()) / static_cast<double>(obj.TriangleCount);
}

// The 256-thousand world, and about a million triangles (41 x 41 blocks): few runs, it is slow.
BENCHMARK(BM_GridBuild)
    ->Name("GridBuild")
    ->Args({20, 21})
    ->Args({41, 41})
    ->ArgNames({"blocks_x", "blocks_z"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

#ifdef DRASK_BENCH_BULLET
// The same mesh as Bullet sees it: its BVH over our vertex and index arrays, a collision world
// holding it, and a sphere object moved to each probe.
struct BulletWorld {
    std::unique_ptr<btTriangleIndexVertexArray> Arrays;
    std::unique_ptr<btBvhTriangleMeshShape> Shape;
    std::unique_ptr<btDefaultCollisionConfiguration> Config;
    std::unique_ptr<btCollisionDispatcher> Dispatcher;
    std::unique_ptr<btDbvtBroadphase> Broadphase;
    std::unique_ptr<btCollisionWorld> CollisionWorld;
    btCollisionObject Mesh, Probe;
    btSphereShape Sphere{ViewerRadius};
};

std::unique_ptr<btTriangleIndexVertexArray> BulletArrays(const TObj& obj) {
    btIndexedMesh mesh;
    mesh.m_numTriangles = static_cast<int>(obj.TriangleCount);
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(obj.Triangles.data());
    mesh.m_triangleIndexStride = sizeof(TTriangle);
    mesh.m_numVertices = static_cast<int>(obj.VertexCount);
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(obj.Vertices.data());
    mesh.m_vertexStride = sizeof(TVector3);
    mesh.m_indexType = PHY_INTEGER;
    mesh.m_vertexType = PHY_FLOAT;
    auto arrays = std::make_unique<btTriangleIndexVertexArray>();
    arrays->addIndexedMesh(mesh, PHY_INTEGER);
    return arrays;
}

void BM_BulletBuild(benchmark::State& state) {
    const TObj& obj = World(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))).Objects[0];
    auto arrays = BulletArrays(obj);
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    for (auto _ : state) {
        shape.reset();
        shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true, true);
        benchmark::DoNotOptimize(shape.get());
    }
    state.counters["triangles"] = obj.TriangleCount;
    // The serialized quantized tree is the BVH's own size, near enough to what it keeps.
    state.counters["bytes_per_triangle"] =
        static_cast<double>(shape->getOptimizedBvh()->calculateSerializeBufferSize()) / obj.TriangleCount;
}
BENCHMARK(BM_BulletBuild)
    ->Name("BulletBuild")
    ->Args({20, 21})
    ->Args({41, 41})
    ->ArgNames({"blocks_x", "blocks_z"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

struct CountContacts : btCollisionWorld::ContactResultCallback {
    int Contacts = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        ++Contacts;
        return 0;
    }
};

void BM_BulletFrame(benchmark::State& state) {
    const TObj& obj = World(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))).Objects[0];
    BulletWorld b;
    b.Arrays = BulletArrays(obj);
    b.Shape = std::make_unique<btBvhTriangleMeshShape>(b.Arrays.get(), true, true);
    b.Config = std::make_unique<btDefaultCollisionConfiguration>();
    b.Dispatcher = std::make_unique<btCollisionDispatcher>(b.Config.get());
    b.Broadphase = std::make_unique<btDbvtBroadphase>();
    b.CollisionWorld =
        std::make_unique<btCollisionWorld>(b.Dispatcher.get(), b.Broadphase.get(), b.Config.get());
    b.Mesh.setCollisionShape(b.Shape.get());
    b.CollisionWorld->addCollisionObject(&b.Mesh);
    b.Probe.setCollisionShape(&b.Sphere);
    auto probe = [&](const TVector3& at) {
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(at.x, at.y, at.z));
        b.Probe.setWorldTransform(t);
        CountContacts result;
        b.CollisionWorld->contactTest(&b.Probe, result);
        return result.Contacts;
    };
    // Bullet only answers; it does not slide. So it probes where the engine's own walk put the
    // viewer: one lap of the engine's frames, the head, centre and feet of each.
    const TRender& engineWorld = World(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<TVector3> lap;
    TVector3 walker = Start;
    int walkerContacts = 0;
    for (int f = 0; f < 628; ++f) {
        Frame<true>(engineWorld, walker, f, walkerContacts);
        lap.push_back(VectorAdd(walker, V(0, 1, 0)));
        lap.push_back(walker);
        lap.push_back(VectorSub(walker, V(0, 0.15f, 0)));
    }
    std::size_t next = 0;
    int frame = 0, contacts = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k)
            contacts += probe(lap[next + k]) > 0;
        next = (next + 3) % lap.size();
        ++frame;
    }
    state.counters["triangles"] = obj.TriangleCount;
    state.counters["contacts_per_frame"] = static_cast<double>(contacts) / std::max(frame, 1);
}
BENCHMARK(BM_BulletFrame)->Name("CollisionFrame/bullet")->Apply(Worlds);
#endif

BENCHMARK_TEMPLATE(BM_CollisionFrame, true)->Name("CollisionFrame/indexed")->Apply(Worlds);
BENCHMARK_TEMPLATE(BM_CollisionFrame, false)->Name("CollisionFrame/plain")->Apply(Worlds);
BENCHMARK_MAIN();
