// File bytes in memory, handed out in order to a decoder library that reads through a callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct MemoryReader {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;

    std::size_t Left() const { return Size - At; }
    // Copies up to `count` bytes to `out` and returns how many there were.
    std::size_t Read(void* out, std::size_t count) {
        if (count > Left()) count = Left();
        if (count > 0) std::memcpy(out, Data + At, count);
        At += count;
        return count;
    }
};
