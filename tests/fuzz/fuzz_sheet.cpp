// libFuzzer target: any bytes as a frame sheet file, through Create, SetColorKey(), InitShadow
// and Draw, on a display of the depth that the first byte picks.
#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Vexlet.h"

namespace {

std::string g_path;
SDL_Surface* g_screens[4];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) abort();
    g_path = "/tmp/vexlet-fuzz-sheet-" + std::to_string(getpid()) + ".bmp";
    const int depths[4] = {8, 16, 24, 32};
    for (int i = 0; i < 4; ++i)
        g_screens[i] = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, depths[i], 0, 0, 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static int mode = -1;
    const int depth = data[0] % 4;
    if (depth != mode) {
        const int depths[4] = {8, 16, 24, 32};
        if (!SDL_SetVideoMode(64, 48, depths[depth], SDL_SWSURFACE)) abort();
        mode = depth;
    }
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    Vexlet v;
    // Sheets beyond 256 K pixels only slow the search down: their loading is what counts.
    if (v.Create(g_path.c_str(), 8, 8, 4) == SDL_TRUE &&
        1LL * v.m_PixelWidth * v.m_PixelHeight <= 1 << 18) {
        v.SetColorKey();
        v.InitShadow(2, 3, 100, 128);
        for (int frame = -1; frame < 6; ++frame) {
            v.m_Frame = frame;
            v.SetPos(frame * 7.5f - 4.0f, 10.0f - frame * 3.0f);
            v.Draw(g_screens[frame & 3], frame, 0);
            v.Draw(SDL_GetVideoSurface(), 0, frame);
        }
    }
    std::remove(g_path.c_str());
    return 0;
}
