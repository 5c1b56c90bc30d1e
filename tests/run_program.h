// An example's main() run from its headless tests: with the arguments a test gives, and the
// pattern its messages are matched against.
#ifndef VEXLET_TESTS_RUN_PROGRAM_H
#define VEXLET_TESTS_RUN_PROGRAM_H

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace testing_program {

// A regular expression that matches text as it is.
inline std::string Literally(const std::string& text) {
    std::string re;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') re += '\\';
        re += c;
    }
    return re;
}

// Runs main with these arguments after the program's name; exits with its status (for
// EXPECT_EXIT, which runs it in a child).
[[noreturn]] inline void RunProgram(const char* name, int (*main)(int, char**),
                                    std::vector<std::string> args) {
    args.insert(args.begin(), name);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::exit(main(static_cast<int>(args.size()), argv.data()));
}

}  // namespace testing_program

#endif
