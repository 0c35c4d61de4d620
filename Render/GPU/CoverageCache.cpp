/*
 * Holds copies of coverages in a list ordered by use, with a hash index from key to list node.
 * find and keep move a node to the front, and room is made from the back. The list, the index and
 * mBytes change together, and KeptGeometry hears the new total when a coverage is added, on clear
 * and on destruction.
 */
#include "Render/GPU/CoverageCache.h"

#include "Render/Common/KeptGeometry.h"
#include "Render/GPU/CoverageSortWork.h"

namespace Tolvane::Core {

CoverageCache::CoverageCache(int64_t maxBytes) : mMaxBytes(maxBytes > 0 ? maxBytes : 0) {}

CoverageCache::~CoverageCache() { KeptGeometry::hold(this, 0); }

const uint8_t* CoverageCache::find(const Key& key) {
    auto found = mIndex.find(key);
    if (found == mIndex.end()) return nullptr;
    // Splicing relinks the node without copying it, so the iterators in mIndex stay valid.
    if (found->second != mEntries.begin())
        mEntries.splice(mEntries.begin(), mEntries, found->second);
    return found->second->bytes.data();
}

bool CoverageCache::keeps(const PixelBox& box) const {
    return !box.empty() && box.area() <= mMaxBytes / 4;
}

bool CoverageCache::keep(const Key& key, const uint8_t* bytes) {
    // A coverage whose resolve was stopped by its sorting's bound is not whole.
    if (!keeps(key.box) || CoverageSortWork::passed()) return false;
    const int64_t count = key.box.area();
    auto found = mIndex.find(key);
    if (found != mIndex.end()) {
        // The same key decides the same bytes: only its use is new.
        mEntries.splice(mEntries.begin(), mEntries, found->second);
        return true;
    }
    // Ends with room at the latest when the list is empty, since keeps limits count to a quarter
    // of the bound.
    while (!mEntries.empty() && mBytes + count > mMaxBytes) {
        const Entry& last = mEntries.back();
        mBytes -= static_cast<int64_t>(last.bytes.size());
        // last refers into the list, so its key is used before the node is popped.
        mIndex.erase(last.key);
        mEntries.pop_back();
    }
    mEntries.push_front({key, std::vector<uint8_t>(bytes, bytes + count)});
    mIndex.emplace(key, mEntries.begin());
    mBytes += count;
    KeptGeometry::hold(this, mBytes);
    return true;
}

void CoverageCache::clear() {
    mIndex.clear();
    mEntries.clear();
    mBytes = 0;
    KeptGeometry::hold(this, 0);
}

}  // namespace Tolvane::Core
