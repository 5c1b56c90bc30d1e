// The host's byte order and the 24-bit pixel, three bytes read and written in it: shared by the
// scans, the shadow maker and the pixel reader.
#ifndef VEXLET_BYTE_ORDER_H
#define VEXLET_BYTE_ORDER_H

#include <cstdint>

namespace vexlet_bytes {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kBigEndian = true;
#else
constexpr bool kBigEndian = false;
#endif

// A 24-bit pixel's three bytes as one value, most significant first on a big-endian host, and
// back (the top byte of v is dropped).
inline uint32_t Read24(const uint8_t* p) {
    if (kBigEndian) return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

inline void Write24(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(v >> (kBigEndian ? 16 - 8 * i : 8 * i));
}

}  // namespace vexlet_bytes

#endif
