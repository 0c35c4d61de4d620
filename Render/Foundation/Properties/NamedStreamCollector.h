// Base of every object that owns named animatable parameters (render passes, layer transforms,
// mask groups, shape groups, text animators). It owns the root group of its parameters; a copy
// gets a new, empty root group with the same names, and the subclass files copies of its own
// parameter streams into it.
#pragma once

#include <memory>
#include <string>

#include "Render/Foundation/Properties/ChangeMarker.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"

namespace Tolvane::Core {

class NamedStreamCollector : public ChangeMarker {
public:
    NamedStreamCollector(std::string matchName, std::string name);
    NamedStreamCollector(const NamedStreamCollector& other);
    NamedStreamCollector& operator=(const NamedStreamCollector&) = delete;
    ~NamedStreamCollector() override = default;

    using ChangeMarker::stateChanged;
    // The root group first; when it reports nothing, the collector's own bits decide.
    bool stateChanged() const override;
    void handleChanged() override;

    const std::shared_ptr<NamedGroupStream>& streamGroup() const { return mStreamGroup; }

protected:
    std::shared_ptr<NamedGroupStream> mStreamGroup;
};

}  // namespace Tolvane::Core
