/*
 * Implements the copying and flag changes shared by all streams. Every flag setter marks the
 * stream changed, even when the bit already had that value, so consumers polling stateChanged will
 * rebuild.
 */
#include "Render/Foundation/Properties/BaseStream.h"

#include <utility>

namespace Tolvane::Core {

BaseStream::BaseStream(std::string matchName, std::string name, int32_t streamType)
    : mName(std::move(name)), mMatchName(std::move(matchName)), mStreamType(streamType) {}

// The parent is left null, because a copy belongs to no group until it is added to one.
BaseStream::BaseStream(const BaseStream& other)
    : ChangeMarker(other),
      mName(other.mName),
      mMatchName(other.mMatchName),
      mFlags(other.mFlags),
      mStreamType(other.mStreamType) {}

BaseStream& BaseStream::operator=(const BaseStream& other) {
    if (this == &other) return *this;
    // The target keeps its own parent and change bits; it is marked changed below.
    mName = other.mName;
    mMatchName = other.mMatchName;
    mFlags = other.mFlags;
    mStreamType = other.mStreamType;
    // The base assignment is not called, so this mark alone reports the new contents.
    markChanged();
    return *this;
}

void BaseStream::addFlag(uint32_t flag) {
    mFlags |= flag;
    markChanged();
}

void BaseStream::removeFlag(uint32_t flag) {
    mFlags &= ~flag;
    markChanged();
}

void BaseStream::setEnable(bool enable) {
    if (enable) {
        mFlags |= kFlagEnabled;
    } else {
        mFlags &= ~kFlagEnabled;
    }
    markChanged();
}

}  // namespace Tolvane::Core
