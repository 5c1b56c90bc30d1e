// Writes an RGB picture as a 24-bit BMP, the format every SDL 1.2 loads.
#ifndef VEXLET_TOOLS_BMP_WRITER_H
#define VEXLET_TOOLS_BMP_WRITER_H

#include <cstdint>
#include <cstdio>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// pixels holds width x height colours, row by row from the top. Reports a failure with perror.
inline bool WriteBmp(const char* path, int width, int height, const std::vector<Rgb>& pixels) {
    // Rows bottom-up, blue first, each row padded to four bytes.
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes) * height;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLe(out, 54 + dataSize, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, width, 4);
    PutLe(out, height, 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);
    PutLe(out, dataSize, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& c = pixels[static_cast<size_t>(y) * width + x];
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (int i = width * 3; i < rowBytes; ++i) out.push_back(0);
    }
    FILE* f = std::fopen(path, "wb");
    const bool written = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if ((f && std::fclose(f) != 0) || !written) {
        std::perror(path);
        return false;
    }
    return true;
}

#endif
