// The depths the class knows and their facts: storage, bytes, key bits, a pixel read and written.
#ifndef VEXLET_DEPTH_H
#define VEXLET_DEPTH_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/byte_order.h"

namespace vexlet_depth {

// How a depth's pixels lie in memory; the engines keep one kernel per storage, indexed by it.
enum class Storage : uint8_t { k8, k16, k24, k32 };
constexpr int kStorages = 4;

// The value of the pixel at p, and a value written there (the bits it cannot hold are dropped).
template <Storage S>
struct Layout {
    using Word = std::conditional_t<S == Storage::k8, uint8_t,
                                    std::conditional_t<S == Storage::k16, uint16_t, uint32_t>>;
    static constexpr uint32_t kBytes = S == Storage::k24 ? 3 : sizeof(Word);
    static constexpr uint32_t kKeyBits =
        kBytes == 4 ? ~uint32_t{0} : (uint32_t{1} << 8 * kBytes) - 1;
    static uint32_t Read(const uint8_t* p) {
        if constexpr (S == Storage::k24) {
            return vexlet_bytes::Read24(p);
        } else {
            Word v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
    }
    static void Write(uint8_t* p, uint32_t value) {
        if constexpr (S == Storage::k24) {
            vexlet_bytes::Write24(p, value);
        } else {
            const Word v = static_cast<Word>(value);
            std::memcpy(p, &v, sizeof v);
        }
    }
};

// One depth's facts.
struct Depth {
    int bitsPerPixel;
    Storage storage;
    uint32_t bytes;
    uint32_t keyBits;  // the bits a pixel can hold: a key with any other bit set equals no pixel
    uint32_t (*read)(const uint8_t* p);
    void (*write)(uint8_t* p, uint32_t value);

    int Index() const { return static_cast<int>(storage); }
    // Whether some pixel of this depth can equal the key, as SDL 1.2's blits compare them: the
    // pixel's value, widened, with the whole key.
    bool KeyFits(uint32_t key) const { return (key & ~keyBits) == 0; }
};

template <Storage S>
constexpr Depth Facts(int bitsPerPixel) {
    return {bitsPerPixel,    S, Layout<S>::kBytes, Layout<S>::kKeyBits, Layout<S>::Read,
            Layout<S>::Write};
}

// 15-bit pixels are 16-bit words, their top bit unused: stored, read and keyed as 16-bit ones.
inline constexpr Depth kDepths[] = {
    Facts<Storage::k8>(8),   Facts<Storage::k16>(15), Facts<Storage::k16>(16),
    Facts<Storage::k24>(24), Facts<Storage::k32>(32),
};

// The facts of a depth, or null for one the class does not know.
inline const Depth* Find(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 8: return &kDepths[0];
    case 15: return &kDepths[1];
    case 16: return &kDepths[2];
    case 24: return &kDepths[3];
    case 32: return &kDepths[4];
    default: return nullptr;
    }
}

// Calls f with the Layout of the storage, so that a loop over pixels is built once per storage.
template <typename F>
decltype(auto) WithLayout(Storage s, F f) {
    switch (s) {
    case Storage::k8: return f(Layout<Storage::k8>{});
    case Storage::k16: return f(Layout<Storage::k16>{});
    case Storage::k24: return f(Layout<Storage::k24>{});
    default: return f(Layout<Storage::k32>{});
    }
}

// The bytes of a pixel of the depth; 0 for a depth the class does not know.
inline uint32_t BytesPerPixel(int bitsPerPixel) {
    const Depth* d = Find(bitsPerPixel);
    return d ? d->bytes : 0;
}

}  // namespace vexlet_depth

#endif
