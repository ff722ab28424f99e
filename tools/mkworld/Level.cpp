// Builds the demo level: a walled, tiled arena with a raised platform reached by stairs and by a
// ramp, pillars and crates. Placements only move models, so every facing direction of a wall
// is a model of its own.
#include "mkworld/Level.h"

#include <utility>

namespace {

// A parallelogram at `origin` spanned by `u` (texture s) and `v` (texture t) whose front faces
// `facing`. When the two edges would give the back side, u runs the other way from the far end,
// which keeps v, and with it the picture's upright direction, unchanged.
LevelQuad Rect(TVector3 origin, TVector3 u, TVector3 v, TVector3 facing, int texture, float scale) {
    if (DotProduct(CrossProduct(v, u), facing) < 0) {
        origin = VectorAdd(origin, u);
        u = VectorScale(u, -1);
    }
    LevelQuad q;
    q.C1 = origin;
    q.C2 = VectorAdd(origin, u);
    q.C3 = VectorAdd(origin, v);
    q.C4 = VectorAdd(VectorAdd(origin, u), v);
    q.Texture = texture;
    q.TexScale = scale;
    return q;
}

// A triangle as a quad whose fourth corner repeats the third: its second triangle is
// degenerate, has no plane and so neither shows nor collides.
LevelQuad Triangle(TVector3 a, TVector3 b, TVector3 c, TVector3 facing, int texture, float scale) {
    const TVector3 u = VectorSub(b, a), v = VectorSub(c, a);
    if (DotProduct(CrossProduct(v, u), facing) < 0) std::swap(b, c);
    LevelQuad q;
    q.C1 = a;
    q.C2 = b;
    q.C3 = c;
    q.C4 = c;
    q.Texture = texture;
    q.TexScale = scale;
    return q;
}

// The stairs run up to the platform's front between these x.
constexpr float StairsWest = -24, StairsWidth = 16;
// The ramp runs down the platform's east side between these z.
constexpr float RampNorth = -88, RampSouth = -72;

const TVector3 Up{0, 1, 0}, North{0, 0, -1}, South{0, 0, 1}, East{1, 0, 0}, West{-1, 0, 0};

// Splits a vertical wall face into square cells so the texture keeps its proportions.
void WallCells(LevelModel& m, TVector3 origin, TVector3 along, int cells, float cell, int rows,
               TVector3 facing, int texture, float scale) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cells; ++c) {
            TVector3 o{origin.x + along.x * cell * c, origin.y + cell * r, origin.z + along.z * cell * c};
            m.Quads.push_back(
                Rect(o, {along.x * cell, 0, along.z * cell}, {0, cell, 0}, facing, texture, scale));
        }
}

LevelModel FloorTile(const char* name, int texture, float scale) {
    LevelModel m{name, {}};
    m.Quads.push_back(Rect({0, 0, 0}, {16, 0, 0}, {0, 0, 16}, Up, texture, scale));
    return m;
}

LevelModel WallSegment(const char* name, TVector3 facing) {
    LevelModel m{name, {}};
    // The segment lies in the plane through the model origin, 16 wide along the wall.
    const TVector3 along = facing.x != 0 ? TVector3{0, 0, 1} : TVector3{1, 0, 0};
    WallCells(m, {0, 0, 0}, along, 1, 16, 2, facing, TexBricks, 1);
    return m;
}

// Behind the platform the north wall starts at the platform's top, so no face hides inside it.
LevelModel WallAbovePlatform() {
    LevelModel m{"wall_north_high", {}};
    m.Quads.push_back(
        Rect({0, PlatformHeight, 0}, {16, 0, 0}, {0, WallHeight - PlatformHeight, 0}, South, TexBricks, 1));
    return m;
}

LevelModel Platform() {
    // Spans x -32..32 and z -96..-64 in world space; placed at the origin.
    LevelModel m{"platform", {}};
    const float h = PlatformHeight;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            m.Quads.push_back(
                Rect({-32.0f + 16 * i, h, -96.0f + 16 * j}, {16, 0, 0}, {0, 0, 16}, Up, TexPlanks, 2));
    // The front face leaves out what the stairs cover: only the last rise shows above them.
    const float spans[][2] = {{-32, StairsWest}, {StairsWest + StairsWidth, 0}, {0, 16}, {16, 32}};
    for (const auto& span : spans)
        m.Quads.push_back(Rect({span[0], 0, -64}, {span[1] - span[0], 0, 0}, {0, h, 0}, South, TexMetal, 1));
    m.Quads.push_back(Rect({StairsWest, h - StepRise, -64}, {StairsWidth, 0, 0}, {0, StepRise, 0}, South,
                           TexConcrete, 0.5f));
    for (int j = 0; j < 2; ++j)
        m.Quads.push_back(Rect({-32, 0, -96.0f + 16 * j}, {0, 0, 16}, {0, h, 0}, West, TexMetal, 1));
    // The ramp covers the middle of the east face.
    m.Quads.push_back(Rect({32, 0, -96}, {0, 0, RampNorth + 96}, {0, h, 0}, East, TexMetal, 1));
    m.Quads.push_back(Rect({32, 0, RampSouth}, {0, 0, -64 - RampSouth}, {0, h, 0}, East, TexMetal, 1));
    return m;
}

