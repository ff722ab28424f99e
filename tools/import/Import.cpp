// drask-import's steps: the options checked, the model read and paired into quads, the texture
// decoded, the game folder's lists read, where each file goes decided, and only then everything
// written, whole or not at all.
#include "import/Import.h"

#include "common/Cp1251.h"
#include "common/DataError.h"
#include "common/DataText.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "import/FolderWrites.h"
#include "map/SceneFiles.h"
#include "textures/ImageDecoders.h"
#include "textures/TextureList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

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

// A file of the game folder named for the user: as given from where the tool was started.
std::string Shown(const ImportOptions& o, const fs::path& inGameFolder) {
    return (fs::path(o.OutDir) / inGameFolder).string();
}

// The game folder's files this import reads and writes, in the engine's spelling.
const std::string ObjectListData = std::string(ObjectListBase) + ObjectListExtension;
const std::string TextureListData = std::string(TextureListBase) + TextureListExtension;
const std::string MapData = std::string(MapBase) + MapExtension;
// Object files lie beside the object list.
const std::string ObjectFolderData = PathFolder(ObjectListData);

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

// What the options say without reading any file.
void CheckOptions(const ImportOptions& o) {
    CheckName("--name " + Quoted(o.Name), o.Name, true);
    if (!(o.Tile > 0) || !std::isfinite(o.Tile)) throw ImportError("--tile must be a number above 0");
    if (!(o.Scale != 0) || !std::isfinite(o.Scale))
        throw ImportError("--scale must be a number other than 0");
    if (o.Texture.empty() && (!o.TextureName.empty() || o.RenameTexture))
        throw ImportError(std::string(o.RenameTexture ? "--rename-texture" : "--texture-name") +
                          " names the copy of a texture: give the image with --texture FILE");
}

struct TextureSource {
    std::string Bytes;
    std::string Name; // the copy's name as asked for (UTF-8)
};

// The texture, read and decoded before anything is written, as the engine will read it.
TextureSource ReadTexture(const ImportOptions& o) {
    TextureSource texture;
    texture.Name = o.TextureName.empty() ? fs::path(o.Texture).filename().string() : o.TextureName;
    if (o.Texture.empty()) return texture;
    const ImageFormat format = FormatOfPath(o.Texture);
    if (format == ImageFormat::None)
        throw ImportError(o.Texture + ": the engine reads only .bmp, .jpg, .tga, .png and .gif images");
    const std::string what = o.TextureName.empty() ? o.Texture + ": the name " + Quoted(texture.Name)
                                                   : "--texture-name " + Quoted(texture.Name);
    CheckName(what, texture.Name, false,
              o.TextureName.empty() ? "; give the copy a name with --texture-name NAME" : "");
    // The engine picks the decoder by the name's extension.
    if (FormatOfPath(texture.Name) != format)
        throw ImportError("--texture-name " + Quoted(texture.Name) + ": the copy of " + o.Texture +
                          " must end in " + fs::path(o.Texture).extension().string() +
                          ", since the engine reads an image by its extension");
    texture.Bytes = ReadWhole(o.Texture);
    PixelImage image;
    const DecodeStatus status = DecodeImage(
        format, reinterpret_cast<const std::uint8_t*>(texture.Bytes.data()), texture.Bytes.size(), image);
    if (status != DecodeStatus::Ok)
        throw ImportError(o.Texture + ": " + FailureMessage(format, status, false, o.Texture).Text);
    return texture;
}

// The game folder's two lists as they are; a broken one is reported, never rewritten.
struct GameLists {
    fs::path ObjectListPath;
    bool ObjectListExists = false;
    TObjectListData Objects;
    fs::path TextureListPath;
    bool TextureListExists = false;
    std::vector<std::string> Textures; // each entry's file as the engine finds it
};

