// Models arrive as triangles with their own texture coordinates; the engine draws quads whose
// texture runs from corner 1 to corner 4 by one extent, so only the shape can be kept.
#include "import/Import.h"

#include "common/AtomicFile.h"
#include "common/Cp1251.h"
#include "common/DataError.h"
#include "common/DataText.h"
#include "common/Files.h"
#include "map/SceneFiles.h"
#include "textures/ImageDecoders.h"
#include "textures/TextureList.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define DRASK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRASK_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef DRASK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace fs = std::filesystem;

namespace {

// Relative to the larger of the two triangles: how far the fourth corner may lie off the first
// triangle's plane, and how far a corner may turn the wrong way, and still count as flat and convex.
constexpr double PlaneTolerance = 1e-4;
constexpr double ConvexTolerance = 1e-6;

struct D3 {
    double x, y, z;
};
D3 ToD(const TVector3& v) {
    return {v.x, v.y, v.z};
}
D3 Sub(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 Cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(D3 a) {
    return std::sqrt(Dot(a, a));
}
double Apart(const TVector3& a, const TVector3& b) {
    return Length(Sub(ToD(a), ToD(b)));
}

// Vertices are welded by their exact coordinates, so meshes of one model meet where they touch.
using VertexKey = std::tuple<float, float, float>;

struct Candidate {
    double Score; // shared edge length over the longest edge of the two triangles
    std::size_t First, Second;
    int Edge; // the shared edge is (First[Edge], First[Edge + 1])
    std::size_t FourthCorner;
};

// The quad (x, y, z, w) of triangles (x, y, z) and (x, z, w): flat and convex, seen from the
// front side of the first.
bool FlatConvex(const TVector3 (&p)[4]) {
    const D3 n = Cross(Sub(ToD(p[1]), ToD(p[0])), Sub(ToD(p[2]), ToD(p[0])));
    const double nLength = Length(n);
    double size = 0;
    for (int i = 0; i < 4; ++i)
        size = std::max(size, Apart(p[i], p[(i + 1) % 4]));
    if (!(nLength > 0) || !(size > 0)) return false;
    if (std::fabs(Dot(n, Sub(ToD(p[3]), ToD(p[0])))) / nLength > PlaneTolerance * size) return false;
    for (int i = 0; i < 4; ++i) {
        const D3 in = Sub(ToD(p[i]), ToD(p[(i + 3) % 4]));
        const D3 out = Sub(ToD(p[(i + 1) % 4]), ToD(p[i]));
        if (Dot(Cross(in, out), n) / nLength < -ConvexTolerance * size * size) return false;
    }
    return true;
}

float ExtentFor(const ImportedQuad& q, float tile) {
    const double size = (Apart(q.C1, q.C2) + Apart(q.C1, q.C3)) / 2;
    const double extent = size / tile;
    if (!std::isfinite(extent) || !(extent > 0)) return 1.0f;
    // The file holds a float: a tiny quad under a huge tile must not round to an extent of 0,
    // nor a huge one under a tiny tile to infinity.
    return static_cast<float>(
        std::clamp<double>(extent, std::numeric_limits<float>::min(), std::numeric_limits<float>::max()));
}

std::string Number(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Files are read whole and rewritten through a temporary beside them, so a list is never left
// half written, even when two imports into one game folder run at once.
void WriteWhole(const fs::path& path, const std::string& bytes) {
    std::string error;
    if (!WriteFileAtomically(path.string(), bytes, error)) throw ImportError(error);
}

std::string ReadWhole(const fs::path& path) {
    std::string bytes, reason;
    if (!ReadFileBytes(path.string(), bytes, reason))
        throw ImportError(path.string() + ": cannot be read (" + reason + ")");
    return bytes;
}

// A list file: a count line, `count` entry lines, then anything (notes). The entry goes after the
// last entry and the count grows by one; the file's line ends are kept.
std::string WithEntryAdded(const std::string& text, int count, const std::string& entry) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const bool crlf = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r';
    const std::string cr = crlf ? "\r" : "";
    if (lines.empty()) lines.push_back("");
    lines[0] = std::to_string(count + 1) + cr;
    lines.insert(lines.begin() + 1 + count, entry + cr);
    std::string result;
    for (const std::string& line : lines)
        result += line + "\n";
    return result;
}

struct CurrentFolder {
    explicit CurrentFolder(const fs::path& dir) : Previous(fs::current_path()) { fs::current_path(dir); }
    ~CurrentFolder() {
        std::error_code ec;
        fs::current_path(Previous, ec);
    }
    fs::path Previous;
};

std::string Quoted(const std::string& text) {
    return "\"" + EscapeControlBytes(text) + "\"";
}

// A name the import gives a file of the game folder and writes into a list: one file name, no
// folder, no control bytes, and only characters the lists' Windows-1251 text can hold, so the
// name in the list finds the file. A model name is one word besides, so a map line can place it.
void CheckName(const std::string& what, const std::string& name, bool oneWord,
               const std::string& advice = "") {
    const char* const forbidden = oneWord ? " \\/:" : "\\/:";
    const bool control = std::any_of(
        name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (name.empty() || control || name.find_first_of(forbidden) != std::string::npos || name == "." ||
        name == "..")
        throw ImportError(what +
                          (oneWord ? ": a model name must be one word without spaces or folders, so a "
                                     "map can place it"
                                   : ": a texture's name must be a file name without folders") +
                          advice);
    if (Cp1251ToUtf8(Utf8ToCp1251(name)) != name)
        throw ImportError(what +
                          ": the game's lists are Windows-1251 text, which cannot hold every character "
                          "of this name" +
                          advice);
}

void MakeFolder(const fs::path& folder, const std::string& shown) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw ImportError(shown + ": cannot be made a folder (" + ec.message() + ")");
}

// What already holds the name of a file the import would write.
enum class Holder { Nothing, SameBytes, Other };
Holder WhatHolds(const fs::path& path, const std::string& bytes) {
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0 && errno == ENOENT) return Holder::Nothing;
    std::string there, reason;
    return ReadFileBytes(path.string(), there, reason) && there == bytes ? Holder::SameBytes : Holder::Other;
}

// A file the game folder did not have: never put over one that appeared meanwhile.
void WriteNew(const fs::path& path, const std::string& bytes) {
    AtomicWriteOptions newOnly;
    newOnly.NeverReplace = true;
    std::string error;
    if (!WriteFileAtomically(path.string(), bytes, error, newOnly)) throw ImportError(error);
}

// The files one import has written so far. When a later write fails (a full disk, a file-size
// limit), they are taken back in reverse order, so an import adds its files and entries whole or
// not at all. A list another program changed since this import wrote it is left as it is.
class WrittenFiles {
  public:
    void Created(const fs::path& path) { Steps.push_back({path, false, {}, {}}); }
    void Replaced(const fs::path& path, bool existed, std::string before, std::string after) {
        Steps.push_back({path, existed, std::move(before), std::move(after)});
    }
    // What could not be taken back, "" when everything was.
    std::string TakeBack() {
        std::string left;
        for (auto step = Steps.rbegin(); step != Steps.rend(); ++step) {
            std::string now, reason, error;
            const bool ours = step->After.empty() ||
                              (ReadFileBytes(step->Path.string(), now, reason) && now == step->After);
            bool done = ours;
            if (ours && step->Existed)
                done = WriteFileAtomically(step->Path.string(), step->Before, error);
            else if (ours)
                done = std::remove(step->Path.c_str()) == 0;
            if (!done) left += (left.empty() ? "" : ", ") + step->Path.string();
        }
        Steps.clear();
        return left;
    }

