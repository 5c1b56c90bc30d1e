// The examples' strict reading of numbers on their command lines.
#include "arguments.h"

#include <cstdio>

namespace demo {

bool ReadDecimal(const char* text, unsigned long long most, unsigned long long* value) {
    unsigned long long n = 0;
    // Without this, empty text would skip the loop and count as 0.
    if (!*text) return false;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + static_cast<unsigned>(*c - '0');
        // Checked after each digit, so n is within the limit before it is multiplied again: with
        // 4294967295 the product stays far inside 64 bits, however long the text.
        if (n > most) return false;
    }
    *value = n;
    return true;
}

bool ReadSeed(const char* program, const char* text, unsigned* seed) {
    unsigned long long n;
    if (ReadDecimal(text, 0xffffffffULL, &n)) {
        *seed = static_cast<unsigned>(n);
        return true;
    }
    // Here *seed still holds what the caller put there.
    std::fprintf(stderr, "%s: the seed must be decimal digits from 0 to 4294967295, not \"%s\"\n",
                 program, text);
    return false;
}

}  // namespace demo
