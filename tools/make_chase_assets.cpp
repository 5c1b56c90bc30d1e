// Draws the chase example's pictures into a folder: "Ground.bmp", grass with a road loop around
// the window, and "Obstacles.bmp", a sheet of three 24 x 24 obstacles (a cone, a barrel, a rock)
// keyed by magenta with hard edges, like the car's. Usage: make_chase_assets FOLDER
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../demo/chase/layout.h"
#include "bmp_writer.h"

namespace {

constexpr Rgb kKey{255, 0, 255};

// A fixed hash of a position: the ground's grain, the same on every build.
int Grain(int x, int y, int spread) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % static_cast<uint32_t>(2 * spread + 1)) - spread;
}

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

Rgb Shade(Rgb c, int d) { return {Clamp(c.r + d), Clamp(c.g + d), Clamp(c.b + d)}; }

// Grass, the road (asphalt, a white edge line each side and a dashed centre line).
Rgb GroundPixel(int x, int y) {
    const double d = chase::FromCentreLine(x + 0.5, y + 0.5);
    const double across = std::fabs(d);
    if (across > chase::kRoadHalfWidth) return Shade({62, 128, 58}, Grain(x, y, 8));
    if (across > chase::kRoadHalfWidth - 3 && across <= chase::kRoadHalfWidth - 1)
        return {228, 228, 220};
    // Dashes along the loop: on for 12 pixels of its length, off for 12.
    const double along = std::atan2(y - chase::kHeight / 2.0, x - chase::kWidth / 2.0);
    const int dash = static_cast<int>(std::floor((along + 4.0) * 200.0 / 12.0));
    if (across <= 1.0 && dash % 2 == 0) return {228, 228, 220};
    return Shade({88, 88, 94}, Grain(x, y, 4));
}

// The colour of obstacle n at (u, v), measured from the frame's centre.
Rgb ObstaclePixel(int n, double u, double v) {
    const double r = std::sqrt(u * u + v * v);
    switch (n) {
    case 0: {  // a traffic cone from above: orange rings around a white tip
        if (r <= 2.5) return {250, 250, 250};
        if (r <= 7.0) return {255, 130, 20};
        if (r <= 8.5) return {250, 250, 250};
        if (std::fabs(u) <= 10.5 && std::fabs(v) <= 10.5)
            return r <= 11.0 ? Rgb{235, 110, 10} : Rgb{40, 40, 40};
        return kKey;
    }
    case 1: {  // an oil barrel: a teal lid, a colour no car has, with a rim and a bung
        if (r > 10.5) return kKey;
        if (r > 9.0) return {15, 80, 80};
        if ((u - 4) * (u - 4) + (v + 3) * (v + 3) <= 2.5) return {200, 200, 200};
        return std::fabs(r - 5.5) < 0.7 ? Rgb{20, 115, 115} : Rgb{30, 150, 145};
    }
    default: {  // a rock: a lumpy outline, lit from the top left
        const double a = std::atan2(v, u);
        const double edge = 9.0 + 1.5 * std::sin(3 * a) + 1.0 * std::cos(5 * a + 1);
        if (r > edge) return kKey;
        const int light = static_cast<int>(-(u + v) * 2.5);
        return Shade({120, 104, 86}, light);
    }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    std::vector<Rgb> ground(static_cast<size_t>(chase::kWidth) * chase::kHeight);
    for (int y = 0; y < chase::kHeight; ++y)
        for (int x = 0; x < chase::kWidth; ++x)
            ground[static_cast<size_t>(y) * chase::kWidth + x] = GroundPixel(x, y);

    constexpr int size = chase::kObstacleSize, frames = chase::kObstacleFrames;
    std::vector<Rgb> sheet(static_cast<size_t>(size) * frames * size, kKey);
    for (int n = 0; n < frames; ++n)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double u = x + 0.5 - size / 2.0, v = y + 0.5 - size / 2.0;
                sheet[static_cast<size_t>(y) * size * frames + n * size + x] =
                    ObstaclePixel(n, u, v);
            }

    const bool ok =
        WriteBmp((folder + "/Ground.bmp").c_str(), chase::kWidth, chase::kHeight, ground) &&
        WriteBmp((folder + "/Obstacles.bmp").c_str(), size * frames, size, sheet);
    return ok ? 0 : 1;
}
