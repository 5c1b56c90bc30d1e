// Renders a car's frame sheet: a car seen from above, red unless given another body colour, 24
// frames of 32 x 32 pixels (or of another size, the same car scaled), six to a row. Frame 3h + a
// shows heading h (0 up, then clockwise in steps of 45 degrees) in animation phase a: the wheels'
// treads roll, an exhaust puff grows behind the car and a roof light blinks. Edges are hard: every
// pixel is either the key colour or one of the car's own colours, none of which turns into the key
// at 16 bits per pixel. Usage: make_car_sheet OUTPUT.bmp [RRGGBB [FRAME]], FRAME the frames' width
// and height, 8 to 64.
#include <cmath>
#include <cstdio>
#include <vector>

#include "bmp_writer.h"

namespace {

constexpr Rgb kKey{255, 0, 255};
constexpr Rgb kRed{200, 30, 40};
constexpr Rgb kWindscreen{130, 200, 240};
constexpr Rgb kRearWindow{70, 120, 170};
constexpr Rgb kHeadlight{255, 235, 110};
constexpr Rgb kTaillight{110, 0, 0};
constexpr Rgb kTyre{30, 30, 30};
constexpr Rgb kTread{120, 120, 120};
constexpr Rgb kPuff{205, 205, 205};
constexpr Rgb kBeacon{60, 100, 255};

constexpr int kFrame = 32;  // the size the car's measures below are drawn for
constexpr int kColumns = 6;
constexpr int kRows = 4;

// The car's paint: its body, and the roof a shade darker.
struct Paint {
    Rgb body, roof;
};

Paint PaintOf(Rgb body) {
    auto darker = [](uint8_t c) { return static_cast<uint8_t>(c * 3 / 4); };
    return {body, {darker(body.r), darker(body.g), darker(body.b)}};
}

// RRGGBB in hexadecimal, nothing else.
bool ParseColour(const char* text, Rgb* out) {
    unsigned v = 0;
    int n = 0;
    for (; text[n] && n < 7; ++n) {
        const char c = text[n];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        v = v << 4 | static_cast<unsigned>(digit);
    }
    if (n != 6) return false;
    *out = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
}

// The colour at (u, v) in the car's own frame: u to its right, v forward, 0 at its centre.
Rgb CarPixel(double u, double v, int phase, const Paint& paint) {
    const double au = std::fabs(u);
    // Body: 13 wide, 23 long, corners cut.
    const bool body = au <= 6.5 && std::fabs(v) <= 11.5 && !(au > 4.5 && std::fabs(v) > 9.5);
    if (body) {
        if (v >= 10.0 && au >= 2.5 && au <= 5.0) return kHeadlight;
        if (v <= -10.5 && au >= 2.5 && au <= 5.0) return kTaillight;
        if (v >= 2.0 && v <= 5.5 && au <= 5.0) return kWindscreen;
        if (v >= -7.5 && v <= -5.0 && au <= 5.0) return kRearWindow;
        if (v > -5.0 && v < 2.0 && au <= 5.0) {
            const bool beaconOn = phase == 1;
            if (beaconOn && au <= 1.5 && v >= -2.5 && v <= 0.5) return kBeacon;
            return paint.roof;
        }
        return paint.body;
    }
    // Wheels stand out of the body's sides; their treads move back as the wheel turns.
    const bool wheelSide = au > 6.5 && au <= 8.5;
    const bool front = v >= 4.5 && v <= 9.5, rear = v >= -9.5 && v <= -4.5;
    if (wheelSide && (front || rear)) {
        const int band = static_cast<int>(std::floor(v + 20.0)) + phase;
        return band % 3 == 0 ? kTread : kTyre;
    }
    // The exhaust puff, behind the car on its left, grows with the phase.
    const double pu = u + 3.0, pv = v + 12.5 + 0.5 * phase, radius = 1.0 + 0.6 * phase;
    if (pu * pu + pv * pv <= radius * radius) return kPuff;
    return kKey;
}

}  // namespace

int main(int argc, char** argv) {
    Rgb body = kRed;
    int frame = kFrame;
    const bool colourOk = argc < 3 || (ParseColour(argv[2], &body) &&
                                       !(body.r == 255 && body.g == 0 && body.b == 255));
    const bool frameOk =
        argc < 4 || (std::sscanf(argv[3], "%d", &frame) == 1 && frame >= 8 && frame <= 64);
    if (argc < 2 || argc > 4 || !colourOk || !frameOk) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT.bmp [RRGGBB, the body's colour, not the key's [FRAME, 8 to "
                     "64 pixels]]\n",
                     argv[0]);
        return 2;
    }
    const Paint paint = PaintOf(body);
    const int width = kColumns * frame, height = kRows * frame;
    // A smaller frame samples the same car more coarsely: its measures stay those of 32 pixels.
    const double scale = static_cast<double>(kFrame) / frame;
    std::vector<Rgb> image(static_cast<size_t>(width) * height, kKey);
    const double pi = std::acos(-1.0);
    for (int n = 0; n < kColumns * kRows; ++n) {
        const int heading = n / 3, phase = n % 3;
        const double angle = heading * pi / 4.0;  // clockwise on screen from straight up
        const double fx = std::sin(angle), fy = -std::cos(angle);  // forward, y down
        const double rx = std::cos(angle), ry = std::sin(angle);   // the car's right
        const int x0 = (n % kColumns) * frame, y0 = (n / kColumns) * frame;
        for (int y = 0; y < frame; ++y)
            for (int x = 0; x < frame; ++x) {
                const double px = (x + 0.5 - frame / 2.0) * scale,
                             py = (y + 0.5 - frame / 2.0) * scale;
                const Rgb c = CarPixel(px * rx + py * ry, px * fx + py * fy, phase, paint);
                image[static_cast<size_t>(y0 + y) * width + x0 + x] = c;
            }
    }

    return WriteBmp(argv[1], width, height, image) ? 0 : 1;
}
