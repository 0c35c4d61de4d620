// Base of every object that owns indexed animatable parameters (render passes, layer transforms,
// mask groups, shape groups, text animators). It owns the root group of its parameters; a copy
// gets a new, empty root group with the same names, and the subclass files copies of its own
// parameter streams into it.
#pragma once

#include <memory>
#include <string>

#include "Render/Foundation/Properties/ChangeMarker.h"
#include "Render/Foundation/Properties/IndexedGroupStream.h"

namespace Tolvane::Core {

class IndexedStreamCollector : public ChangeMarker {
public:
    IndexedStreamCollector(std::string matchName, std::string name);
    IndexedStreamCollector(const IndexedStreamCollector& other);
    IndexedStreamCollector& operator=(const IndexedStreamCollector&) = delete;
    ~IndexedStreamCollector() override = default;

    using ChangeMarker::stateChanged;
    // The root group first; when it reports nothing, the collector's own bits decide.
    bool stateChanged() const override;
    void handleChanged() override;

    const std::shared_ptr<IndexedGroupStream>& streamGroup() const { return mStreamGroup; }

protected:
    std::shared_ptr<IndexedGroupStream> mStreamGroup;
};

}  // namespace Tolvane::Core
