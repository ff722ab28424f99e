// Code page conversion through glibc's iconv: no code page table of our own.
#include "common/Cp1251.h"

#include <cerrno>
#include <iconv.h>

namespace {
// Windows-1251 and UTF-8 share ASCII: most data text never needs iconv at all. Where the
// conversion cannot even start, the text stays as it is.
std::string Convert(const char* to, const char* from, std::string_view text, const char* replacement) {
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    std::string out;
    if (ascii || !ConvertText(text, from, to, out, replacement)) return std::string(text);
    return out;
}
} // namespace

bool ConvertText(std::string_view text, const char* from, const char* to, std::string& out,
                 const char* replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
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
        if (!replacement) {
            iconv_close(cd);
            return false;
        }
        // EILSEQ or EINVAL: drop the offending byte, from UTF-8 with the continuation bytes that
        // follow it, and mark the spot once.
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
    return true;
}

std::string Cp1251ToUtf8(std::string_view text) {
    return Convert("UTF-8", "CP1251", text, "\xEF\xBF\xBD");
}

std::string Utf8ToCp1251(std::string_view text) {
    return Convert("CP1251", "UTF-8", text, "?");
}