  private:
    struct Step {
        fs::path Path;
        bool Existed; // a list that was there: put its old text back; otherwise remove the file
        std::string Before, After;
    };
    std::vector<Step> Steps;
};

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

bool WriteAllTo(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// How the child says it ran out of memory: an exit status of its own, since an allocation that
// fails is no crash and must not read as one.
constexpr int OutOfMemoryExit = 86;
constexpr int AnswerNotSentExit = 3;

// The address space the process has mapped, from /proc/self/statm; 0 when it cannot be read.
unsigned long long MappedBytes() {
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    return n > 0 ? std::strtoull(text, nullptr, 10) * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE))
                 : 0;
}

#ifdef DRASK_ADDRESS_SANITIZER
// The sanitizer build's allocator reports a failed allocation and ends the process instead of
// throwing, so its report and its end are watched for the same answer the plain build gives.
unsigned long long AddressSpaceLimit = 0;
bool AllocationFailed = false;
void NoteSanitizerReport(const char* report) {
    if (std::strstr(report, "out of memory") || std::strstr(report, "allocation-size-too-big"))
        AllocationFailed = true;
}
void OnSanitizerDeath() {
    // Its small-allocation pool dies on a failed mapping without a report: near the limit, that
    // is the limit.
    if (AllocationFailed || MappedBytes() + (16ull << 20) >= AddressSpaceLimit) _exit(OutOfMemoryExit);
}
#endif

