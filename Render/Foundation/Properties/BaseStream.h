// Base of everything animatable in a template: a single parameter (KeyframeStream) or a group of
// parameters (NamedGroupStream, IndexedGroupStream). Streams are held by shared pointers; the
// parent link is a plain back pointer to the group the stream was last added to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Foundation/Properties/ChangeMarker.h"

namespace Tolvane::Core {

class GroupStream;

class BaseStream : public ChangeMarker {
public:
    enum StreamType : int32_t { kKeyframeStream = 0, kNamedGroup = 1, kIndexedGroup = 2 };
    // Flag bit 0: the stream is enabled. No other bit is used by the engine.
    static constexpr uint32_t kFlagEnabled = 1u;

    BaseStream(std::string matchName, std::string name, int32_t streamType);
    BaseStream(const BaseStream& other);
    BaseStream& operator=(const BaseStream& other);
    ~BaseStream() override = default;

    // A new stream of the same kind; what it copies of the members depends on the kind.
    virtual std::shared_ptr<BaseStream> copy() = 0;

    const std::string& name() const { return mName; }
    void setName(const std::string& name) { mName = name; }
    const std::string& matchName() const { return mMatchName; }
    // Owners may rename a stream after creation; a named group keeps it under its old key.
    void setMatchName(const std::string& matchName) { mMatchName = matchName; }
    uint32_t flags() const { return mFlags; }
    int32_t streamType() const { return mStreamType; }

    GroupStream* parent() const { return mParent; }
    void setParent(GroupStream* parent) { mParent = parent; }

    void addFlag(uint32_t flag);
    void removeFlag(uint32_t flag);
    void setEnable(bool enable);
    bool enabled() const { return (mFlags & kFlagEnabled) != 0; }

protected:
    std::string mName;
    std::string mMatchName;
    uint32_t mFlags = kFlagEnabled;
    int32_t mStreamType;
    GroupStream* mParent = nullptr;
};

}  // namespace Tolvane::Core
