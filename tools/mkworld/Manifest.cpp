// SHA-256 comes from OpenSSL's libcrypto: the same digest `sha256sum` prints, so the manifest is
// checked from a shell with nothing of ours.
#include "mkworld/Manifest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>

namespace fs = std::filesystem;

bool FileSha256(const fs::path& file, std::string& hex, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot read file to list it";
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        error = file.string() + ": no SHA-256 digest available to list it";
        return false;
    }
    // In pieces: a large field's map file is far bigger than any buffer worth holding.
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        EVP_DigestUpdate(context.get(), buffer, static_cast<std::size_t>(in.gcount()));
        if (in.eof()) break;
    }
    if (in.bad()) {
        error = file.string() + ": cannot read file to list it";
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static const char digits[] = "0123456789abcdef";
    hex.clear();
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return true;
}

bool ManifestText(const fs::path& root, const std::vector<fs::path>& files, std::string& text,
                  std::string& error) {
    // Generic '/' paths, never with a backslash or a line break (which sha256sum would escape):
    // the generator's own file names have neither.
    std::vector<std::pair<std::string, fs::path>> listed;
    for (const fs::path& file : files)
        listed.emplace_back(file.lexically_relative(root).generic_u8string(), file);
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    text.clear();
    for (const auto& [name, file] : listed) {
        std::string hex;
        if (!FileSha256(file, hex, error)) return false;
        // Two spaces: sha256sum's own separator for a file read as bytes on this system.
        text += hex + "  " + name + "\n";
    }
    return true;
}
