// A parent project's source: the public headers, as an installed copy gives them.
#include <Vexlet.h>
#include <VexletGroup.h>

int SpritesIn(const VexletGroup& group) { return group.Size(); }
