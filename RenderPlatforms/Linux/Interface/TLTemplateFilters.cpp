// The template handle's filter calls: the engine draws no colour filters yet, so every call is
// accepted and ignored, and the first one says so in the log.
#include <mutex>

#include "Render/Log/corelog/ZELog.h"
#include "tolvane/TLTemplate.h"

namespace {

void noteFiltersIgnored() {
    static std::once_flag once;
    std::call_once(once, [] { ZELogWarn("TLTemplate: colour filters are not drawn; ignored"); });
}

}  // namespace

bool TLTemplate::setFilter(const std::shared_ptr<TLFilter>& /*filter*/) {
    noteFiltersIgnored();
    return false;
}

void TLTemplate::setFilterAlpha(float /*alpha*/) { noteFiltersIgnored(); }

bool TLTemplate::preloadFilter(const std::shared_ptr<TLFilter>& /*filter*/,
                               unsigned /*direction*/) {
    noteFiltersIgnored();
    return false;
}

void TLTemplate::transitToFilter(float /*progress*/, unsigned /*direction*/) {
    noteFiltersIgnored();
}

std::shared_ptr<TLFilter> TLTemplate::getCurrentFilter() const { return nullptr; }
