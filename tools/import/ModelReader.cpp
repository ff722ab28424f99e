// Models read by Assimp inside the limited child, and the child's answer: the meshes written as
// plain bytes there, checked as outside data and turned into the engine's triangles here.
#include "import/Import.h"

#include "common/DataError.h"
#include "vector/WideVector.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Triangulated, one mesh per material with node transforms applied, points and lines apart, and
// checked by Assimp before it hands the scene over: a face index past the vertices, or a count
// that does not match its array, is refused there.
constexpr unsigned ReadFlags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                               aiProcess_PreTransformVertices | aiProcess_SortByPType |
                               aiProcess_ValidateDataStructure;

// One file held in memory and nothing else: a model read from memory reaches no other file,
// neither on the disk nor by a name Assimp makes up for its material library.
class OneFileInMemory : public Assimp::IOSystem {
  public:
    OneFileInMemory(std::string name, std::string_view bytes) : Name(std::move(name)), Bytes(bytes) {}
    bool Exists(const char* file) const override { return Name == file; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char*) override {
        if (Name != file) return nullptr;
        return new Assimp::MemoryIOStream(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

  private:
    std::string Name;
    std::string_view Bytes;
};

// The child's answer, in the form DecodeModelAnswer reads: 'S' and the meshes in native byte order.
template <typename T> void Put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string MeshAnswer(const aiScene* scene) {
    std::string out = "S";
    Put(out, static_cast<std::uint32_t>(scene->mNumMeshes));
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        Put(out, static_cast<std::uint32_t>(mesh->mNumVertices));
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            for (const float c : {mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z})
                Put(out, c);
        std::uint32_t triangles = 0;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            triangles += mesh->mFaces[f].mNumIndices == 3;
        Put(out, triangles);
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            if (mesh->mFaces[f].mNumIndices == 3)
                for (int k = 0; k < 3; ++k)
                    Put(out, static_cast<std::uint32_t>(mesh->mFaces[f].mIndices[k]));
    }
    return out;
}

// Runs `read` with a fresh importer in a limited child process and returns its answer. Assimp
// reads a great many formats from anywhere and is not ours to mend: a crash inside it (one
// found: a material library with a map line before any material), or a file that makes it run
// or allocate without end, must be a refusal of the model, not the end of the tool. Only Assimp
// and the plain copy above run in the child; the answer is checked and turned into triangles here.
std::string ReadInChild(const std::function<const aiScene*(Assimp::Importer&)>& read, const std::string& name,
                        const ReaderLimits& limits) {
    return RunLimitedChild(
        [&] {
            Assimp::Importer importer;
            const aiScene* scene = read(importer);
            return scene ? MeshAnswer(scene) : "E" + std::string(importer.GetErrorString());
        },
        name, limits);
}

// Reads the child's answer; every count and index is checked, since the bytes came from outside
// this process.
class AnswerReader {
  public:
    AnswerReader(const std::string& bytes, const std::string& name) : Bytes(bytes), Name(name) {}
    template <typename T> T Take() {
        T value;
        if (Bytes.size() - At < sizeof value)
            throw ImportError(Name + ": the model reader's answer is cut short");
        std::memcpy(&value, Bytes.data() + At, sizeof value);
        At += sizeof value;
        return value;
    }
    bool AtEnd() const { return At == Bytes.size(); }

  private:
    const std::string& Bytes;
    const std::string& Name;
    std::size_t At = 1; // after 'S'
};

} // namespace

std::vector<ImportTriangle> DecodeModelAnswer(const std::string& answer, const std::string& name,
                                              float scale) {
    if (answer.empty()) throw ImportError(name + ": the model reader's answer is empty");
    // Assimp's message may quote the file's bytes.
    if (answer[0] == 'E')
        throw ImportError(name + ": the model cannot be read (" + EscapeControlBytes(answer.substr(1)) + ")");
    if (answer[0] != 'S') throw ImportError(name + ": the model reader's answer is not one it gives");
    AnswerReader in(answer, name);
    std::vector<ImportTriangle> triangles;
    std::vector<TVector3> vertices;
    const std::uint32_t meshes = in.Take<std::uint32_t>();
    for (std::uint32_t m = 0; m < meshes; ++m) {
        vertices.clear();
        const std::uint32_t vertexCount = in.Take<std::uint32_t>();
        for (std::uint32_t v = 0; v < vertexCount; ++v) {
            const float x = in.Take<float>(), y = in.Take<float>(), z = in.Take<float>();
            vertices.push_back(TVector3{x * scale, y * scale, z * scale});
        }
        const std::uint32_t triangleCount = in.Take<std::uint32_t>();
        for (std::uint32_t f = 0; f < triangleCount; ++f) {
            std::uint32_t corners[3];
            for (std::uint32_t& corner : corners) {
                corner = in.Take<std::uint32_t>();
                if (corner >= vertexCount)
                    throw ImportError(name + ": the model reader named a corner that does not exist");
            }
            // Counter-clockwise becomes clockwise: the second and third corners swap.
            const ImportTriangle t{{vertices[corners[0]], vertices[corners[2]], vertices[corners[1]]}};
            const double area = WideLength(WideCross(WideSub(t.P[1], t.P[0]), WideSub(t.P[2], t.P[0])));
            if (area > 0 && std::isfinite(area)) triangles.push_back(t);
        }
    }
    if (!in.AtEnd()) throw ImportError(name + ": the model reader's answer has bytes left over");
    if (triangles.empty()) throw ImportError(name + ": the model has no triangles with an area");
    return triangles;
}

std::vector<ImportTriangle> ReadModelTriangles(const std::string& path, float scale,
                                               const ReaderLimits& limits) {
    const std::string answer = ReadInChild(
        [&](Assimp::Importer& importer) { return importer.ReadFile(path, ReadFlags); }, path, limits);
    return DecodeModelAnswer(answer, path, scale);
}

std::vector<ImportTriangle> ReadModelTrianglesFromMemory(std::string_view bytes, const std::string& format,
                                                         const std::string& name, float scale,
                                                         const ReaderLimits& limits) {
    // Assimp picks its reader by the name's extension.
    const std::string file = "model." + format;
    const std::string answer = ReadInChild(
        [&](Assimp::Importer& importer) {
            importer.SetIOHandler(new OneFileInMemory(file, bytes)); // the importer owns it
            return importer.ReadFile(file, ReadFlags);
        },
        name, limits);
    return DecodeModelAnswer(answer, name, scale);
}
