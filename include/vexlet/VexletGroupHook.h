// The sprite's link to the groups it is in: a base of Vexlet with nothing public, which only the
// group's record of a sprite reads and writes.
#ifndef VEXLET_GROUP_HOOK_H
#define VEXLET_GROUP_HOOK_H

namespace vexlet_group {

struct Membership;
struct State;  // a group's own, which reads what the pixel sweeps skip (Vexlet.h)

class Hook {
public:
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

protected:
    Hook() = default;
    ~Hook() = default;  // only as part of a sprite, whose destructor leaves its groups first

private:
    friend struct Membership;
    Membership* m_groups = nullptr;  // the groups this sprite is in, or null
};

}  // namespace vexlet_group

#endif
