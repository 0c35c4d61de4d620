// A group of streams filed by After Effects match name, in byte-wise key order. Template readers
// look parameters up here; effects create their parameters here with addKeyframeStream.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Properties/GroupStream.h"

namespace Tolvane::Core {

class KeyframeStream;

class NamedGroupStream : public GroupStream {
public:
    NamedGroupStream(std::string matchName, std::string name);
    // Same names, flags and type; no members and no parent.
    NamedGroupStream(const NamedGroupStream& other);
    ~NamedGroupStream() override;

    using ChangeMarker::stateChanged;
    bool stateChanged() const override;
    void handleChanged() override;
    std::shared_ptr<BaseStream> copy() override;

    // Files the stream under its match name, replacing the member of that key.
    void addStream(std::shared_ptr<BaseStream> stream) override;
    void removeStream(std::shared_ptr<BaseStream> stream) override;
    void removeStream(const std::string& matchName);
    // Members in key order; a stream filed under two keys is listed twice.
    std::vector<std::shared_ptr<BaseStream>> streams() const override;
    int streamSize() const override;
    void clear() override;

    std::shared_ptr<BaseStream> stream(const std::string& matchName) const;

    // The keyframe stream under matchName, or a new one filed there. A member of another kind
    // under that key gives an empty pointer. The name and type of an existing stream are not
    // compared with the ones given.
    std::shared_ptr<KeyframeStream> addKeyframeStream(std::string matchName, std::string name,
                                                      int valueType);
    // The member under the stream's match name, or a deep copy of the stream filed there.
    std::shared_ptr<KeyframeStream> addKeyframeStreamByCopy(
        const std::shared_ptr<KeyframeStream>& stream);
    // Files an existing stream under one more key; no change mark and no parent change.
    void addMatchNameForStream(std::string key, std::shared_ptr<KeyframeStream> stream);

    std::shared_ptr<KeyframeStream> getKeyframeStreamByMatchName(
        const std::string& matchName) const;
    // The first keyframe stream in key order whose display name matches; groups are skipped.
    std::shared_ptr<KeyframeStream> getKeyframeStreamByName(const std::string& name) const;

private:
    std::map<std::string, std::shared_ptr<BaseStream>> mStreams;
};

}  // namespace Tolvane::Core
