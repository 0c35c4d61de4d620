// Change tracking shared by streams, groups, keyframes, collectors and other rebuildable state.
//
// A change is recorded only on the object that changed; nothing propagates upward. A consumer
// asks the top of what it depends on (stateChanged), which asks downward, and after rebuilding it
// acknowledges the whole subtree downward (handleChanged). Every object starts changed (bit 1); a
// copy is always changed.
#pragma once

namespace Tolvane::Core {

class ChangeMarker {
public:
    // Bit value every engine user sets; the other bits are free for subclasses.
    static constexpr int kChangedBit = 1;

    ChangeMarker() = default;
    ChangeMarker(const ChangeMarker& other) : mChanged(other.mChanged | kChangedBit) {}
    ChangeMarker& operator=(const ChangeMarker& other) {
        mChanged = other.mChanged | kChangedBit;
        return *this;
    }
    virtual ~ChangeMarker() = default;

    // Whether any change bit is set; groups and streams also ask what they hold.
    virtual bool stateChanged() const { return mChanged != 0; }
    // Clears the bits; groups and streams also acknowledge what they hold.
    virtual void handleChanged() { mChanged = 0; }

    void markChanged() { mChanged |= kChangedBit; }
    void markChanged(int bits) { mChanged |= bits; }
    void removeChanged(int bits) { mChanged &= ~bits; }
    void removeChanged() { mChanged = 0; }
    // Whether any of the given bits is set on this object alone.
    bool stateChanged(int bits) const { return (mChanged & bits) != 0; }

protected:
    int mChanged = kChangedBit;
};

}  // namespace Tolvane::Core
