// The examples' strict reading of numbers on their command lines.
#ifndef VEXLET_DEMO_ARGUMENTS_H
#define VEXLET_DEMO_ARGUMENTS_H

namespace demo {

// Whether text is decimal digits only (no sign, no spaces) for a value of at most most.
bool ReadDecimal(const char* text, unsigned long long most, unsigned long long* value);

// The seed of a repeatable run, 0 to 4294967295. If text is not one, false, and what is wrong
// goes to stderr after the program's name.
bool ReadSeed(const char* program, const char* text, unsigned* seed);

}  // namespace demo

#endif
