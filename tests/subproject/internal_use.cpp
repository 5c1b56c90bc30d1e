// A parent project's source that reaches for an internal header: it must not compile.
#include "group/broadphase.h"

int Nothing() { return 0; }
