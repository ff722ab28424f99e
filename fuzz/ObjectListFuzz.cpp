// The object-list reader on arbitrary text: names or a DataError naming the file and a line.
#include "map/SceneFiles.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DataFile file(text, "fuzz.drasklst");
    try {
        const TObjectListData list = ParseObjectList(file, "f\\");
        if (list.ModelNames.size() > size) std::abort(); // a name takes at least its line end
        for (const std::string& name : list.ModelNames)
            if (ObjectFilePath(list.Folder, name) != "f\\" + name + ".draskobj") std::abort();
    } catch (const DataError& error) {
        if (std::strncmp(error.what(), "fuzz.drasklst:", 14) != 0 || error.Line() < 1) std::abort();
    }
    return 0;
}
