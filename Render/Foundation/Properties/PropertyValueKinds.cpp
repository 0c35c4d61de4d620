/*
 * Maps type codes to creator functions in one process-wide table, with a mutex taken around each
 * access. Register admits only kind codes with a non-null creator, so Create can treat a null
 * creator as a code that was not found.
 */
#include "Render/Foundation/Properties/PropertyValueKinds.h"

#include <map>
#include <mutex>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<int32_t, PropertyValueKinds::Creator> creators;
};

// Created on first use, so registrars in other files may run before or after this one.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

bool PropertyValueKinds::Register(int32_t type, Creator creator) {
    if (!PropertyValue::isKindCode(type) || creator == nullptr) {
        ZELogError("PropertyValueKinds: code %d cannot take a registered kind", type);
        return false;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.creators[type] = creator;
    return true;
}

bool PropertyValueKinds::Supports(int32_t type) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.creators.count(type) != 0;
}

std::unique_ptr<PropertyPayload> PropertyValueKinds::Create(int32_t type) {
    Creator creator = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.creators.find(type);
        if (it != r.creators.end()) creator = it->second;
    }
    // Called after the lock is released: std::mutex is not recursive, so a creator that used the
    // registry itself would otherwise deadlock.
    return creator ? creator() : nullptr;
}

}  // namespace Tolvane::Core
