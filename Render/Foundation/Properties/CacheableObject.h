// Base of objects that keep a derived result (a flattened path, a bounding box, a vertex buffer)
// and rebuild it on demand after being marked dirty. Subclasses override cache() to rebuild and
// call updateCache() before they read the result.
#pragma once

namespace Tolvane::Core {

class CacheableObject {
public:
    CacheableObject() = default;
    CacheableObject(const CacheableObject&) = default;
    CacheableObject& operator=(const CacheableObject&) = default;
    virtual ~CacheableObject() = default;

    // Rebuilds the derived result; the base has nothing to build.
    virtual void cache() {}

    void markDirty() { mDirty = true; }
    void markDirty(bool dirty) { mDirty = dirty; }
    bool isDirty() const { return mDirty; }

    // Calls cache() and clears the flag when dirty; returns whether it rebuilt.
    bool updateCache() {
        if (!mDirty) return false;
        cache();
        mDirty = false;
        return true;
    }

protected:
    bool mDirty = true;
};

}  // namespace Tolvane::Core
