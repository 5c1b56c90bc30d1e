// Whether the tests run slowly, under valgrind or under emulation (scripts/cross-test says so with
// VEXLET_FEWER_CASES): the heaviest randomized tests then take fewer cases.
#ifndef VEXLET_TEST_FEWER_CASES_H
#define VEXLET_TEST_FEWER_CASES_H

#include <cstdlib>
#include <cstring>

namespace testing_scale {

inline bool FewerCases() {
    const char* fewer = std::getenv("VEXLET_FEWER_CASES");
    const char* preload = std::getenv("LD_PRELOAD");  // valgrind preloads its own libraries
    return (fewer && *fewer) || (preload && std::strstr(preload, "valgrind"));
}

}  // namespace testing_scale

#endif
