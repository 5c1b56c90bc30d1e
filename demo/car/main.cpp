// The car demo: drive a car around a 640 x 480 window with the arrow keys. D saves the picture as
// "Vexlet_Example2.bmp"; Escape or closing the window quits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Vexlet.h"
#include "loop.h"
#include "picture.h"

SDL_Surface* screen;
SDL_Event event;
Vexlet* voiture;
int FD = 0;  // Right held
int FG = 0;  // Left held
int FH = 0;  // Up held
int FB = 0;  // Down held
Uint32 LastTime = 0;
Uint32 CurTime = 0;
double DeltaTime = 0;
int done = 0;

// Nothing that follows can work without SDL, a window or the car's sheet.
void ComplainAndExit() {
    fprintf(stderr, "Problem: %s\n", SDL_GetError());
    exit(1);
}

double Delta_Time() {
    CurTime = SDL_GetTicks();
    // Unsigned subtraction keeps the true difference across the 49-day wrap of the tick count.
    DeltaTime = static_cast<Uint32>(CurTime - LastTime) / 1000.0;
    LastTime = CurTime;
    return DeltaTime;
}

void InitSDL() {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) ComplainAndExit();
    atexit(SDL_Quit);
    screen = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);  // the class paints into it itself
    if (!screen) ComplainAndExit();
    SDL_ShowCursor(SDL_DISABLE);
}

void InitGame() {
    voiture = new Vexlet("Voiture2.bmp", 32, 32, 24);
    if (!voiture->m_Surface) {
        // Classic SDL's message names the file; the compatibility SDL 1.2's may not.
        if (!strstr(SDL_GetError(), "Voiture2.bmp")) {
            char reason[256];
            snprintf(reason, sizeof reason, "%s", SDL_GetError());
            SDL_SetError("Voiture2.bmp: %s", reason);
        }
        ComplainAndExit();
    }
    voiture->SetPos(320.0f, 240.0f);
    voiture->SetVel(200.0f, 200.0f);
    voiture->SetColorKey();  // before the shadow, which takes its transparent pixels from the key
    voiture->m_Delay = 50;
    voiture->m_NbFrame = 3;
    voiture->InitShadow(4, 4, 200, 125);
}

void UpdatePlayer() {
    Vexlet& car = *voiture;
    int base = 0;
    // The last test that applies picks the heading; Right is tested before Left inside Down and
    // Up. Each limit is an int converted to float, for the comparison and the assignment alike.
    if (FD == 1) {
        base = 6;
        car.m_PosX = static_cast<float>(car.m_PosX + car.m_VelX * DeltaTime);
        const float limit = static_cast<float>(608 - car.m_ShadowOffsetX);
        if (car.m_PosX > limit) car.m_PosX = limit;
    }
    if (FG == 1) {
        base = 18;
        car.m_PosX = static_cast<float>(car.m_PosX - car.m_VelX * DeltaTime);
        if (car.m_PosX < 0.0f) car.m_PosX = 0.0f;
    }
    if (FB == 1) {
        base = FD == 1 ? 9 : FG == 1 ? 15 : 12;
        car.m_PosY = static_cast<float>(car.m_PosY + car.m_VelY * DeltaTime);
        const float limit = static_cast<float>(448 - car.m_ShadowOffsetY);
        if (car.m_PosY > limit) car.m_PosY = limit;
    }
    if (FH == 1) {
        base = FD == 1 ? 3 : FG == 1 ? 21 : 0;
        car.m_PosY = static_cast<float>(car.m_PosY - car.m_VelY * DeltaTime);
        if (car.m_PosY < 0.0f) car.m_PosY = 0.0f;
    }
    if (FH + FB + FD + FG != 0) {
        // A fresh tick reading, so the animation follows the clock rather than the pass.
        const Uint32 phase =
            SDL_GetTicks() / static_cast<Uint32>(car.m_Delay) % static_cast<Uint32>(car.m_NbFrame);
        car.m_Frame = base + static_cast<int>(phase);
    }
    car.Draw(screen, 0, 0);
}

void EventsHandle() {
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN) {
            switch (event.key.keysym.sym) {
            case SDLK_ESCAPE: done = 1; break;
            case SDLK_RIGHT: FD = 1; break;
            case SDLK_LEFT: FG = 1; break;
            case SDLK_UP: FH = 1; break;
            case SDLK_DOWN: FB = 1; break;
            case SDLK_d: demo::SavePicture(screen, "Vexlet_Example2.bmp"); break;
            default: break;
            }
        } else if (event.type == SDL_KEYUP) {
            switch (event.key.keysym.sym) {
            case SDLK_RIGHT: FD = 0; break;
            case SDLK_LEFT: FG = 0; break;
            case SDLK_UP: FH = 0; break;
            case SDLK_DOWN: FB = 0; break;
            default: break;
            }
        } else if (event.type == SDL_QUIT) {
            done = 1;
        }
    }
}

// Covers the car's frame and its shadow, so one fill erases both.
SDL_Rect dstrect;

// One pass of the loop; false once the player has quit.
bool Pass(void*) {
    Delta_Time();
    EventsHandle();
    // The car has not moved yet this pass: this erases what the previous pass drew. Black by
    // SDL_MapRGB: a browser's canvas takes the value 0 for transparent.
    dstrect.x = static_cast<Sint16>(voiture->m_PosX);
    dstrect.y = static_cast<Sint16>(voiture->m_PosY);
    SDL_FillRect(screen, &dstrect, SDL_MapRGB(screen->format, 0, 0, 0));
    UpdatePlayer();
    SDL_Flip(screen);
    return done == 0;
}

int main(int, char**) {
    InitSDL();
    InitGame();
    dstrect.w = static_cast<Uint16>(voiture->m_BlockWidth + voiture->m_ShadowOffsetX);
    dstrect.h = static_cast<Uint16>(voiture->m_BlockHeight + voiture->m_ShadowOffsetY);
    demo::RunPasses(Pass, nullptr, 0);  // flat out: no pause between passes
    SDL_FreeSurface(screen);
    return 0;
}
