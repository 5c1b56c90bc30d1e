// Builds BMP files byte by byte, so that tests can make well-formed sheets of any encoding and
// broken ones of every kind.
#ifndef VEXLET_TEST_BMP_FILES_H
#define VEXLET_TEST_BMP_FILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace testing_bmp {

struct Rgb {
    uint8_t r, g, b;
};

inline void Put(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// A BMP with a 40-byte header. `pixels` holds palette indices (bpp <= 8) or colours as 0xRRGGBB,
// row by row from the top; `body` replaces the encoded pixel data when it is not empty.
inline std::string Build(int32_t width, int32_t height, int bpp,
                         const std::vector<uint32_t>& pixels, const std::vector<Rgb>& palette = {},
                         uint32_t compression = 0, const std::string& body = "") {
    std::string data = body;
    if (body.empty() && width > 0 && height != 0) {
        const int rows = height < 0 ? -height : height;
        const size_t rowBytes = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
        for (int r = 0; r < rows; ++r) {
            const int y = height < 0 ? r : rows - 1 - r;  // bottom-up unless the height is negative
            std::string row(rowBytes, '\0');
            for (int x = 0; x < width; ++x) {
                const uint32_t v = pixels[static_cast<size_t>(y) * width + x];
                if (bpp >= 24) {
                    for (int i = 0; i < bpp / 8; ++i)
                        row[x * (bpp / 8) + i] = static_cast<char>(i < 3 ? v >> (8 * i) : 0);
                } else {
                    const int bit = x * bpp;
                    row[bit / 8] = static_cast<char>(row[bit / 8] | v << (8 - bpp - bit % 8));
                }
            }
            data += row;
        }
    }
    std::string out = "BM";
    const uint32_t offset = 54 + 4 * static_cast<uint32_t>(palette.size());
    Put(out, offset + static_cast<uint32_t>(data.size()), 4);
    Put(out, 0, 4);
    Put(out, offset, 4);
    Put(out, 40, 4);
    Put(out, static_cast<uint32_t>(width), 4);
    Put(out, static_cast<uint32_t>(height), 4);
    Put(out, 1, 2);
    Put(out, bpp, 2);
    Put(out, compression, 4);
    Put(out, static_cast<uint32_t>(data.size()), 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, static_cast<uint32_t>(palette.size()), 4);
    Put(out, 0, 4);
    for (const Rgb& c : palette) {
        out.push_back(static_cast<char>(c.b));
        out.push_back(static_cast<char>(c.g));
        out.push_back(static_cast<char>(c.r));
        out.push_back(0);
    }
    return out + data;
}

}  // namespace testing_bmp

#endif
