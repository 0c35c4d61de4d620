// A pointer that deletes its object on destruction only when told to own it.
#pragma once

#include <utility>

namespace Tolvane {
namespace Audio {

template <typename ObjectType>
class OptionalScopedPointer {
public:
    OptionalScopedPointer() = default;
    OptionalScopedPointer(ObjectType* object, bool takeOwnership) : object_(object), shouldDelete_(takeOwnership) {}
    ~OptionalScopedPointer() { reset(); }

    OptionalScopedPointer(const OptionalScopedPointer&) = delete;
    OptionalScopedPointer& operator=(const OptionalScopedPointer&) = delete;

    void set(ObjectType* object, bool takeOwnership) {
        if (object_ != object) {
            reset();
            object_ = object;
        }
        shouldDelete_ = takeOwnership;
    }

    void reset() {
        if (shouldDelete_) delete object_;
        object_ = nullptr;
        shouldDelete_ = false;
    }

    ObjectType* get() const noexcept { return object_; }
    ObjectType* operator->() const noexcept { return object_; }
    ObjectType& operator*() const noexcept { return *object_; }
    bool willDeleteObject() const noexcept { return shouldDelete_; }

private:
    ObjectType* object_ = nullptr;
    bool shouldDelete_ = false;
};

}  // namespace Audio
}  // namespace Tolvane
