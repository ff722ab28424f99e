// Changing part of a derived world in place: the editor moves a placement's quads, and only what
// those quads touch is derived again (their planes, the bounds, their cells of the collision
// grid, their drawing chunks; vertex frames made earlier are dropped), so a move shows in the
// next frame even in a world of millions of triangles. The result is what deriving the whole
// store again would give.
#pragma once

#include "geometry/MeshStore.h"

#include <cstdint>
#include <utility>
#include <vector>

// What changes to a derived world touched, for whatever keeps something of its own derived from
// it (drawn copies, baked light): the quads given new corners, the collision grid's cells and the
// drawing chunks they left or entered. Whole says the world was assembled again instead.
struct TMeshTouched {
    bool Whole = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Quads; // first quad and count, of object 0
    std::vector<std::uint64_t> Cells;                           // packed grid cells, ascending
    std::vector<std::uint64_t> Chunks;                          // chunk keys, ascending
};

// Gives quads [firstQuad, firstQuad + corners.size() / 4) of object 0 the corners `corners`
// (four per quad, in the order AddQuad stores them; texture coordinates and textures stay) and
// re-derives what they touch. The store must have been derived (DeriveMesh) and, where it has
// chunks, grouped (BuildWorldChunks). False, changing nothing, for a range the object does not
// hold or a corner count that is not a multiple of four. With `touched`, adds what the move
// touched to it.
bool MoveQuads(TRender& store, std::uint32_t firstQuad, const std::vector<TVector3>& corners,
               TMeshTouched* touched = nullptr);
