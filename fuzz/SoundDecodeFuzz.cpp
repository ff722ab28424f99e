// Sound files from anyone, decoded as the engine decodes them: from bytes in memory and from the
// open file through the descriptor reader, which must agree sample for sample. Either a mono
// sound within the limits or one message; never a crash, a hang or a runaway allocation.
#include "audio/SoundDecode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// The decoder's own reasons come after these words; anything else is a fault of ours.
bool SaysWhy(const std::string& fault) {
    return fault.rfind("cannot be decoded (", 0) == 0 && fault.back() == ')';
}

void CheckSound(const PcmSound& sound) {
    if (sound.Rate < 1 || sound.Samples.empty() ||
        static_cast<double>(sound.Samples.size()) > MaxSoundSeconds * sound.Rate)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PcmSound fromMemory;
    std::string error;
    const bool decoded = DecodeSound(bytes, fromMemory, error);
    if (decoded)
        CheckSound(fromMemory);
    else if (error.empty())
        std::abort();

    // The same bytes as a file of their own, which the engine opens and reads as it decodes.
    const int fd = memfd_create("fuzz-sound", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        return 0;
    }
    PcmSound fromFile;
    std::string fault;
    const bool read = ReadSoundFile("/proc/self/fd/" + std::to_string(fd), fromFile, fault);
    close(fd);
    if (read != decoded) std::abort();
    if (read && (fromFile.Rate != fromMemory.Rate || fromFile.Samples != fromMemory.Samples)) std::abort();
    if (!read && !SaysWhy(fault)) std::abort();
    return 0;
}
