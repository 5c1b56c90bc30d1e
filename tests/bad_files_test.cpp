// Frame sheets from files of every encoding and every kind of damage: Create loads a correct
// image or returns SDL_FALSE, and never crashes or leaks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Vexlet.h"
#include "bmp_files.h"
#include "surfaces.h"

namespace {

using testing_bmp::Build;
using testing_bmp::Rgb;

struct Sheet {
    const char* what;
    std::string bytes;
    // For well-formed files: the image they hold, as colours, and whether every SDL 1.2 reads
    // them (classic SDL 1.2 has no run-length decoder).
    int w, h;
    std::vector<uint32_t> colours;
    bool mustLoad = true;
};

Sheet Broken(const char* what, const std::string& bytes) { return {what, bytes, 0, 0, {}, false}; }

std::vector<Rgb> Palette(int n) {
    std::vector<Rgb> p;
    for (int i = 0; i < n; ++i)
        p.push_back({static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 13),
                     static_cast<uint8_t>(i * 5)});
    return p;
}

uint32_t Colour(const Rgb& c) { return uint32_t(c.r) << 16 | c.g << 8 | c.b; }

// An 8 x 8 image of indices (x + 2y) mod n, and the same as colours.
Sheet Indexed(const char* what, int bpp, int n) {
    std::vector<uint32_t> idx, colours;
    const std::vector<Rgb> pal = Palette(n);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            idx.push_back((x + 2 * y) % n);
            colours.push_back(Colour(pal[(x + 2 * y) % n]));
        }
    return {what, Build(8, 8, bpp, idx, pal), 8, 8, colours, true};
}

Sheet TrueColour(const char* what, int w, int h, int bpp) {
    std::vector<uint32_t> px;
    for (int y = 0; y < std::abs(h); ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(uint32_t(x * 20) << 16 | uint32_t(y * 20) << 8 | 99);
    return {what, Build(w, h, bpp, px), w, std::abs(h), px, true};
}

// The start of a PNG file: signature and header chunk of an 8 x 8 RGB image.
const char kPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x08\0\0\0\x08\x08\x02\0\0\0";

std::vector<Sheet> Sheets() {
    std::vector<Sheet> s;
    s.push_back(TrueColour("24 bits", 8, 8, 24));
    s.push_back(TrueColour("32 bits", 8, 8, 32));
    s.push_back(TrueColour("top-down rows (negative height)", 8, -8, 24));
    s.push_back(TrueColour("odd width", 7, 3, 24));
    s.push_back(Indexed("1 bit", 1, 2));
    s.push_back(Indexed("4 bits", 4, 16));
    s.push_back(Indexed("8 bits", 8, 256));
    {
        // Run-length encoded 8 bits: each row one run of index y mod 4.
        std::string rle;
        for (int y = 0; y < 8; ++y) rle += {8, static_cast<char>(y % 4), 0, 0};
        rle += {0, 1};
        Sheet r{"RLE8", Build(8, 8, 8, {}, Palette(4), 1, rle), 8, 8, {}, false};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) r.colours.push_back(Colour(Palette(4)[(7 - y) % 4]));
        s.push_back(r);
    }
    const std::string good = TrueColour("", 8, 8, 24).bytes;
    s.push_back(Broken("empty file", ""));
    s.push_back(Broken("wrong magic", "XM" + good.substr(2)));
    s.push_back(Broken("header cut short", good.substr(0, 20)));
    s.push_back(Broken("info header cut short", good.substr(0, 40)));
    s.push_back(Broken("pixel data cut short", good.substr(0, 54 + 50)));
    s.push_back(Broken("no pixel data", good.substr(0, 54)));
    s.push_back(Broken("zero width", Build(0, 8, 24, {}, {}, 0, std::string(96, 'x'))));
    s.push_back(Broken("zero height", Build(8, 0, 24, {}, {}, 0, std::string(96, 'x'))));
    s.push_back(Broken("negative width", Build(-8, 8, 24, {}, {}, 0, std::string(192, 'x'))));
    s.push_back(
        Broken("absurd width", Build(0x7fffffff, 1, 24, {}, {}, 0, std::string(4096, 'x'))));
    s.push_back(
        Broken("absurd size", Build(100000, 100000, 24, {}, {}, 0, std::string(4096, 'x'))));
    s.push_back(
        Broken("rows wider than 64 KiB", Build(30000, 2, 24, {}, {}, 0, std::string(4096, 'x'))));
    s.push_back(Broken("absurd depth", Build(8, 8, 99, {}, {}, 0, std::string(600, 'x'))));
    // Found by fuzzing: classic SDL loads it and crashes in the conversion.
    s.push_back(Broken("257 bits per pixel", Build(16, 1, 257, {}, {}, 0, std::string(600, 'x'))));
    s.push_back(
        Broken("height of -2^31", Build(1, INT32_MIN, 24, {}, {}, 0, std::string(64, 'x'))));
    s.push_back(Broken("16388 bits per pixel",
                       Build(16, 8, 16388, {}, Palette(16), 0, std::string(600, 'x'))));
    s.push_back({"unknown compression: refused, or read as plain pixels",
                 Build(8, 8, 24, {}, {}, 77, std::string(192, 'x')), 8, 8,
                 std::vector<uint32_t>(64, 0x787878), false});
    s.push_back(Broken("palette index past the palette",
                       Build(8, 8, 8, std::vector<uint32_t>(64, 200), Palette(4))));
    s.push_back(Broken("PNG renamed .bmp", std::string(kPng, sizeof kPng - 1)));
    return s;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(BadFiles, CreateLoadsACorrectImageOrRefuses) {
    int n = 0;
    for (const Sheet& s : Sheets()) {
        SCOPED_TRACE(s.what);
        const std::string path = testing_sdl::ScratchPath("sheet" + std::to_string(n++) + ".bmp");
        Write(path, s.bytes);
        Vexlet v;
        SDL_ClearError();
        // Frames no larger than the sheet, which Create refuses otherwise.
        const int fw = s.w > 0 ? std::min(4, s.w) : 4, fh = s.h > 0 ? std::min(4, s.h) : 4;
        if (v.Create(path.c_str(), fw, fh, 1) == SDL_FALSE) {
            EXPECT_FALSE(s.mustLoad) << SDL_GetError();
            EXPECT_EQ(v.m_Surface, nullptr);
            EXPECT_STRNE(SDL_GetError(), "") << "a refusal says why";
            continue;
        }
        ASSERT_FALSE(s.colours.empty()) << "a broken file was loaded";
        ASSERT_EQ(v.m_PixelWidth, s.w);
        ASSERT_EQ(v.m_PixelHeight, s.h);
        // A palette index past the palette has no colour to check.
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                Uint8 r, g, b;
                SDL_GetRGB(testing_sdl::GetPixel(v.m_Surface, x, y), v.m_Surface->format, &r, &g,
                           &b);
                ASSERT_EQ(uint32_t(r) << 16 | g << 8 | b, s.colours[y * s.w + x]) << x << "," << y;
            }
        // And the sheet works: keyed, shadowed, drawn.
        v.SetColorKey();
        EXPECT_EQ(v.InitShadow(1, 1, 100, 128), SDL_TRUE);
        SDL_Surface* target = testing_sdl::MakeSurface(16, 16, 32);
        v.Draw(target, 0, 0);
        SDL_FreeSurface(target);
        std::remove(path.c_str());
    }
}

