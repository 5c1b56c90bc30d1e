// The fuzzers' input read as the values they need, one after another; past its end every byte
// reads as 0, so any input makes a case.
#ifndef VEXLET_FUZZ_INPUT_H
#define VEXLET_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzing {

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Four bytes, the first most significant.
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    // Eight bytes, the first most significant.
    uint64_t U64() { return uint64_t{U32()} << 32 | U32(); }
    // From lo to hi, both included, for a range of at most 256 values.
    int Small(int lo, int hi) { return lo + Byte() % (hi - lo + 1); }
    bool Empty() const { return m_pos >= m_size; }
    int16_t S16() { return static_cast<int16_t>(U32()); }
    // Mostly plain positions, sometimes any bit pattern at all.
    float Float() {
        if (Byte() % 4 == 0) {
            const uint32_t bits = U32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        return static_cast<int8_t>(Byte()) + Byte() / 256.0f;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace fuzzing

#endif
