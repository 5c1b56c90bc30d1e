// The examples' command lines.
#include "arguments.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace demo {

namespace {

// Checks a command line against a table of options and stores each value through that option's
// reader. A first pass looks only for help; the second matches each argument with Find, takes the
// value after "=" or from the next argument, and passes it to read. ReadSeed is such a reader,
// built on ReadDecimal. The first failure ends the parse, but values stored before it stay.
bool IsHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }

// The option whose name the argument starts with, followed by nothing or by "=".
const Option* Find(const char* arg, const Option* options, int count, const char** inline_value) {
    for (int i = 0; i < count; ++i) {
        // A matching prefix is not enough: with "--seed" in the table, "--seeds" has an 's' at
        // arg[n], so the search moves on to the next option.
        const size_t n = std::strlen(options[i].name);
        if (std::strncmp(arg, options[i].name, n) != 0) continue;
        if (arg[n] == '\0') {
            *inline_value = nullptr;
            return &options[i];
        }
        if (arg[n] == '=') {
            *inline_value = arg + n + 1;
            return &options[i];
        }
    }
    return nullptr;
}

}  // namespace

Args ReadArgs(int argc, char** argv, const Option* options, int count) {
    for (int i = 1; i < argc; ++i)
        if (IsHelp(argv[i])) return Args::kHelp;
    const char* program = argv[0];
    std::vector<bool> given(static_cast<size_t>(count), false);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = nullptr;
        const Option* o = Find(arg, options, count, &value);
        if (!o) {
            if (arg[0] == '-')
                std::fprintf(stderr, "%s: unknown option %s\n", program, arg);
            else
                std::fprintf(stderr, "%s: unexpected argument %s\n", program, arg);
            return Args::kBad;
        }
        // The value follows unless it came after "="; an option in its place is none.
        if (!value && i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) value = argv[++i];
        // Null means no value at all; "--seed=" gives an empty string, which passes here and is
        // refused by ReadDecimal.
        if (!value) {
            std::fprintf(stderr, "%s: %s needs a value\n", program, o->name);
            return Args::kBad;
        }
        // o points into options, so the difference is its index in given.
        const size_t k = static_cast<size_t>(o - options);
        if (given[k]) {
            std::fprintf(stderr, "%s: %s is given twice\n", program, o->name);
            return Args::kBad;
        }
        given[k] = true;
        if (!o->read(program, value, o->to)) return Args::kBad;
    }
    return Args::kRun;
}

bool ReadDecimal(const char* text, unsigned long long most, unsigned long long* value) {
    unsigned long long n = 0;
    if (!*text) return false;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + static_cast<unsigned>(*c - '0');
        // Testing after each digit stops long input before n can wrap, as long as most is well
        // below the type's limit: for 4294967295, "4294967296" fails at its tenth digit.
        if (n > most) return false;
    }
    *value = n;
    return true;
}

bool ReadSeed(const char* program, const char* text, void* seed) {
    unsigned long long n;
    if (ReadDecimal(text, 0xffffffffULL, &n)) {
        *static_cast<unsigned*>(seed) = static_cast<unsigned>(n);
        return true;
    }
    std::fprintf(stderr, "%s: the seed must be decimal digits from 0 to 4294967295, not \"%s\"\n",
                 program, text);
    return false;
}

}  // namespace demo
