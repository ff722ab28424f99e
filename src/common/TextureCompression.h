// How textures are stored: a choice the player's settings make and the textures unit acts on, so
// it lives below both.
#pragma once

#include <string_view>

// Compressed where the driver offers it and renders it fast (auto), always compressed (on), or
// always in the plain formats (off).
enum class TextureCompressionMode { Auto, On, Off };

// Reads "auto", "on" or "off" (exact spelling); false, with `mode` untouched, for anything else.
bool ParseTextureCompressionMode(std::string_view text, TextureCompressionMode& mode);
