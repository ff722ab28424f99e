// drask-import: a model from a 3D modelling tool (through Assimp) into an object file of quads,
// optionally with its texture added to the texture list. The units: LimitedChild.cpp (the
// reader's child process), ModelReader.cpp (Assimp and its answer), Quads.cpp (pairing and the
// object file), FolderWrites.cpp (the game folder's files) and Import.cpp (the steps of RunImport).
#pragma once

#include "geometry/VectorMath.h"

#include <functional>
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

// How far the model reader's child may go before it is stopped and the model refused: processor
// time and address space (set in the child, the memory counted beyond what the tool had already
// mapped when it started the child) and time on the clock (kept by the tool, so a reader stuck
// waiting is stopped too). An OBJ of a million triangles (30 MB) takes Assimp under 2 s and
// 1.3 GB of address space, 180 000 triangles 0.3 s and 250 MB; the test models need a few
// milliseconds and megabytes. The limits leave a model several times larger
// than any the engine could draw room to read, and stop a runaway reader within minutes.
constexpr int ReaderCpuSeconds = 120;
constexpr int ReaderWallSeconds = 300;
constexpr long long ReaderMemoryMegabytes = 4096;
struct ReaderLimits {
    int CpuSeconds = ReaderCpuSeconds;
    int WallSeconds = ReaderWallSeconds;
    long long MemoryMegabytes = ReaderMemoryMegabytes;
};

// Runs `work` in a child process under `limits` and returns the bytes it answered with. A child
// that crashes, runs out of time or memory, or ends without an answer is an ImportError naming
// `name` and which of these it was; the tool goes on either way. An exception `work` throws
// becomes the answer 'E' and its message. The model readers below run Assimp through it; tests
// give it readers that never end.
std::string RunLimitedChild(const std::function<std::string()>& work, const std::string& name,
                            const ReaderLimits& limits);

// The triangles in the model reader's answer: 'E' and the reader's message, or 'S', the mesh
// count, and for each mesh its vertex count, the vertices (three native floats each), its
// triangle count and their corner indexes (native 32-bit). The bytes come from another process
// and are checked as outside data: ImportError names `name` and what was wrong.
std::vector<ImportTriangle> DecodeModelAnswer(const std::string& answer, const std::string& name,
                                              float scale);

// Every triangle of the model at `path` with its node transforms applied and its coordinates
// multiplied by `scale`, turned from the modelling tools' counter-clockwise front faces to the
// engine's clockwise ones. Points, lines and zero-area triangles are dropped. Assimp reads the
// file in a child process and checks the scene it builds (indexes in range, counts that match),
// so a file it crashes on is refused like any other. ImportError names the file and what went
// wrong, a reader stopped by `limits` included.
std::vector<ImportTriangle> ReadModelTriangles(const std::string& path, float scale,
                                               const ReaderLimits& limits = {});
// The same for a model held in memory, read by the reader of the file extension `format` ("obj")
// and named `name` in errors. Other files it names (an OBJ's material library) are not opened:
// the bytes are all there is.
std::vector<ImportTriangle> ReadModelTrianglesFromMemory(std::string_view bytes, const std::string& format,
                                                         const std::string& name, float scale,
                                                         const ReaderLimits& limits = {});

// Merges pairs of triangles that share an edge (run in opposite directions, so both face the
// same way), lie in one plane and make a convex quad; the longest shared edges first, so the
// diagonals of modelled rectangles pair up. Every other triangle becomes a quad whose Corner4
// repeats Corner3: its second triangle has no area, so it is never drawn and never collides.
// Extents make the texture repeat every `tile` units along the quad's first two edges.
ImportedMesh QuadsFromTriangles(const std::vector<ImportTriangle>& triangles, float tile);

// A coordinate or extent as the object file and the report write it: the shortest text that
// reads back to the same float.
std::string ShortestFloat(float value);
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
    ReaderLimits Limits;
};

// Reads the model and, only when everything checks, writes OutDir/Sys/Saves/<Name>.draskobj,
// adds Name to the object list, and with a texture copies it into Sys/Saves/textures/ and
// adds it to the texture list (each list is created when missing). Progress goes to `out`.
// A file of the game folder is never replaced: a texture or object file already there with the
// same bytes is used as it is, one with other bytes stops the import before anything is written
// (or, with RenameTexture, the texture is copied under the first free name). Only the two lists
// are rewritten, each with one entry added. Throws ImportError.
void RunImport(const ImportOptions& options, std::ostream& out);
