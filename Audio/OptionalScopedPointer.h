// A pointer that deletes its object on destruction only when told to own it.
#pragma once

#include <utility>

namespace Tolvane::Audio {

// Holds a raw pointer together with a flag saying whether to delete it, so one member can refer to
// either an owned or a borrowed object. Copying is disabled because two holders with the flag set
// would delete the same object twice.
template <typename ObjectType>
class OptionalScopedPointer {
public:
    OptionalScopedPointer() = default;
    OptionalScopedPointer(ObjectType* object, bool takeOwnership)
        : mObject(object), mShouldDelete(takeOwnership) {}
    ~OptionalScopedPointer() { reset(); }

    OptionalScopedPointer(const OptionalScopedPointer&) = delete;
    OptionalScopedPointer& operator=(const OptionalScopedPointer&) = delete;

    void set(ObjectType* object, bool takeOwnership) {
        // Setting the pointer already held changes only the ownership flag; a reset here would
        // delete the object about to be kept.
        if (mObject != object) {
            reset();
            mObject = object;
        }
        mShouldDelete = takeOwnership;
    }

    void reset() {
        if (mShouldDelete) delete mObject;
        mObject = nullptr;
        mShouldDelete = false;
    }

    ObjectType* get() const noexcept { return mObject; }
    ObjectType* operator->() const noexcept { return mObject; }
    ObjectType& operator*() const noexcept { return *mObject; }
    bool willDeleteObject() const noexcept { return mShouldDelete; }

private:
    ObjectType* mObject = nullptr;
    bool mShouldDelete = false;
};

}  // namespace Tolvane::Audio
