// A group of streams kept in order (mask lists, shape contents, text animators).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/GroupStream.h"

namespace Tolvane::Core {

class IndexedGroupStream : public GroupStream {
public:
    IndexedGroupStream(std::string matchName, std::string name);
    // Same names, flags and type; no members and no parent.
    IndexedGroupStream(const IndexedGroupStream& other);
    ~IndexedGroupStream() override;

    using ChangeMarker::stateChanged;
    bool stateChanged() const override;
    void handleChanged() override;
    std::shared_ptr<BaseStream> copy() override;

    void addStream(std::shared_ptr<BaseStream> stream) override;
    // Inserts before index, or appends when index is at or past the end.
    void addStream(const std::shared_ptr<BaseStream>& stream, unsigned index);
    // Removes the first member that is the same object; an absent stream changes nothing.
    void removeStream(std::shared_ptr<BaseStream> stream) override;
    // Removes the member at index, or the last member when index is past the end.
    void removeStream(unsigned index);
    std::vector<std::shared_ptr<BaseStream>> streams() const override { return mStreams; }
    int streamSize() const override { return static_cast<int>(mStreams.size()); }
    // Drops every member without marking the group changed.
    void clear() override;

    std::shared_ptr<BaseStream> stream(unsigned index) const;

private:
    std::vector<std::shared_ptr<BaseStream>> mStreams;
};

}  // namespace Tolvane::Core
