// The examples' command lines: options read from a table, and the strict reading of numbers.
#ifndef VEXLET_DEMO_ARGUMENTS_H
#define VEXLET_DEMO_ARGUMENTS_H

namespace demo {

// One option of a command line: "--name value" or "--name=value", at most once. read takes the
// value into to; if it will not do, it says why on stderr after the program's name and returns
// false.
struct Option {
    const char* name;
    bool (*read)(const char* program, const char* value, void* to);
    void* to;
};

enum class Args { kRun, kHelp, kBad };

// --help or -h anywhere: kHelp, whatever else is there. Otherwise each argument must be one of the
// options with its value: the first that is not is named on stderr after the program's name
// ("unknown option --bogus", "--seed needs a value", "--seed is given twice", "unexpected
// argument extra"), or its reader says what is wrong with the value, and the result is kBad.
Args ReadArgs(int argc, char** argv, const Option* options, int count);

// Whether text is decimal digits only (no sign, no spaces) for a value of at most most.
bool ReadDecimal(const char* text, unsigned long long most, unsigned long long* value);

// The seed of a repeatable run, 0 to 4294967295, into the unsigned at seed. If text is not one,
// false, and what is wrong goes to stderr after the program's name.
bool ReadSeed(const char* program, const char* text, void* seed);

}  // namespace demo

#endif
