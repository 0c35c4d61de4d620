/*
 * Keeps streams in a map keyed by match name and treats them as one unit for change tracking.
 * Adding and removing edit the map, and the lookups read it by key or, more slowly, by display
 * name. Calls that hand out keyframe streams check the stream type before casting, so a member of
 * another kind comes back as null. A reader polls stateChanged, takes in the new values, then
 * calls handleChanged to clear the marks.
 */
#include "Render/Foundation/Properties/NamedGroupStream.h"

#include <utility>

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

NamedGroupStream::NamedGroupStream(std::string matchName, std::string name)
    : GroupStream(std::move(matchName), std::move(name), kNamedGroup) {}

NamedGroupStream::NamedGroupStream(const NamedGroupStream& other) : GroupStream(other) {}

NamedGroupStream::~NamedGroupStream() {
    for (auto& entry : mStreams) releaseMember(entry.second);
}

// The group's own mark is tested first; after that members are asked directly, so an edit inside a
// member shows here without the group having been told.
bool NamedGroupStream::stateChanged() const {
    if (mChanged != 0) return true;
    for (const auto& entry : mStreams) {
        if (entry.second && entry.second->stateChanged()) return true;
    }
    return false;
}

void NamedGroupStream::handleChanged() {
    mChanged = 0;
    for (auto& entry : mStreams) {
        if (entry.second) entry.second->handleChanged();
    }
}

std::shared_ptr<BaseStream> NamedGroupStream::copy() {
    return std::make_shared<NamedGroupStream>(*this);
}

void NamedGroupStream::addStream(std::shared_ptr<BaseStream> stream) {
    // Refusing itself keeps the group from owning itself and from recursing without end in
    // stateChanged.
    if (!stream || stream.get() == this) return;
    stream->setParent(this);
    auto& slot = mStreams[stream->matchName()];
    // A stream added again under its own name stays a member, so it must not be released.
    if (slot && slot != stream) releaseMember(slot);
    slot = std::move(stream);
    markChanged();
}

void NamedGroupStream::removeStream(std::shared_ptr<BaseStream> stream) {
    if (!stream) {
        markChanged();
        return;
    }
    // The by-value parameter keeps the stream alive while the entry is erased, so its name stays
    // valid throughout the call.
    removeStream(stream->matchName());
}

void NamedGroupStream::removeStream(const std::string& matchName) {
    auto it = mStreams.find(matchName);
    if (it != mStreams.end()) {
        if (it->second) it->second->setParent(nullptr);
        mStreams.erase(it);
    }
    markChanged();
}

// A snapshot of shared pointers: callers may add or remove members while walking it, but the
// streams are the live ones.
std::vector<std::shared_ptr<BaseStream>> NamedGroupStream::streams() const {
    std::vector<std::shared_ptr<BaseStream>> out;
    out.reserve(mStreams.size());
    for (const auto& entry : mStreams) out.push_back(entry.second);
    return out;
}

int NamedGroupStream::streamSize() const { return static_cast<int>(mStreams.size()); }

void NamedGroupStream::clear() {
    mStreams.clear();
    markChanged();
}

std::shared_ptr<BaseStream> NamedGroupStream::stream(const std::string& matchName) const {
    auto it = mStreams.find(matchName);
    return it == mStreams.end() ? nullptr : it->second;
}

std::shared_ptr<KeyframeStream> NamedGroupStream::addKeyframeStream(std::string matchName,
                                                                    std::string name,
                                                                    int valueType) {
    // An existing keyframe stream wins: it is returned with its own name and value type, and the
    // arguments are ignored.
    auto it = mStreams.find(matchName);
    if (it != mStreams.end()) {
        if (!it->second || it->second->streamType() != kKeyframeStream) return nullptr;
        return std::dynamic_pointer_cast<KeyframeStream>(it->second);
    }
    // The key is copied first because matchName is moved into the new stream.
    std::string key = matchName;
    auto created =
        std::make_shared<KeyframeStream>(std::move(matchName), std::move(name), valueType);
    mStreams.emplace(std::move(key), created);
    markChanged();
    return created;
}

std::shared_ptr<KeyframeStream> NamedGroupStream::addKeyframeStreamByCopy(
    const std::shared_ptr<KeyframeStream>& stream) {
    if (!stream) return nullptr;
    auto it = mStreams.find(stream->matchName());
    if (it != mStreams.end()) {
        if (!it->second || it->second->streamType() != kKeyframeStream) return nullptr;
        return std::dynamic_pointer_cast<KeyframeStream>(it->second);
    }
    auto created = std::make_shared<KeyframeStream>(*stream);
    mStreams.emplace(stream->matchName(), created);
    markChanged();
    return created;
}

// The key need not equal the stream's match name. A stream held under "a" and also filed under "b"
// counts twice in streamSize.
void NamedGroupStream::addMatchNameForStream(std::string key,
                                             std::shared_ptr<KeyframeStream> stream) {
    if (!stream) return;
    mStreams[std::move(key)] = std::move(stream);
}

std::shared_ptr<KeyframeStream> NamedGroupStream::getKeyframeStreamByMatchName(
    const std::string& matchName) const {
    auto it = mStreams.find(matchName);
    if (it == mStreams.end() || !it->second || it->second->streamType() != kKeyframeStream) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<KeyframeStream>(it->second);
}

// A linear search, unlike the keyed lookup; if several members share a name, the first one met is
// returned.
std::shared_ptr<KeyframeStream> NamedGroupStream::getKeyframeStreamByName(
    const std::string& name) const {
    for (const auto& entry : mStreams) {
        const auto& member = entry.second;
        if (member && member->streamType() == kKeyframeStream && member->name() == name) {
            return std::dynamic_pointer_cast<KeyframeStream>(member);
        }
    }
    return nullptr;
}

}  // namespace Tolvane::Core
