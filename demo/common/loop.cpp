// The examples' loop.
#include "loop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace demo {

#ifdef __EMSCRIPTEN__

namespace {

struct Loop {
    bool (*pass)(void*);
    void* state;
};

void OnFrame(void* arg) {
    Loop* loop = static_cast<Loop*>(arg);
    if (loop->pass(loop->state)) return;
    emscripten_cancel_main_loop();
    delete loop;
    // The page keeps the last picture; its status line says the program is over.
    EM_ASM({
        var status = document.getElementById('status');
        if (status) status.textContent = 'Stopped.';
    });
}

}  // namespace

void RunPasses(bool (*pass)(void*), void* state, Uint32) {
    // Frame rate 0: the browser's own (requestAnimationFrame); true: never returns to the caller.
    emscripten_set_main_loop_arg(OnFrame, new Loop{pass, state}, 0, true);
}

#else

void RunPasses(bool (*pass)(void*), void* state, Uint32 pauseMs) {
    while (pass(state))
        if (pauseMs) SDL_Delay(pauseMs);
}

#endif

}  // namespace demo
