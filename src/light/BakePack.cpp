// The rectangle packer the baker lays its tiles out with, compiled once here (header-only).
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
