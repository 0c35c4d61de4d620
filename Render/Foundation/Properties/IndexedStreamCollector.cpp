/*
 * Joins the change state of an object with that of its root parameter group, so one query or one
 * reset covers both.
 */
#include "Render/Foundation/Properties/IndexedStreamCollector.h"

#include <utility>

namespace Tolvane::Core {

IndexedStreamCollector::IndexedStreamCollector(std::string matchName, std::string name)
    : mStreamGroup(std::make_shared<IndexedGroupStream>(std::move(matchName), std::move(name))) {}

// The group's copy constructor brings no members, so the original and the copy don't compete for
// the same streams.
IndexedStreamCollector::IndexedStreamCollector(const IndexedStreamCollector& other)
    : ChangeMarker(other),
      mStreamGroup(std::make_shared<IndexedGroupStream>(*other.mStreamGroup)) {}

bool IndexedStreamCollector::stateChanged() const {
    if (mStreamGroup->stateChanged()) return true;
    return mChanged != 0;
}

void IndexedStreamCollector::handleChanged() {
    mStreamGroup->handleChanged();
    mChanged = 0;
}

}  // namespace Tolvane::Core