// In the child, before the reader runs.
void LimitChild(const ReaderLimits& limits) {
    const rlimit noCore{0, 0}; // a crash here is reported, not left on the disk
    setrlimit(RLIMIT_CORE, &noCore);
    // The soft limit sends SIGXCPU; the hard one a moment later kills a child that ignores it.
    const rlim_t cpu = static_cast<rlim_t>(std::max(1, limits.CpuSeconds));
    const rlimit cpuLimit{cpu, cpu + 2};
    setrlimit(RLIMIT_CPU, &cpuLimit);
    signal(SIGXCPU, SIG_DFL);
    // Counted from what the tool had mapped already: the libraries, and under the sanitizers
    // their reserved shadow, are no part of the reader's share.
    const unsigned long long address =
        MappedBytes() + static_cast<unsigned long long>(std::max(1LL, limits.MemoryMegabytes)) * (1ull << 20);
    const rlimit addressLimit{address, address};
    setrlimit(RLIMIT_AS, &addressLimit);
    std::set_new_handler([] { _exit(OutOfMemoryExit); });
#ifdef DRASK_ADDRESS_SANITIZER
    AddressSpaceLimit = address;
    __asan_set_error_report_callback(NoteSanitizerReport);
    __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
}

} // namespace

std::string RunLimitedChild(const std::function<std::string()>& work, const std::string& name,
                            const ReaderLimits& limits) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(std::max(1, limits.WallSeconds));
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw ImportError(name + ": the model reader cannot be started (" + std::strerror(errno) + ")");
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        throw ImportError(name + ": the model reader cannot be started (" + std::strerror(error) + ")");
    }
    if (child == 0) {
        close(fds[0]);
        LimitChild(limits);
        std::string answer;
        try {
            answer = work();
        } catch (const std::bad_alloc&) {
            _exit(OutOfMemoryExit);
        } catch (const std::exception& e) {
            answer = std::string("E") + e.what();
        }
        _exit(WriteAllTo(fds[1], answer) ? 0 : AnswerNotSentExit); // no exit handlers: they are the parent's
    }
    close(fds[1]);

    // The answer is read until the child closes the pipe, then the child is reaped; past the
    // deadline on the clock it is killed, whatever it is doing.
    const auto msLeft = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 60000));
    };
    std::string answer;
    bool late = false;
    char buffer[65536];
    for (;;) {
        pollfd wait{fds[0], POLLIN, 0};
        const int ready = poll(&wait, 1, msLeft());
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            if (Clock::now() < deadline) continue;
            late = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    while (!late) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR)
            throw ImportError(name + ": the model reader was lost (" + std::strerror(errno) + ")");
        if (Clock::now() >= deadline)
            late = true;
        else
            usleep(1000);
    }
    if (late) {
        kill(child, SIGKILL);
        while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {}
        throw ImportError(name + ": the model reader ran out of time (limit " +
                          std::to_string(limits.WallSeconds) +
                          " s on the clock); it cannot be imported as it is");
    }
    const double cpuUsed = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFSIGNALED(status) &&
        (WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && cpuUsed >= limits.CpuSeconds)))
        throw ImportError(name + ": the model reader ran out of time (limit " +
                          std::to_string(limits.CpuSeconds) +
                          " s of processor time); it cannot be imported as it is");
    if (WIFEXITED(status) && WEXITSTATUS(status) == OutOfMemoryExit)
        throw ImportError(name + ": the model reader ran out of memory (limit " +
                          std::to_string(limits.MemoryMegabytes) + " MB); it cannot be imported as it is");
    if (WIFSIGNALED(status))
        throw ImportError(name + ": the model reader (Assimp) crashed on this file (" +
                          strsignal(WTERMSIG(status)) + "); it cannot be imported as it is");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty())
        throw ImportError(name +
                          ": the model reader (Assimp) stopped on this file without an answer (exit status " +
                          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    return answer;
}

