/*
 * Keeps an ordered list of shared member streams and points each added member back at this group.
 * Members can outlive the group, so the destructor clears the links that still lead here. Change
 * state covers the whole subtree: the group's own bits are checked first, then each member's, and
 * a reset passes down the same way.
 */
#include "Render/Foundation/Properties/IndexedGroupStream.h"

#include <algorithm>
#include <utility>

namespace Tolvane::Core {

IndexedGroupStream::IndexedGroupStream(std::string matchName, std::string name)
    : GroupStream(std::move(matchName), std::move(name), kIndexedGroup) {}

// The members aren't shared with the copy, because a stream has a single parent link and couldn't
// point at both groups.
IndexedGroupStream::IndexedGroupStream(const IndexedGroupStream& other) : GroupStream(other) {}

IndexedGroupStream::~IndexedGroupStream() {
    for (auto& member : mStreams) releaseMember(member);
}

bool IndexedGroupStream::stateChanged() const {
    if (mChanged != 0) return true;
    for (const auto& member : mStreams) {
        if (member && member->stateChanged()) return true;
    }
    return false;
}

// Must reach the same members as stateChanged, or a change in one of them would be reported again
// after the reset.
void IndexedGroupStream::handleChanged() {
    mChanged = 0;
    for (auto& member : mStreams) {
        if (member) member->handleChanged();
    }
}

std::shared_ptr<BaseStream> IndexedGroupStream::copy() {
    return std::make_shared<IndexedGroupStream>(*this);
}

void IndexedGroupStream::addStream(std::shared_ptr<BaseStream> stream) {
    // A group that contained itself would hold its own last reference and send stateChanged into
    // endless recursion.
    if (!stream || stream.get() == this) return;
    stream->setParent(this);
    mStreams.push_back(std::move(stream));
    markChanged();
}

void IndexedGroupStream::addStream(const std::shared_ptr<BaseStream>& stream, unsigned index) {
    if (!stream || stream.get() == this) return;
    stream->setParent(this);
    if (index >= mStreams.size()) {
        mStreams.push_back(stream);
    } else {
        mStreams.insert(mStreams.begin() + index, stream);
    }
    markChanged();
}

void IndexedGroupStream::removeStream(std::shared_ptr<BaseStream> stream) {
    auto it = std::find(mStreams.begin(), mStreams.end(), stream);
    if (it == mStreams.end() || !stream) return;
    stream->setParent(nullptr);
    mStreams.erase(it);
    markChanged();
}

void IndexedGroupStream::removeStream(unsigned index) {
    if (!mStreams.empty()) {
        // With three members, index 1 removes the second and index 7 removes the third.
        auto it = index < mStreams.size() ? mStreams.begin() + index : mStreams.end() - 1;
        if (*it) (*it)->setParent(nullptr);
        mStreams.erase(it);
    }
    markChanged();
}

void IndexedGroupStream::clear() { mStreams.clear(); }

std::shared_ptr<BaseStream> IndexedGroupStream::stream(unsigned index) const {
    return index < mStreams.size() ? mStreams[index] : nullptr;
}

}  // namespace Tolvane::Core
