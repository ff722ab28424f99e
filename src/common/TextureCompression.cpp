// The names of the texture compression modes, as settings spell them.
#include "common/TextureCompression.h"

#include <utility>

bool ParseTextureCompressionMode(std::string_view text, TextureCompressionMode& mode) {
    static constexpr std::pair<std::string_view, TextureCompressionMode> Names[] = {
        {"auto", TextureCompressionMode::Auto},
        {"on", TextureCompressionMode::On},
        {"off", TextureCompressionMode::Off},
    };
    for (const auto& [name, value] : Names)
        if (text == name) {
            mode = value;
            return true;
        }
    return false;
}