namespace {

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
            const D3 n = Cross(Sub(ToD(t.P[1]), ToD(t.P[0])), Sub(ToD(t.P[2]), ToD(t.P[0])));
            if (Length(n) > 0 && std::isfinite(Length(n))) triangles.push_back(t);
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

ImportedMesh QuadsFromTriangles(const std::vector<ImportTriangle>& triangles, float tile) {
    std::map<VertexKey, std::size_t> ids;
    std::vector<TVector3> vertices;
    std::vector<std::array<std::size_t, 3>> corners(triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const TVector3& p = triangles[t].P[k];
            const auto [at, added] = ids.emplace(VertexKey{p.x, p.y, p.z}, vertices.size());
            if (added) vertices.push_back(p);
            corners[t][static_cast<std::size_t>(k)] = at->second;
        }
    // Directed edges: two triangles facing the same way run their shared edge in opposite directions.
    std::multimap<std::pair<std::size_t, std::size_t>, std::pair<std::size_t, int>> edges;
    for (std::size_t t = 0; t < corners.size(); ++t)
        for (int k = 0; k < 3; ++k)
            edges.emplace(std::make_pair(corners[t][k], corners[t][(k + 1) % 3]), std::make_pair(t, k));

    auto longest = [&](std::size_t t) {
        double best = 0;
        for (int k = 0; k < 3; ++k)
            best = std::max(best, Apart(vertices[corners[t][k]], vertices[corners[t][(k + 1) % 3]]));
        return best;
    };
    std::vector<Candidate> candidates;
    for (std::size_t t = 0; t < corners.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const std::size_t u = corners[t][k], v = corners[t][(k + 1) % 3];
            const auto range = edges.equal_range({v, u});
            for (auto it = range.first; it != range.second; ++it) {
                const std::size_t s = it->second.first;
                if (s <= t) continue;
                const std::size_t w = corners[s][(it->second.second + 2) % 3];
                const TVector3 quad[4] = {vertices[v], vertices[corners[t][(k + 2) % 3]], vertices[u],
                                          vertices[w]};
                if (!FlatConvex(quad)) continue;
                const double score = Apart(vertices[u], vertices[v]) / std::max(longest(t), longest(s));
                candidates.push_back({score, t, s, k, w});
            }
        }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.Score > b.Score; });

    ImportedMesh mesh;
    std::vector<bool> used(triangles.size(), false);
    for (const Candidate& c : candidates) {
        if (used[c.First] || used[c.Second]) continue;
        used[c.First] = used[c.Second] = true;
        const auto& t = corners[c.First];
        // Quad (x, y, z, w) with triangles (x, y, z) and (x, z, w); the engine's assembly draws a
        // file quad as (Corner3, Corner1, Corner2) and (Corner3, Corner2, Corner4).
        ImportedQuad q;
        q.C3 = vertices[t[(c.Edge + 1) % 3]];
        q.C1 = vertices[t[(c.Edge + 2) % 3]];
        q.C2 = vertices[t[c.Edge]];
        q.C4 = vertices[c.FourthCorner];
        q.Extent = ExtentFor(q, tile);
        mesh.Quads.push_back(q);
        ++mesh.MergedPairs;
    }
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        if (used[t]) continue;
        ImportedQuad q;
        q.C3 = triangles[t].P[0];
        q.C1 = triangles[t].P[1];
        q.C2 = triangles[t].P[2];
        q.C4 = q.C3;
        q.Extent = ExtentFor(q, tile);
        mesh.Quads.push_back(q);
        ++mesh.LoneTriangles;
    }
    return mesh;
}