LevelModel Stairs() {
    // Model origin at the front bottom corner on the west side; steps climb towards -z up to
    // one rise below the platform, whose front face is the last riser.
    LevelModel m{"stairs", {}};
    const float width = StairsWidth, depth = 4;
    const int steps = static_cast<int>(PlatformHeight / StepRise) - 1;
    for (int k = 1; k <= steps; ++k) {
        const float top = StepRise * k, front = -depth * (k - 1), back = front - depth;
        m.Quads.push_back(Rect({0, top, back}, {width, 0, 0}, {0, 0, depth}, Up, TexConcrete, 1));
        m.Quads.push_back(
            Rect({0, top - StepRise, front}, {width, 0, 0}, {0, StepRise, 0}, South, TexConcrete, 0.5f));
        m.Quads.push_back(Rect({0, 0, back}, {0, 0, depth}, {0, top, 0}, West, TexConcrete, 1));
        m.Quads.push_back(Rect({width, 0, back}, {0, 0, depth}, {0, top, 0}, East, TexConcrete, 1));
    }
    return m;
}

LevelModel Ramp() {
    // From the platform's east edge down to the floor, 16 wide; world coordinates.
    LevelModel m{"ramp", {}};
    const float x0 = 32, x1 = 68, z0 = RampNorth, z1 = RampSouth, h = PlatformHeight;
    const float midX = (x0 + x1) / 2, midY = h / 2;
    const TVector3 slopeUp{h, x1 - x0, 0}; // perpendicular to the slope, pointing up and east
    m.Quads.push_back(Rect({x0, h, z0}, {midX - x0, midY - h, 0}, {0, 0, z1 - z0}, slopeUp, TexGrate, 2));
    m.Quads.push_back(Rect({midX, midY, z0}, {x1 - midX, -midY, 0}, {0, 0, z1 - z0}, slopeUp, TexGrate, 2));
    m.Quads.push_back(Triangle({x0, 0, z0}, {x1, 0, z0}, {x0, h, z0}, North, TexMetal, 2));
    m.Quads.push_back(Triangle({x0, 0, z1}, {x1, 0, z1}, {x0, h, z1}, South, TexMetal, 2));
    return m;
}

LevelModel Pillar() {
    LevelModel m{"pillar", {}};
    const float w = 8;
    const int rows = static_cast<int>(WallHeight / w);
    WallCells(m, {0, 0, w}, {1, 0, 0}, 1, w, rows, South, TexMarble, 1);
    WallCells(m, {0, 0, 0}, {1, 0, 0}, 1, w, rows, North, TexMarble, 1);
    WallCells(m, {w, 0, 0}, {0, 0, 1}, 1, w, rows, East, TexMarble, 1);
    WallCells(m, {0, 0, 0}, {0, 0, 1}, 1, w, rows, West, TexMarble, 1);
    m.Quads.push_back(Rect({0, WallHeight, 0}, {w, 0, 0}, {0, 0, w}, Up, TexMarble, 1));
    return m;
}

LevelModel Crate() {
    LevelModel m{"crate", {}};
    const float s = CrateSize;
    m.Quads.push_back(Rect({0, s, 0}, {s, 0, 0}, {0, 0, s}, Up, TexCrate, 1));
    m.Quads.push_back(Rect({0, 0, s}, {s, 0, 0}, {0, s, 0}, South, TexCrate, 1));
    m.Quads.push_back(Rect({0, 0, 0}, {s, 0, 0}, {0, s, 0}, North, TexCrate, 1));
    m.Quads.push_back(Rect({s, 0, 0}, {0, 0, s}, {0, s, 0}, East, TexCrate, 1));
    m.Quads.push_back(Rect({0, 0, 0}, {0, 0, s}, {0, s, 0}, West, TexCrate, 1));
    return m;
}

