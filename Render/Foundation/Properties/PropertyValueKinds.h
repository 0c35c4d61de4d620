// The registry of value kinds that higher floors plug into PropertyValue (paths, text
// documents): maps a type code to a function that creates the kind's default payload, so that a
// value of the code can be made from the code alone (a stream's default, an offset). Each kind
// registers once from the file of its data class, during static initialisation.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Foundation/Properties/PropertyPayload.h"

namespace Tolvane::Core {

class PropertyValueKinds {
public:
    using Creator = std::unique_ptr<PropertyPayload> (*)();

    // Registers the creator under the code; a later registration of the code replaces it. The
    // codes PropertyValue holds itself, and a null creator, are refused (false, with a log line).
    static bool Register(int32_t type, Creator creator);
    // Registers data class T under PropertyValueKind<T>::kType, its default a T().
    template <class T>
    static bool Register() {
        return Register(PropertyValueKind<T>::kType, []() -> std::unique_ptr<PropertyPayload> {
            return std::make_unique<PropertyPayloadOf<T>>(T());
        });
    }
    static bool Supports(int32_t type);
    // A new default payload of the code's kind, or empty when no kind is registered under it.
    static std::unique_ptr<PropertyPayload> Create(int32_t type);
};

}  // namespace Tolvane::Core
