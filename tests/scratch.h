// Scratch folders of the tests: removed with everything in them when a test is done.
#ifndef VEXLET_TEST_SCRATCH_H
#define VEXLET_TEST_SCRATCH_H

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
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

}  // namespace testing_scratch

#endif