TEST(BadFiles, UnreadableAndOddPathsAreRefused) {
    const std::string dir = testing_sdl::ScratchPath("a-directory.bmp");
    mkdir(dir.c_str(), 0700);
    const std::string locked = testing_sdl::ScratchPath("locked.bmp");
    Write(locked, TrueColour("", 8, 8, 24).bytes);
    chmod(locked.c_str(), 0);
    const bool root = geteuid() == 0;  // root reads it anyway
    for (const char* p : {dir.c_str(), locked.c_str(), "", "/nonexistent/x.bmp"}) {
        SCOPED_TRACE(p);
        Vexlet v;
        SDL_ClearError();
        const SDL_bool loaded = v.Create(p, 8, 8, 1);
        if (!(root && std::string(p) == locked)) {
            EXPECT_EQ(loaded, SDL_FALSE);
            EXPECT_STRNE(SDL_GetError(), "") << "a refusal says why";
        }
    }
    // A folder is named as one, not as a file too short to be a picture.
    Vexlet v;
    EXPECT_EQ(v.Create(dir.c_str(), 8, 8, 1), SDL_FALSE);
    EXPECT_EQ(SDL_GetError(), dir + " is a folder, not a BMP file");
}

// The refusal names the file and what is wrong with it: a picture of another kind or a text file
// is not a BMP at all; a BMP cut short in its headers or its pixels is named as one.
TEST(BadFiles, RefusalsNameTheFileAndItsFault) {
    const std::string good = TrueColour("", 8, 8, 24).bytes;
    const struct {
        const char* what;
        std::string bytes;
        const char* says;  // after the file's name; null: only the name is checked
    } cases[] = {
        {"PNG", std::string(kPng, sizeof kPng - 1), " is not a BMP file"},
        {"JPEG",
         std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\1\1\0\0\1\0\1\0\0", 20) + std::string(200, 'j'),
         " is not a BMP file"},
        {"text", "Voiture2: a car, eight headings, three colours\n" + std::string(300, 't'),
         " is not a BMP file"},
        {"empty", "", " is not a BMP file"},
        {"one byte", "B", " is not a BMP file"},
        {"headers cut short", good.substr(0, 40), " is shorter than its headers"},
        {"pixels cut short", good.substr(0, 54 + 50), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = testing_sdl::ScratchPath("Voiture2.bmp");
        Write(path, c.bytes);
        Vexlet v;
        SDL_ClearError();
        EXPECT_EQ(v.Create(path.c_str(), 4, 4, 1), SDL_FALSE);
        const std::string error = SDL_GetError();
        if (c.says) {
            EXPECT_EQ(error, path + c.says);
        } else {
            EXPECT_EQ(error.rfind(path, 0), 0u) << error;
            EXPECT_GT(error.size(), path.size() + 2) << "and says why: " << error;
        }
        std::remove(path.c_str());
    }
}

TEST(BadFiles, NoSheetWithoutAFileName) {
    Vexlet v;
    SDL_ClearError();
    EXPECT_EQ(v.Create(nullptr, 8, 8, 1), SDL_FALSE);
    EXPECT_STRNE(SDL_GetError(), "");
}

}  // namespace
