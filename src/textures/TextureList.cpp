// Reading the texture list; no OpenGL here, so the data checker can run it headless.
#include "textures/TextureList.h"

#include "common/Files.h"

std::string TextureListImageFolder(std::string_view basePath) {
    return std::string(FolderPart(basePath)) + "textures\\";
}

void ReadTextureList(DataFile& list, std::string_view imageFolder,
                     const std::function<void(const std::string& path, bool colorKey)>& add) {
    const std::int32_t count = list.ToInteger(list.ReadLine());
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string line = list.ReadLine();
        // An empty line becomes '\0', which fails the digit test below, so the size() - 1 further
        // down cannot wrap around.
        const char flag = line.empty() ? '\0' : line.back();
        if (flag < '0' || flag > '9') list.Fail(line, "an image file name followed by a flag digit");
        // The last character is the flag and the rest is the name: "wall.bmp1" adds "wall.bmp"
        // with the colour key on.
        add(std::string(imageFolder) + line.substr(0, line.size() - 1), flag != '0');
    }
}