DemoLevel Build() {
    DemoLevel level;
    level.Textures = {{"tiles.jpg", false},  {"grass.gif", false},    {"brick.bmp", false},
                      {"planks.png", false}, {"metal.tga", false},    {"crate.tga", false},
                      {"grate.bmp", true},   {"concrete.png", false}, {"marble.jpg", false}};
    level.Models = {FloorTile("floor_stone", TexStoneTiles, 1),
                    FloorTile("floor_grass", TexGrass, 2),
                    WallSegment("wall_north", South),
                    WallAbovePlatform(),
                    WallSegment("wall_south", North),
                    WallSegment("wall_west", East),
                    WallSegment("wall_east", West),
                    Platform(),
                    Stairs(),
                    Ramp(),
                    Pillar(),
                    Crate()};

    auto place = [&](const char* model, float x, float y, float z) {
        level.Placements.push_back({model, {x, y, z}});
    };
    const int tiles = static_cast<int>(2 * ArenaHalf / 16);
    for (int i = 0; i < tiles; ++i)
        for (int j = 0; j < tiles; ++j) {
            const bool rim = i == 0 || j == 0 || i == tiles - 1 || j == tiles - 1;
            place(rim ? "floor_grass" : "floor_stone", -ArenaHalf + 16 * i, 0, -ArenaHalf + 16 * j);
        }
    for (int i = 0; i < tiles; ++i) {
        const float along = -ArenaHalf + 16 * i;
        place(along >= -32 && along < 32 ? "wall_north_high" : "wall_north", along, 0, -ArenaHalf);
        place("wall_south", along, 0, ArenaHalf);
        place("wall_west", -ArenaHalf, 0, along);
        place("wall_east", ArenaHalf, 0, along);
    }
    place("platform", 0, 0, 0);
    place("stairs", StairsWest, 0, -36);
    place("ramp", 0, 0, 0);
    for (TVector3 p :
         {TVector3{-52, 0, -20}, TVector3{44, 0, -20}, TVector3{-52, 0, 36}, TVector3{44, 0, 36}})
        place("pillar", p.x, p.y, p.z);
    // A group to climb by jumping (one crate stacked on another), and a few loose ones. Gaps of
    // one unit, narrower than the viewer, keep every side face in the open.
    for (TVector3 p : {TVector3{56, 0, 10}, TVector3{63, 0, 10}, TVector3{56, 0, 17},
                       TVector3{56, CrateSize, 10}, TVector3{-40, 0, 56}, TVector3{20, 0, -10}})
        place("crate", p.x, p.y, p.z);
    // Above the floor, looking along -z at the platform, the stairs and the pillars.
    level.Start = {0, 1, 64};
    return level;
}

} // namespace

const DemoLevel& BuildDemoLevel() {
    static const DemoLevel level = Build();
    return level;
}

const std::string& DemoLightListText() {
    static const std::string text =
        "# The demo world's light, baked by drask-light into Lightmaps/.\n"
        "# Bake again after changing this file or the map: drask-light GAMEDIR\n"
        "\n"
        "# A cool fill, so the shadowed side of everything stays readable.\n"
        "ambient 0.36 0.36 0.42\n"
        "\n"
        "# A low evening sun from the west: the pillars and crates throw long shadows east across\n"
        "# the floor, and the west wall shades the floor along it.\n"
        "sun 0.85 -0.42 0.12   1 0.86 0.66   1.4\n"
        "\n"
        "# Warm lamps: at the foot of the platform either side of the stairs and by the ramp, over\n"
        "# the platform, and in the west wall's shade by the far pillar and in the corner.\n"
        "light -30 5 -58   1 0.72 0.42   2 26\n"
        "light -2 5 -58    1 0.72 0.42   2 26\n"
        "light 56 5 -62    1 0.72 0.42   2 24\n"
        "light 0 17 -80    1 0.78 0.5    1.6 30\n"
        "light -66 7 -4    1 0.7 0.4     2 24\n"
        "light -84 8 84    1 0.7 0.4     2 28\n";
    return text;
}

namespace {
// A square of floor of 2 x 2 tiles in patches of three textures: the scattered field's floor
// chunk, and the floor of a tiled field's block.
LevelModel FloorChunk() {
    LevelModel m{"floor_chunk", {}};
    const int tiles = static_cast<int>(FieldBlockSize / 2);
    const int floorTextures[] = {TexStoneTiles, TexGrass, TexConcrete};
    for (int i = 0; i < tiles; ++i)
        for (int j = 0; j < tiles; ++j)
            m.Quads.push_back(Rect({2.0f * i, 0, 2.0f * j}, {2, 0, 0}, {0, 0, 2}, Up,
                                   floorTextures[(i / 4 + j / 4) % 3], 1));
    return m;
}

// One square of the tiled field: a floor chunk and four brick pillars that leave the block's
// corners and middle free.
LevelModel FieldBlock() {
    LevelModel m = FloorChunk();
    m.Name = "field_block";
    const float pillar = 4, cell = 4;
    const int rows = 8;
    for (float px : {12.0f, 44.0f})
        for (float pz : {12.0f, 44.0f}) {
            WallCells(m, {px, 0, pz}, {1, 0, 0}, 1, cell, rows, North, TexBricks, 1);
            WallCells(m, {px, 0, pz + pillar}, {1, 0, 0}, 1, cell, rows, South, TexBricks, 1);
            WallCells(m, {px, 0, pz}, {0, 0, 1}, 1, cell, rows, West, TexBricks, 1);
            WallCells(m, {px + pillar, 0, pz}, {0, 0, 1}, 1, cell, rows, East, TexBricks, 1);
        }
    return m;
}
} // namespace