GameLists ReadLists(bool withTextures) {
    GameLists lists;
    lists.ObjectListPath = ResolvePath(ObjectListData);
    lists.ObjectListExists = FileExists(lists.ObjectListPath.string());
    if (lists.ObjectListExists) {
        try {
            DataFile file = DataFile::Open(ObjectListData);
            lists.Objects = ParseObjectList(file, ObjectFolderData);
        } catch (const DataError& e) {
            throw ImportError(std::string(e.what()) + " (the object list is left as it is)");
        }
    }
    lists.TextureListPath = ResolvePath(TextureListData);
    lists.TextureListExists = FileExists(lists.TextureListPath.string());
    if (withTextures && lists.TextureListExists) {
        try {
            DataFile file = DataFile::Open(TextureListData);
            ReadTextureList(
                file, TextureListImageFolder(TextureListData),
                [&](const std::string& path, bool) { lists.Textures.push_back(ResolvePath(path)); });
        } catch (const DataError& e) {
            throw ImportError(std::string(e.what()) + " (the texture list is left as it is)");
        }
    }
    return lists;
}

// Where the texture goes: its name unless another picture has it.
struct TexturePlace {
    int Index = -1;         // in the texture list; -1: no texture
    bool Write = false;     // the copy is not in the game folder yet
    bool AddToList = false; // the list has no entry for it yet
    fs::path Path;
    std::string Name; // the copy's name (UTF-8), another than asked for with RenameTexture
};

TexturePlace PlaceTexture(const ImportOptions& o, const TextureSource& texture, const GameLists& lists) {
    TexturePlace place;
    if (o.Texture.empty()) return place;
    const std::string imageFolder = TextureListImageFolder(TextureListData);
    MakeFolder(ResolvePath(imageFolder), Shown(o, ResolvePath(imageFolder)));
    const fs::path wanted(texture.Name);
    const auto& listed = lists.Textures;
    for (int attempt = 1;; ++attempt) {
        const std::string name = attempt == 1 ? wanted.string()
                                              : wanted.stem().string() + "-" + std::to_string(attempt) +
                                                    wanted.extension().string();
        const std::string resolved = ResolvePath(imageFolder + Utf8ToCp1251(name));
        const auto entry = std::find(listed.rbegin(), listed.rend(), resolved);
        const Holder holder = WhatHolds(resolved, texture.Bytes);
        // A listed name whose file is missing belongs to a picture the list expects; a picked
        // name stays clear of it.
        const bool free = holder == Holder::Nothing && (attempt == 1 || entry == listed.rend());
        if (holder == Holder::SameBytes || free) {
            place.Name = name;
            place.Path = resolved;
            place.Write = holder == Holder::Nothing;
            if (entry != listed.rend())
                place.Index = static_cast<int>(listed.rend() - entry) - 1; // the last, as lookups do
            break;
        }
        if (!o.RenameTexture)
            throw ImportError(Shown(o, fs::relative(resolved)) + " already exists with other content than " +
                              o.Texture +
                              " and is left as it is; give the copy another name with --texture-name "
                              "NAME, or let drask-import pick a free one with --rename-texture");
    }
    place.AddToList = place.Index < 0;
    if (place.AddToList) place.Index = static_cast<int>(listed.size());
    return place;
}

struct ObjectFile {
    std::string Bytes;
    fs::path Path;
    Holder There = Holder::Nothing;
};

// The object file and what holds its name already: another model's file stops the import.
ObjectFile PlanObjectFile(const ImportOptions& o, const ImportedMesh& mesh, int texture) {
    ObjectFile object;
    const std::string modelName = Utf8ToCp1251(o.Name);
    object.Bytes = ObjectFileText(modelName, fs::path(o.Model).filename().string(), mesh, texture);
    object.Path = ResolvePath(ObjectFilePath(ObjectFolderData, modelName));
    object.There = WhatHolds(object.Path, object.Bytes);
    if (object.There == Holder::Other)
        throw ImportError(Shown(o, fs::relative(object.Path)) + " already exists with other content than " +
                          o.Model +
                          " gives it and is left as it is; give the model another name with --name " +
                          "NAME, or remove the old file first if it is to be replaced");
    return object;
}

