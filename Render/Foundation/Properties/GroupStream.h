// A stream that holds other streams. The two kinds differ in how members are kept: by match name
// (NamedGroupStream) or in order (IndexedGroupStream).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/BaseStream.h"

namespace Tolvane::Core {

class GroupStream : public BaseStream {
public:
    GroupStream(std::string matchName, std::string name, int32_t streamType)
        : BaseStream(std::move(matchName), std::move(name), streamType) {}
    GroupStream(const GroupStream& other) = default;
    ~GroupStream() override = default;

    virtual void addStream(std::shared_ptr<BaseStream> stream) = 0;
    virtual void removeStream(std::shared_ptr<BaseStream> stream) = 0;
    virtual std::vector<std::shared_ptr<BaseStream>> streams() const = 0;
    virtual int streamSize() const = 0;
    virtual void clear() = 0;

protected:
    // Clears the back link of a member that still points at this group (a stream may have moved
    // on to another group since).
    void releaseMember(const std::shared_ptr<BaseStream>& member) {
        if (member && member->parent() == this) member->setParent(nullptr);
    }
};

}  // namespace Tolvane::Core
