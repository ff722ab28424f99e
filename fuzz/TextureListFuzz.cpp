// The texture list parser, and the number conversions under it, on arbitrary text.
#include "common/DataText.h"
#include "textures/TextureList.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    DataFile list(text, "fuzz.drasktex");
    std::size_t added = 0;
    try {
        ReadTextureList(list, "f\\", [&](const std::string& path, bool) {
            if (path.compare(0, 2, "f\\") != 0) std::abort();
            ++added;
        });
    } catch (const DataError& error) {
        // Every message names the file and a line.
        if (std::strncmp(error.what(), "fuzz.drasktex:", 14) != 0 || error.Line() < 1) std::abort();
    }
    if (added > size) std::abort(); // each entry takes at least one line end or digit

    // The same text, token by token, through the conversions every reader uses.
    DataFile lines(text, "fuzz.txt");
    for (int i = 0; i < 64 && !lines.PastEnd(); ++i) {
        std::string line = lines.ReadLine();
        std::int32_t whole = 0;
        float real = 0;
        ParseInteger(line, whole);
        for (std::string token = NextToken(line); !token.empty(); token = NextToken(line)) {
            ParseFloat(token, real);
            ParseInteger(token, whole);
        }
    }
    return 0;
}
