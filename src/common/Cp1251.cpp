// Code page conversion through glibc's iconv: no code page table of our own.
#include "common/Cp1251.h"

#include <cerrno>
#include <iconv.h>

namespace {
// Converts `text` from one encoding to another; an unconvertible input sequence is skipped by
// `skip` bytes and replaced by `replacement`.
std::string Convert(const char* to, const char* from, std::string_view text, std::string_view replacement) {
    // ASCII is the same in both: most data text never needs iconv at all.
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    if (ascii) return std::string(text);

    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (result != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: drop the offending byte (a UTF-8 lead byte's continuation bytes
        // follow as their own failures) and mark the spot.
        out += replacement;
        ++in;
        --inLeft;
        while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80 &&
               std::string_view(from) == "UTF-8") {
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}
} // namespace

std::string Cp1251ToUtf8(std::string_view text) {
    return Convert("UTF-8", "CP1251", text, "\xEF\xBF\xBD");
}

std::string Utf8ToCp1251(std::string_view text) {
    return Convert("CP1251", "UTF-8", text, "?");
}
