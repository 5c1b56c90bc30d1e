// The examples' D key.
#include "picture.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <string>
#endif

namespace demo {

#ifdef __EMSCRIPTEN__

int SavePicture(SDL_Surface*, const char* file) {
    std::string name = file;
    const std::string::size_type dot = name.rfind('.');
    name = name.substr(0, dot) + ".png";
    // The canvas holds the picture, over black as a desktop screen starts (a canvas starts
    // transparent); toBlob encodes it without blocking the page.
    const int offered = EM_ASM_INT(
        {
            var name = UTF8ToString($0);
            // Said on the page's status line too, as the car demo says nothing of its own.
            var cannot = function() {
                var status = document.getElementById('status');
                if (status)
                    status.textContent =
                        'Problem: this browser cannot offer ' + name + ' as a download.';
                return 0;
            };
            var canvas = Module['canvas'];
            if (!canvas || typeof document == 'undefined') return 0;
            var copy = document.createElement('canvas');
            copy.width = canvas.width;
            copy.height = canvas.height;
            var ctx = copy.getContext('2d');
            if (!ctx || !copy.toBlob) return cannot();
            ctx.fillStyle = '#000';
            ctx.fillRect(0, 0, copy.width, copy.height);
            ctx.drawImage(canvas, 0, 0);
            copy.toBlob(
                function(blob) {
                    if (!blob) return cannot();
                    var link = document.createElement('a');
                    link.href = URL.createObjectURL(blob);
                    link.download = name;
                    document.body.appendChild(link);
                    link.click();
                    link.remove();
                    setTimeout(
                        function() { URL.revokeObjectURL(link.href); }, 10000);
                },
                'image/png');
            return 1;
        },
        name.c_str());
    if (offered) return 0;
    SDL_SetError("this browser cannot offer the picture as a download");
    return -1;
}

#else

int SavePicture(SDL_Surface* screen, const char* file) { return SDL_SaveBMP(screen, file); }

#endif

}  // namespace demo
