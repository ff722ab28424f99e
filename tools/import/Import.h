// drask-import: a model from a 3D modelling tool (through Assimp) into an object file of quads,
// optionally with its texture added to the texture list.
#pragma once

#include "geometry/VectorMath.h"

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Three corners in the order the engine draws and collides with: the front (visible, solid)
// side is the one from which they run clockwise.
struct ImportTriangle {
    TVector3 P[3];
};

// One quad of the object file, corners in the file's order (Corner1 and Corner4 opposite).
struct ImportedQuad {
    TVector3 C1, C2, C3, C4;
    float Extent = 1; // the layer's texture repeat
};

struct ImportedMesh {
    std::vector<ImportedQuad> Quads;
    int MergedPairs = 0;   // quads made of two triangles
    int LoneTriangles = 0; // quads whose Corner4 repeats Corner3
};

// What went wrong, naming the file at fault.
class ImportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Every triangle of the model at `path` with its node transforms applied and its coordinates
// multiplied by `scale`, turned from the modelling tools' counter-clockwise front faces to the
// engine's clockwise ones. Points, lines and zero-area triangles are dropped. Assimp reads the
// file in a child process and checks the scene it builds (indexes in range, counts that match),
// so a file it crashes on is refused like any other. ImportError names the file and what went
// wrong.
std::vector<ImportTriangle> ReadModelTriangles(const std::string& path, float scale);
// The same for a model held in memory, read by the reader of the file extension `format` ("obj")
// and named `name` in errors. Other files it names (an OBJ's material library) are not opened:
// the bytes are all there is.
std::vector<ImportTriangle> ReadModelTrianglesFromMemory(std::string_view bytes, const std::string& format,
                                                         const std::string& name, float scale);

// Merges pairs of triangles that share an edge (run in opposite directions, so both face the
// same way), lie in one plane and make a convex quad; the longest shared edges first, so the
// diagonals of modelled rectangles pair up. Every other triangle becomes a quad whose Corner4
// repeats Corner3: its second triangle has no area, so it is never drawn and never collides.
// Extents make the texture repeat every `tile` units along the quad's first two edges.
ImportedMesh QuadsFromTriangles(const std::vector<ImportTriangle>& triangles, float tile);

// The object file's quad line for `quad` with one layer of `texture` (-1: none).
std::string QuadLine(const ImportedQuad& quad, int texture);
// The whole object file of a mesh: the model's name (Windows-1251), a note naming the model file
// `source` it came from (UTF-8), and a quad line for each quad with `texture`.
std::string ObjectFileText(const std::string& modelName, const std::string& source, const ImportedMesh& mesh,
                           int texture);

struct ImportOptions {
    std::string Model;
    std::string OutDir; // a game folder
    std::string Name;   // the model's name in the object list (UTF-8)
    std::string Texture;
    std::string TextureName;    // the copy's name in the game folder; empty: the image's own name
    bool RenameTexture = false; // a name taken by another picture: pick NAME-2, NAME-3 ... instead
    float Tile = 16;
    float Scale = 1;
};

// Reads the model and, only when everything checks, writes OutDir/Sys/Saves/<Name>.draskobj,
// adds Name to the object list, and with a texture copies it into Sys/Saves/textures/ and
// adds it to the texture list (each list is created when missing). Progress goes to `out`.
// A file of the game folder is never replaced: a texture or object file already there with the
// same bytes is used as it is, one with other bytes stops the import before anything is written
// (or, with RenameTexture, the texture is copied under the first free name). Only the two lists
// are rewritten, each with one entry added. Throws ImportError.
void RunImport(const ImportOptions& options, std::ostream& out);