// Writes what was decided and returns what the import did, to be told only once all of it is
// done. A failing write takes back the files written before it.
std::string WriteAll(const ImportOptions& o, const ImportedMesh& mesh, const TextureSource& texture,
                     const GameLists& lists, const TexturePlace& place, const ObjectFile& object) {
    const std::string textureListShown = SlashPath(TextureListData);
    std::ostringstream done;
    WrittenFiles written;
    try {
        if (!o.Texture.empty()) {
            const std::string inGame = fs::relative(place.Path).string();
            if (place.Write) {
                WriteNew(place.Path, texture.Bytes);
                written.Created(place.Path);
                done << "copied " << o.Texture << " to " << inGame << "\n";
            } else {
                done << inGame << " is the same picture as " << o.Texture << ": used as it is\n";
            }
            if (place.Name != texture.Name)
                done << texture.Name << " is another picture, so the copy is named " << place.Name << "\n";
            if (place.AddToList) {
                const std::string text =
                    lists.TextureListExists ? ReadWhole(lists.TextureListPath) : std::string("0\n");
                const std::string added = WithEntryAdded(text, static_cast<int>(lists.Textures.size()),
                                                         Utf8ToCp1251(place.Name) + "0");
                WriteWhole(lists.TextureListPath, added);
                written.Replaced(lists.TextureListPath, lists.TextureListExists, text, added);
                done << "added " << place.Name << " to " << textureListShown << " as texture " << place.Index
                     << "\n";
            } else {
                done << place.Name << " is already texture " << place.Index << " of " << textureListShown
                     << "\n";
            }
        }

        const std::string objectShown = fs::relative(object.Path).string();
        if (object.There == Holder::Nothing) {
            WriteNew(object.Path, object.Bytes);
            written.Created(object.Path);
            done << "wrote " << objectShown << ": ";
        } else {
            done << objectShown << " already holds this model, left as it is: ";
        }
        done << mesh.Quads.size() << " quads (" << mesh.MergedPairs << " of two triangles, "
             << mesh.LoneTriangles << " single triangles)\n";

        const std::string modelName = Utf8ToCp1251(o.Name);
        if (FindModelIn(lists.Objects.ModelNames, modelName) < 0) {
            const std::string text =
                lists.ObjectListExists ? ReadWhole(lists.ObjectListPath) : std::string("0\n");
            WriteWhole(lists.ObjectListPath,
                       WithEntryAdded(text, static_cast<int>(lists.Objects.ModelNames.size()), modelName));
            done << "added " << o.Name << " to " << SlashPath(ObjectListData) << "\n";
        }
    } catch (const std::exception& error) {
        const std::string left = written.TakeBack();
        throw ImportError(std::string(error.what()) + (left.empty()
                                                           ? "; nothing of this import was kept"
                                                           : "; these could not be taken back: " + left));
    }
    return done.str();
}

// The model's extent and the map line that places it.
void ReportPlacement(const ImportOptions& o, const ImportedMesh& mesh, std::ostream& out) {
    TVector3 low = mesh.Quads.front().C1, high = low;
    for (const ImportedQuad& q : mesh.Quads)
        for (const TVector3& c : {q.C1, q.C2, q.C3, q.C4}) {
            low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
            high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
        }
    out << "extent: (" << ShortestFloat(low.x) << ", " << ShortestFloat(low.y) << ", " << ShortestFloat(low.z)
        << ") .. (" << ShortestFloat(high.x) << ", " << ShortestFloat(high.y) << ", " << ShortestFloat(high.z)
        << ")\n"
        << "place it with a line in " << SlashPath(MapData) << " (and one more in its placement count):\n"
        << o.Name << " 0 0 0 0 0 0 0 0 0 \n";
}

} // namespace

void RunImport(const ImportOptions& o, std::ostream& out) {
    CheckOptions(o);
    const ImportedMesh mesh = QuadsFromTriangles(ReadModelTriangles(o.Model, o.Scale, o.Limits), o.Tile);
    const TextureSource texture = ReadTexture(o);

    MakeFolder(o.OutDir, o.OutDir);
    CurrentFolder inGame(o.OutDir);
    // The lists' folder, without the separator that ends it.
    const fs::path listsFolder = ResolvePath(ObjectFolderData.substr(0, ObjectFolderData.size() - 1));
    MakeFolder(listsFolder, Shown(o, listsFolder));
    const GameLists lists = ReadLists(!o.Texture.empty());

    // Nothing is written yet, so a refusal here or at the object file leaves the game folder as it was.
    const TexturePlace place = PlaceTexture(o, texture, lists);
    const ObjectFile object = PlanObjectFile(o, mesh, place.Index);

    out << WriteAll(o, mesh, texture, lists, place, object);
    ReportPlacement(o, mesh, out);
}