std::string QuadLine(const ImportedQuad& q, int texture) {
    std::string line;
    for (const TVector3& c : {q.C1, q.C2, q.C3, q.C4})
        line += Number(c.x) + " " + Number(c.y) + " " + Number(c.z) + " ";
    for (int i = 0; i < 16; ++i)
        line += "1 ";                 // white corners
    line += "0 0 0 0 0 0 0 0 0 0 0 "; // two kept bytes, three kept points
    line += "1 1 ";                   // mode, one layer
    line += std::to_string(texture) + " " + Number(q.Extent) + " 1 0 0 2 0 0 0 0 0 0 ";
    return line;
}

std::string ObjectFileText(const std::string& modelName, const std::string& source, const ImportedMesh& mesh,
                           int texture) {
    std::ostringstream file;
    file << modelName << "\n"
         << "imported by drask-import from " << Utf8ToCp1251(source) << ": " << mesh.MergedPairs
         << " quads of two triangles, " << mesh.LoneTriangles << " single triangles\n"
         << mesh.Quads.size() << "\n";
    for (const ImportedQuad& q : mesh.Quads)
        file << QuadLine(q, texture) << "\n";
    return file.str();
}

void RunImport(const ImportOptions& o, std::ostream& out) {
    CheckName("--name " + Quoted(o.Name), o.Name, true);
    if (!(o.Tile > 0) || !std::isfinite(o.Tile)) throw ImportError("--tile must be a number above 0");
    if (!(o.Scale != 0) || !std::isfinite(o.Scale))
        throw ImportError("--scale must be a number other than 0");
    if (o.Texture.empty() && (!o.TextureName.empty() || o.RenameTexture))
        throw ImportError(std::string(o.RenameTexture ? "--rename-texture" : "--texture-name") +
                          " names the copy of a texture: give the image with --texture FILE");

    const ImportedMesh mesh = QuadsFromTriangles(ReadModelTriangles(o.Model, o.Scale, o.Limits), o.Tile);

    // The texture is read and decoded before anything is written, as the engine will read it.
    std::string textureBytes;
    std::string textureName = o.TextureName.empty() ? fs::path(o.Texture).filename().string() : o.TextureName;
    if (!o.Texture.empty()) {
        const ImageFormat format = FormatOfPath(o.Texture);
        if (format == ImageFormat::None)
            throw ImportError(o.Texture + ": the engine reads only .bmp, .jpg, .tga, .png and .gif images");
        const std::string what = o.TextureName.empty() ? o.Texture + ": the name " + Quoted(textureName)
                                                       : "--texture-name " + Quoted(textureName);
        CheckName(what, textureName, false,
                  o.TextureName.empty() ? "; give the copy a name with --texture-name NAME" : "");
        // The engine picks the decoder by the name's extension.
        if (FormatOfPath(textureName) != format)
            throw ImportError("--texture-name " + Quoted(textureName) + ": the copy of " + o.Texture +
                              " must end in " + fs::path(o.Texture).extension().string() +
                              ", since the engine reads an image by its extension");
        textureBytes = ReadWhole(o.Texture);
        PixelImage image;
        const DecodeStatus status = DecodeImage(
            format, reinterpret_cast<const std::uint8_t*>(textureBytes.data()), textureBytes.size(), image);
        if (status != DecodeStatus::Ok)
            throw ImportError(o.Texture + ": " + FailureMessage(format, status, false, o.Texture).Text);
    }

    std::error_code ec;
    fs::create_directories(o.OutDir, ec);
    if (ec) throw ImportError(o.OutDir + ": cannot be made a folder (" + ec.message() + ")");
    CurrentFolder inGame(o.OutDir);
    // Files named for the user: as given from where the tool was started.
    const auto shown = [&](const fs::path& inGameFolder) {
        return (fs::path(o.OutDir) / inGameFolder).string();
    };
    const std::string modelName = Utf8ToCp1251(o.Name);
    const std::string listData = std::string(ObjectListBase) + ObjectListExtension;
    const std::string texListData = "Sys\\Saves\\textures.drasktex";
    const std::string imageFolderData = TextureListImageFolder(texListData);

    const fs::path savesFolder = ResolvePath("Sys\\Saves");
    MakeFolder(savesFolder, shown(savesFolder));
    // The lists as they are; a broken one is reported, never rewritten.
    const fs::path listPath = ResolvePath(listData);
    const bool listExists = FileExists(listPath.string());
    TObjectListData list;
    if (listExists) {
        try {
            DataFile file = DataFile::Open(listData);
            list = ParseObjectList(file, PathFolder(listData));
        } catch (const DataError& e) {
            throw ImportError(std::string(e.what()) + " (the object list is left as it is)");
        }
    }
    std::vector<std::string> listedTextures; // each entry's file as the engine finds it
    const fs::path texListPath = ResolvePath(texListData);
    const bool texListExists = FileExists(texListPath.string());
    if (!o.Texture.empty() && texListExists) {
        try {
            DataFile file = DataFile::Open(texListData);
            ReadTextureList(file, imageFolderData, [&](const std::string& path, bool) {
                listedTextures.push_back(ResolvePath(path));
            });
        } catch (const DataError& e) {
            throw ImportError(std::string(e.what()) + " (the texture list is left as it is)");
        }
    }

    // Where the texture goes: its name unless another picture has it. Nothing is written yet,
    // so a refusal here or at the object file leaves the game folder as it was.
    int texture = -1;
    bool writeTexture = false;
    fs::path texturePath;
    const std::string wantedName = textureName;
    if (!o.Texture.empty()) {
        MakeFolder(ResolvePath(imageFolderData), shown(ResolvePath(imageFolderData)));
        const fs::path wanted(wantedName);
        for (int attempt = 1;; ++attempt) {
            const std::string name = attempt == 1 ? wanted.string()
                                                  : wanted.stem().string() + "-" + std::to_string(attempt) +
                                                        wanted.extension().string();
            const std::string resolved = ResolvePath(imageFolderData + Utf8ToCp1251(name));
            const auto listed = std::find(listedTextures.rbegin(), listedTextures.rend(), resolved);
            const Holder holder = WhatHolds(resolved, textureBytes);
            // A listed name whose file is missing belongs to a picture the list expects; a
            // picked name stays clear of it.
            const bool free = holder == Holder::Nothing && (attempt == 1 || listed == listedTextures.rend());
            if (holder == Holder::SameBytes || free) {
                textureName = name;
                texturePath = resolved;
                writeTexture = holder == Holder::Nothing;
                if (listed != listedTextures.rend())
                    texture = static_cast<int>(listedTextures.rend() - listed) - 1; // the last, as lookups do
                break;
            }
            if (!o.RenameTexture)
                throw ImportError(shown(fs::relative(resolved)) + " already exists with other content than " +
                                  o.Texture +
                                  " and is left as it is; give the copy another name with --texture-name "
                                  "NAME, or let drask-import pick a free one with --rename-texture");
        }
    }
    const bool addTexture = !o.Texture.empty() && texture < 0;
    if (addTexture) texture = static_cast<int>(listedTextures.size());

    const std::string objectBytes =
        ObjectFileText(modelName, fs::path(o.Model).filename().string(), mesh, texture);
    const fs::path objectPath = ResolvePath(ObjectFilePath("Sys\\Saves\\", modelName));
    const Holder objectHolder = WhatHolds(objectPath, objectBytes);
    if (objectHolder == Holder::Other)
        throw ImportError(shown(fs::relative(objectPath)) + " already exists with other content than " +
                          o.Model +
                          " gives it and is left as it is; give the model another name with --name " +
                          "NAME, or remove the old file first if it is to be replaced");

    // What the import says it did, told only once all of it is done.
    std::ostringstream done;
    WrittenFiles written;
    try {
        if (!o.Texture.empty()) {
            const std::string inGame = fs::relative(texturePath).string();
            if (writeTexture) {
                WriteNew(texturePath, textureBytes);
                written.Created(texturePath);
                done << "copied " << o.Texture << " to " << inGame << "\n";
            } else {
                done << inGame << " is the same picture as " << o.Texture << ": used as it is\n";
            }
            if (textureName != wantedName)
                done << wantedName << " is another picture, so the copy is named " << textureName << "\n";
            if (addTexture) {
                const std::string text = texListExists ? ReadWhole(texListPath) : std::string("0\n");
                const std::string added = WithEntryAdded(text, static_cast<int>(listedTextures.size()),
                                                         Utf8ToCp1251(textureName) + "0");
                WriteWhole(texListPath, added);
                written.Replaced(texListPath, texListExists, text, added);
                done << "added " << textureName << " to Sys/Saves/textures.drasktex as texture " << texture
                     << "\n";
            } else {
                done << textureName << " is already texture " << texture
                     << " of Sys/Saves/textures.drasktex\n";
            }
        }

        const std::string objectShown = fs::relative(objectPath).string();
        if (objectHolder == Holder::Nothing) {
            WriteNew(objectPath, objectBytes);
            written.Created(objectPath);
            done << "wrote " << objectShown << ": ";
        } else {
            done << objectShown << " already holds this model, left as it is: ";
        }
        done << mesh.Quads.size() << " quads (" << mesh.MergedPairs << " of two triangles, "
             << mesh.LoneTriangles << " single triangles)\n";

        if (FindModelIn(list.ModelNames, modelName) < 0) {
            const std::string text = listExists ? ReadWhole(listPath) : std::string("0\n");
            WriteWhole(listPath, WithEntryAdded(text, static_cast<int>(list.ModelNames.size()), modelName));
            done << "added " << o.Name << " to Sys/Saves/ObjList.drasklst\n";
        }
    } catch (const std::exception& error) {
        const std::string left = written.TakeBack();
        throw ImportError(std::string(error.what()) + (left.empty()
                                                           ? "; nothing of this import was kept"
                                                           : "; these could not be taken back: " + left));
    }
    out << done.str();

    TVector3 low = mesh.Quads.front().C1, high = low;
    for (const ImportedQuad& q : mesh.Quads)
        for (const TVector3& c : {q.C1, q.C2, q.C3, q.C4}) {
            low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
            high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
        }
    out << "extent: (" << Number(low.x) << ", " << Number(low.y) << ", " << Number(low.z) << ") .. ("
        << Number(high.x) << ", " << Number(high.y) << ", " << Number(high.z) << ")\n"
        << "place it with a line in Sys/Saves/Map1.draskmap (and one more in its placement count):\n"
        << o.Name << " 0 0 0 0 0 0 0 0 0 \n";
}
