// VEXLET_API marks what the library exports. It is built with hidden visibility, so that a shared
// build gives programs the public classes alone and keeps its internals out of its ABI; a static
// build and the programs that include this header read the same mark and lose nothing.
#ifndef VEXLET_EXPORT_H
#define VEXLET_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define VEXLET_API __attribute__((visibility("default")))
#else
#define VEXLET_API
#endif

#endif
