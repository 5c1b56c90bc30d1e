// What the window tests share: a private X server (Xvfb) for the whole run, programs started in
// it and driven by xdotool, and the car's frames as a 16-bit screen shows them.
#ifndef VEXLET_TESTS_X_SESSION_H
#define VEXLET_TESTS_X_SESSION_H

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "scratch.h"
#include "surfaces.h"

namespace testing_x {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kShotBytes = 54 + 640 * 3 * 480;  // the 24-bit BMP that SDL writes of the screen

inline void Sleep(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

inline double SecondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Starts a program in a folder; its standard error goes to errFd when that is given.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& cwd = "",
                   int errFd = -1, int keepFd = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        if (errFd >= 0) dup2(errFd, 2);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd) close(fd);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits up to timeoutMs for the process to end; its wait status, or -1 if it is still running.
inline int WaitFor(pid_t pid, int timeoutMs) {
    const auto start = Clock::now();
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        if (SecondsSince(start) * 1000 > timeoutMs) return -1;
        Sleep(2);
    }
}

// Runs a command and returns its standard output.
inline std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

inline void Xdo(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << "xdotool " << args;
}

struct Rgb {
    int r, g, b;
};

inline bool Near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// A sheet's frames as the 16-bit screen shows them, keyed by the top-left pixel.
class Frames {
public:
    struct Frame {
        int size = 0;
        std::vector<char> opaque;  // row by row
        std::vector<Rgb> colours;
        int minX = 0, minY = 0;  // the first opaque column and row
        bool Opaque(int x, int y) const {
            return x >= 0 && y >= 0 && x < size && y < size && opaque[y * size + x];
        }
        Rgb Colour(int x, int y) const { return colours[y * size + x]; }
    };

    bool Load(const std::string& path, int size = 32, int count = 24) {
        SDL_Surface* bmp = SDL_LoadBMP(path.c_str());
        if (!bmp) return false;
        SDL_Surface* s16 = testing_sdl::MakeSurface(bmp->w, bmp->h, 16);
        SDL_BlitSurface(bmp, nullptr, s16, nullptr);
        const Uint32 key = testing_sdl::GetPixel(s16, 0, 0);
        const int columns = bmp->w / size;
        frames_.assign(count, Frame());
        for (int f = 0; f < count; ++f) {
            Frame& fr = frames_[f];
            fr.size = size;
            fr.minX = fr.minY = size;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const Uint32 v =
                        testing_sdl::GetPixel(s16, f % columns * size + x, f / columns * size + y);
                    Uint8 r, g, b;
                    SDL_GetRGB(v, s16->format, &r, &g, &b);
                    fr.opaque.push_back(v != key);
                    fr.colours.push_back({r, g, b});
                    if (v != key) {
                        fr.minX = std::min(fr.minX, x);
                        fr.minY = std::min(fr.minY, y);
                    }
                }
        }
        SDL_FreeSurface(s16);
        SDL_FreeSurface(bmp);
        return true;
    }

    const Frame& operator[](int f) const { return frames_[f]; }
    int Count() const { return static_cast<int>(frames_.size()); }

private:
    std::vector<Frame> frames_;
};

inline std::string g_display;
inline pid_t g_xvfb = -1;

class XServer : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        g_xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten",
                        "tcp", "-screen", "0", "800x600x24"},
                       "", -1, fds[1]);
        close(fds[1]);
        // Xvfb writes the number and its newline apart, and dies if the pipe is gone between them:
        // read through the newline before closing.
        std::string number;
        const auto start = Clock::now();
        while (number.find('\n') == std::string::npos) {
            ASSERT_LT(SecondsSince(start), 20.0) << "Xvfb did not start";
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) != 1) continue;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            ASSERT_GT(n, 0) << "Xvfb ended before it gave its display";
            number.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        g_display = ":" + std::to_string(std::atoi(number.c_str()));
        setenv("DISPLAY", g_display.c_str(), 1);
    }
    void TearDown() override {
        if (g_xvfb > 0) {
            kill(g_xvfb, SIGTERM);
            WaitFor(g_xvfb, 5000);
        }
    }
};

// A test of one program in the X server: a scratch folder it runs in, and the picture it saves
// when D is pressed.
class ProgramInX : public ::testing::Test {
protected:
    // Makes the folder from a mkdtemp template; the program saves its picture there as shotName.
    void MakeFolder(std::string tmpl, const std::string& shotName) {
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        dir_ = tmpl;
        shot_ = dir_ + "/" + shotName;
    }

    void TearDown() override {
        if (program_ > 0 && Finish(0) == -1) {
            kill(program_, SIGKILL);
            Finish(5000);
        }
        testing_scratch::RemoveTree(dir_);
    }

    // Starts the program in the folder and gives its window the focus.
    void Start(const std::vector<std::string>& args) {
        program_ = Spawn(args, dir_);
        const std::string pid = std::to_string(program_);
        for (int i = 0; i < 3 && window_.empty(); ++i)
            window_ = Output("timeout 10 xdotool search --sync --pid " + pid + " | head -n 1");
        ASSERT_FALSE(window_.empty()) << "no window from the program";
        window_.erase(window_.find_last_not_of("\n") + 1);
        Xdo("windowfocus --sync " + window_);
    }

    // Waits for the program to end: its wait status, or -1 while it still runs.
    int Finish(int timeoutMs) {
        const int status = WaitFor(program_, timeoutMs);
        if (status != -1) program_ = -1;
        return status;
    }

    // Copies the last picture to $VEXLET_KEEP_SHOT when it is set, for scripts/refresh-docs.
    void KeepShot() const {
        if (const char* keep = std::getenv("VEXLET_KEEP_SHOT"))
            testing_scratch::CopyFile(shot_, keep);
    }

    // Presses Escape: the program must end within the time, with status 0.
    void QuitsOnEscape(int timeoutMs) {
        Xdo("key Escape");
        const int status = Finish(timeoutMs);
        ASSERT_NE(status, -1) << "still running " << timeoutMs << " ms after Escape";
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    // Presses D and waits for the picture (of bytes, a 640 x 480 window's unless given) to be
    // written; null, and a failure, without one.
    SDL_Surface* ShotSurface(int bytes = kShotBytes) {
        std::remove(shot_.c_str());
        Xdo("key d");
        const auto start = Clock::now();
        for (;;) {
            struct stat st;
            if (stat(shot_.c_str(), &st) == 0 && st.st_size == bytes)
                if (SDL_Surface* s = SDL_LoadBMP(shot_.c_str())) return s;
            if (SecondsSince(start) > 5) {
                ADD_FAILURE() << "no picture after D";
                return nullptr;
            }
            Sleep(2);
        }
    }

    pid_t program_ = -1;
    std::string dir_, shot_, window_;
};

// A window test's main(). SDL starts on the dummy driver, where the test itself only loads and
// converts the pictures it compares with (loadPictures: false when one cannot be loaded, and the
// run fails); the programs then open their windows in the X server. Under AddressSanitizer,
// libX11 keeps a few start-up strings to the end, and the programs' own leaks are checked by their
// headless tests: a leak report must not change a program's exit status, nor may its freed memory
// be held back, which would make its memory use look like a leak.
inline int RunInX(int argc, char** argv, bool (*loadPictures)()) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !loadPictures()) return 1;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           (std::string(asan ? asan : "") + ":detect_leaks=0:quarantine_size_mb=0").c_str(), 1);
    ::testing::AddGlobalTestEnvironment(new XServer);
    const int rc = RUN_ALL_TESTS();
    SDL_Quit();
    return rc;
}

}  // namespace testing_x

#endif
