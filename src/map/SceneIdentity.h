// Hashes that name a scene and its data: saves keep the scene's, and baked lightmaps keep it with
// the light list's, so each can tell when what it was made from has changed. No OpenGL.
#pragma once

#include <string>

// The hash of the scene files as hex; empty when one of them cannot be read.
std::string SceneIdentity(const std::string& objectListBase, const std::string& mapBase);
// 16 hex digits of a 64-bit hash of `text`.
std::string HashText(const std::string& text);
