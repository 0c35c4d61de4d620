/*
 * Ties the change state of a parameter owner to that of its root group, so one query or one reset
 * covers both.
 */
#include "Render/Foundation/Properties/NamedStreamCollector.h"

#include <utility>

namespace Tolvane::Core {

NamedStreamCollector::NamedStreamCollector(std::string matchName, std::string name)
    : mStreamGroup(std::make_shared<NamedGroupStream>(std::move(matchName), std::move(name))) {}

NamedStreamCollector::NamedStreamCollector(const NamedStreamCollector& other)
    : ChangeMarker(other), mStreamGroup(std::make_shared<NamedGroupStream>(*other.mStreamGroup)) {}

bool NamedStreamCollector::stateChanged() const {
    if (mStreamGroup->stateChanged()) return true;
    return mChanged != 0;
}

// Resetting mChanged alone would leave stateChanged() true for as long as the group reports a
// change.
void NamedStreamCollector::handleChanged() {
    mStreamGroup->handleChanged();
    mChanged = 0;
}

}  // namespace Tolvane::Core
