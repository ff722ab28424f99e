// drask-import MODEL OUTDIR --name NAME [--texture FILE [--texture-name NAME] [--rename-texture]]
//              [--tile UNITS] [--scale S]
#include "common/FileSizeSignal.h"
#include "common/Files.h"
#include "common/GameFolder.h"
#include "common/HelpHint.h"
#include "import/Import.h"
#include "textures/TextureList.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <string>

namespace {
// The help, with the game folder's names as GameFolder.h spells them.
std::string Usage() {
    const std::string listsFolder = SlashPath(FolderPart(ObjectListBase));
    const std::string imageFolder =
        SlashPath(TextureListImageFolder(std::string(TextureListBase) + TextureListExtension));
    return "usage: drask-import MODEL OUTDIR --name NAME [--texture FILE [--texture-name NAME] "
           "[--rename-texture]]\n"
           "                    [--tile UNITS] [--scale S]\n"
           "Converts a model from a 3D modelling tool (OBJ, glTF 2.0, 3DS, FBX, PLY, STL and more, read\n"
           "with Assimp) into OUTDIR/" +
           listsFolder + "NAME" + ObjectFileExtension +
           " and adds NAME to the object list of the game\n"
           "folder OUTDIR. Triangles that share an edge, lie in one plane and make a convex quad become one\n"
           "quad; every other triangle becomes a quad whose fourth corner repeats its third.\n"
           "  --name NAME      the model's name in the object list and the map (one word)\n"
           "  --texture FILE   copy the image into " +
           imageFolder +
           ", add it to the texture list and\n"
           "                   use it on every quad (.bmp, .jpg, .tga, .png or .gif)\n"
           "  --texture-name NAME  the name of that copy (default: the image's own name), with the same\n"
           "                   extension\n"
           "  --rename-texture when another picture has the name already, copy the image under the first\n"
           "                   free one of NAME-2, NAME-3 ... and say which\n"
           "  --tile UNITS     the texture repeats every UNITS world units (default 16). The model's own\n"
           "                   texture coordinates cannot be kept: a quad's texture runs from its first to\n"
           "                   its fourth corner, repeated by one extent: the quad's mean edge length\n"
           "                   over UNITS (an oblong quad's texture stretches along its longer edge)\n"
           "  --scale S        multiply the model's coordinates by S (default 1)\n"
           "No file of OUTDIR is ever replaced. A texture or object file that is there with the same bytes\n"
           "is used as it is; one with other bytes stops the import before anything is written, naming\n"
           "both files (choose another --texture-name or --name, or --rename-texture). Only the two lists\n"
           "are rewritten, each with one entry added.\n";
}

bool ReadNumber(const char* text, float& value) {
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}
} // namespace

int main(int argc, char** argv) {
    // Under a file-size limit a write fails with "File too large" and is reported, never a
    // silent death.
    IgnoreFileSizeSignal();
    ImportOptions options;
    int positional = 0;
    // A mistake in the options: its own line, then where the options are explained.
    const auto refuse = [](const std::string& mistake) {
        std::cerr << "drask-import: " << mistake << "\n" << HelpHint("drask-import");
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::cout << Usage();
            return 0;
        }
        const bool takesValue = arg == "--name" || arg == "--texture" || arg == "--texture-name" ||
                                arg == "--tile" || arg == "--scale";
        if (takesValue && i + 1 >= argc) return refuse(arg + " needs a value");
        if (arg == "--name") {
            options.Name = argv[++i];
        } else if (arg == "--texture") {
            options.Texture = argv[++i];
        } else if (arg == "--texture-name") {
            options.TextureName = argv[++i];
        } else if (arg == "--rename-texture") {
            options.RenameTexture = true;
        } else if (arg == "--tile" || arg == "--scale") {
            float& value = arg == "--tile" ? options.Tile : options.Scale;
            if (!ReadNumber(argv[++i], value))
                return refuse(arg + " needs a number, found \"" + argv[i] + "\"");
        } else if (!arg.empty() && arg[0] == '-') {
            return refuse("unknown option \"" + arg + "\"");
        } else if (positional == 0) {
            options.Model = arg;
            ++positional;
        } else if (positional == 1) {
            options.OutDir = arg;
            ++positional;
        } else {
            return refuse("unexpected argument \"" + arg +
                          "\": one MODEL and one OUTDIR are imported at a time");
        }
    }
    // Every missing one is named, so one more try is enough.
    std::string missing;
    if (positional < 1) missing += "drask-import: MODEL is missing: the model file to import\n";
    if (positional < 2)
        missing += "drask-import: OUTDIR is missing: the game folder that receives the model\n";
    if (options.Name.empty())
        missing += "drask-import: --name NAME is missing: the model's name in the object list and the map\n";
    if (!missing.empty()) {
        std::cerr << missing << HelpHint("drask-import");
        return 2;
    }
    try {
        RunImport(options, std::cout);
    } catch (const std::exception& e) {
        std::cerr << "drask-import: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
