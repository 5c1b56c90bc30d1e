// Scratch folders of the tests: removed with everything in them when a test is done.
#ifndef VEXLET_TEST_SCRATCH_H
#define VEXLET_TEST_SCRATCH_H

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_scratch {

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    chmod(path, 0700);  // a test may have taken away the right to read a file
    return std::remove(path);
}

// Removes the folder and all it holds; nothing for an empty path.
inline void RemoveTree(const std::string& dir) {
    if (!dir.empty()) nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void CopyFile(const std::string& from, const std::string& to) {
    WriteFile(to, ReadFile(from));
}

// The folder a test works in, to be removed even when a death test's child exits inside it.
inline std::string& FolderToRemoveAtExit() {
    static std::string dir;
    return dir;
}

// Makes a scratch folder from a mkdtemp template and makes it the working folder. Returns it, or
// an empty string on failure; home receives the folder that was the working one.
inline std::string EnterScratch(std::string tmpl, std::string* home) {
    // The name is made before the handler is registered, so that it outlives the handler's run.
    FolderToRemoveAtExit();
    static const int registered = std::atexit([] { RemoveTree(FolderToRemoveAtExit()); });
    (void)registered;
    char here[4096];
    if (!getcwd(here, sizeof here) || !mkdtemp(&tmpl[0])) return "";
    *home = here;
    FolderToRemoveAtExit() = tmpl;
    if (chdir(tmpl.c_str()) != 0) return "";
    return tmpl;
}

// Goes back home and removes the scratch folder. False when home cannot be entered again.
inline bool LeaveScratch(const std::string& dir, const std::string& home) {
    const bool back = chdir(home.c_str()) == 0;
    RemoveTree(dir);
    FolderToRemoveAtExit().clear();
    return back;
}

}  // namespace testing_scratch

#endif