DemoLevel BuildLargeLevel(std::size_t triangles) {
    DemoLevel level;
    level.Textures = BuildDemoLevel().Textures;
    level.Models.push_back(FieldBlock());
    const std::size_t perBlock = 2 * level.Models[0].Quads.size();
    int side = 1;
    while (static_cast<std::size_t>(side) * side * perBlock < triangles)
        ++side;
    const float origin = -FieldBlockSize * side / 2;
    for (int i = 0; i < side; ++i)
        for (int k = 0; k < side; ++k)
            level.Placements.push_back(
                {"field_block", {origin + FieldBlockSize * i, 0, origin + FieldBlockSize * k}});
    level.Start = {1, 0, 1};
    return level;
}

namespace {
// The scattered field's other models: a slender pillar and a crate with faces in four cells,
// each placed on its own.
LevelModel SlenderPillar() {
    LevelModel m{"field_pillar", {}};
    const float w = 2;
    const int rows = 9;
    WallCells(m, {0, 0, w}, {1, 0, 0}, 1, w, rows, South, TexMarble, 1);
    WallCells(m, {0, 0, 0}, {1, 0, 0}, 1, w, rows, North, TexMarble, 1);
    WallCells(m, {w, 0, 0}, {0, 0, 1}, 1, w, rows, East, TexMarble, 1);
    WallCells(m, {0, 0, 0}, {0, 0, 1}, 1, w, rows, West, TexMarble, 1);
    m.Quads.push_back(Rect({0, w * rows, 0}, {w, 0, 0}, {0, 0, w}, Up, TexMarble, 1));
    return m;
}

LevelModel CellCrate() {
    LevelModel m{"field_crate", {}};
    const float s = CrateSize, h = CrateSize / 2;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const float a = h * i, b = h * j;
            m.Quads.push_back(Rect({a, s, b}, {h, 0, 0}, {0, 0, h}, Up, TexCrate, 0.5f));
            m.Quads.push_back(Rect({a, b, s}, {h, 0, 0}, {0, h, 0}, South, TexCrate, 0.5f));
            m.Quads.push_back(Rect({a, b, 0}, {h, 0, 0}, {0, h, 0}, North, TexCrate, 0.5f));
            m.Quads.push_back(Rect({s, b, a}, {0, 0, h}, {0, h, 0}, East, TexCrate, 0.5f));
            m.Quads.push_back(Rect({0, b, a}, {0, 0, h}, {0, h, 0}, West, TexCrate, 0.5f));
        }
    return m;
}
} // namespace

DemoLevel BuildScatteredLevel(std::size_t triangles) {
    DemoLevel level;
    level.Textures = BuildDemoLevel().Textures;
    level.Models = {FloorChunk(), SlenderPillar(), CellCrate()};
    // Within each chunk, clear of its corner (where the start point lies) and of each other.
    const TVector3 pillars[] = {{16, 0, 16}, {46, 0, 18}, {30, 0, 46}};
    const TVector3 crates[] = {{8, 0, 30}, {15, 0, 30}, {8, 0, 37}, {40, 0, 40}, {52, 0, 52}, {24, 0, 8}};
    std::size_t perChunk = 2 * level.Models[0].Quads.size();
    perChunk += 2 * level.Models[1].Quads.size() * (sizeof pillars / sizeof pillars[0]);
    perChunk += 2 * level.Models[2].Quads.size() * (sizeof crates / sizeof crates[0]);
    int side = 1;
    while (static_cast<std::size_t>(side) * side * perChunk < triangles)
        ++side;
    const float origin = -FieldBlockSize * side / 2;
    // Floors first, then pillars, then crates: each kind's placements lie together in the map.
    const auto placeAll = [&](const char* model, const TVector3* spots, std::size_t count) {
        for (int i = 0; i < side; ++i)
            for (int k = 0; k < side; ++k)
                for (std::size_t n = 0; n < count; ++n)
                    level.Placements.push_back({model,
                                                {origin + FieldBlockSize * i + spots[n].x, spots[n].y,
                                                 origin + FieldBlockSize * k + spots[n].z}});
    };
    const TVector3 corner{0, 0, 0};
    placeAll("floor_chunk", &corner, 1);
    placeAll("field_pillar", pillars, sizeof pillars / sizeof pillars[0]);
    placeAll("field_crate", crates, sizeof crates / sizeof crates[0]);
    level.Start = {1, 0, 1};
    return level;
}
