// Sound files decoded through libsndfile's virtual I/O, from memory or from an open file.
#include "audio/SoundDecode.h"

#include "common/Files.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// More channels than any sound file a game ships; libsndfile accepts up to 1024.
constexpr int MaxFileChannels = 8;
// The highest rate studio files use.
constexpr int MaxSampleRate = 192000;

// libsndfile's virtual I/O over a string in memory.
struct MemoryFile {
    const std::string* Bytes;
    sf_count_t Position = 0;
};
sf_count_t MemoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->Bytes->size());
}
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(f->Bytes->size());
    sf_count_t base = whence == SEEK_CUR ? f->Position : whence == SEEK_END ? size : 0;
    const sf_count_t target = base + offset;
    if (target < 0 || target > size) return -1;
    f->Position = target;
    return f->Position;
}
sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(f->Bytes->size());
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - f->Position));
    std::memcpy(out, f->Bytes->data() + f->Position, static_cast<std::size_t>(n));
    f->Position += n;
    return n;
}
sf_count_t MemoryWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t MemoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->Position;
}

// libsndfile's virtual I/O over an open descriptor, as long as the file was when it was opened:
// a file still being written is read no further, so nothing beyond its cap is ever read.
struct DescriptorFile {
    int Fd;
    sf_count_t Size;
    sf_count_t Position = 0;
};
sf_count_t DescriptorLength(void* user) {
    return static_cast<DescriptorFile*>(user)->Size;
}
sf_count_t DescriptorSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<DescriptorFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? f->Position : whence == SEEK_END ? f->Size : 0;
    const sf_count_t target = base + offset;
    if (target < 0 || target > f->Size) return -1;
    f->Position = target;
    return f->Position;
}
sf_count_t DescriptorRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<DescriptorFile*>(user);
    sf_count_t done = 0;
    const sf_count_t wanted = std::max<sf_count_t>(0, std::min(count, f->Size - f->Position));
    while (done < wanted) {
        const ssize_t got =
            pread(f->Fd, static_cast<char*>(out) + done, static_cast<std::size_t>(wanted - done),
                  static_cast<off_t>(f->Position + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break; // an error or a file cut short: what was read is all there is
        done += got;
    }
    f->Position += done;
    return done;
}
sf_count_t DescriptorTell(void* user) {
    return static_cast<DescriptorFile*>(user)->Position;
}

// The header is read and judged before any sample is: a file refused by it costs no more than
// its first few kilobytes, however large it is.
bool Decode(SF_VIRTUAL_IO& io, void* file, PcmSound& sound, std::string& error) {
    SF_INFO info{};
    SNDFILE* in = sf_open_virtual(&io, SFM_READ, &info, file);
    if (!in) {
        error = sf_strerror(nullptr);
        return false;
    }
    struct Closer {
        SNDFILE* File;
        ~Closer() { sf_close(File); }
    } closer{in};
    if (info.channels < 1 || info.channels > MaxFileChannels) {
        error = std::to_string(info.channels) + " channels (at most " + std::to_string(MaxFileChannels) + ")";
        return false;
    }
    if (info.samplerate < 1 || info.frames < 1) {
        error = "no samples";
        return false;
    }
    if (info.samplerate > MaxSampleRate) {
        error = std::to_string(info.samplerate) + " samples a second (at most " +
                std::to_string(MaxSampleRate) + ")";
        return false;
    }
    if (static_cast<double>(info.frames) > MaxSoundSeconds * info.samplerate) {
        error = "longer than " + std::to_string(static_cast<int>(MaxSoundSeconds)) + " seconds";
        return false;
    }
    // Read in blocks and mixed down as they come, so only the mono result is ever held whole.
    constexpr sf_count_t BlockFrames = 4096;
    std::vector<short> block(static_cast<std::size_t>(BlockFrames * info.channels));
    sound.Rate = info.samplerate;
    sound.Samples.clear();
    sound.Samples.reserve(static_cast<std::size_t>(info.frames));
    for (;;) {
        const sf_count_t got = sf_readf_short(in, block.data(), BlockFrames);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            int sum = 0;
            for (int c = 0; c < info.channels; ++c)
                sum += block[static_cast<std::size_t>(i * info.channels + c)];
            sound.Samples.push_back(static_cast<std::int16_t>(sum / info.channels));
        }
    }
    if (sound.Samples.empty()) {
        error = "no samples could be read";
        return false;
    }
    return true;
}

} // namespace

bool DecodeSound(const std::string& bytes, PcmSound& sound, std::string& error) {
    MemoryFile file{&bytes};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    return Decode(io, &file, sound, error);
}

bool ReadSoundFile(const std::string& path, PcmSound& sound, std::string& fault) {
    std::uint64_t size = 0;
    std::string reason;
    ReadFailure failure = ReadFailure::None;
    const int fd = OpenRegularFile(path, SoundFileCap, size, reason, failure);
    if (fd < 0) {
        fault = "cannot be read (" + reason + ")";
        return false;
    }
    DescriptorFile file{fd, static_cast<sf_count_t>(size)};
    SF_VIRTUAL_IO io{DescriptorLength, DescriptorSeek, DescriptorRead, MemoryWrite, DescriptorTell};
    const bool decoded = Decode(io, &file, sound, reason);
    close(fd);
    if (!decoded) {
        fault = "cannot be decoded (" + reason + ")";
        return false;
    }
    return true;
}

bool ReadListedSound(const std::string& dataPath, PcmSound& sound, std::string& fault) {
    std::string path, reason;
    if (!ResolveInGameFolder(dataPath, path, reason)) {
        fault = "cannot be read (" + reason + ")";
        return false;
    }
    return ReadSoundFile(path, sound, fault);
}
