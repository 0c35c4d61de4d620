// Coverages kept for reuse: a coverage worked out on the CPU (CoverageRasterizer) depends only on
// the outlines, the placement that takes them into the destination's pixels, the box, the fill
// rule (for a stroke its width, joins, caps and miter limit) and anti-aliasing. A paint hands a
// digest of all of these (Digest) with the box; where a coverage under the same key is kept, it
// is laid into the canvas as it is instead of being worked out again: every fill and stroke
// over the same outlines at the same placement, every instance of a precomposition showing them,
// and the same shape on the frames after, while nothing that decides it changed.
//
// The key is a 128-bit digest (two independent 64-bit hashes of the same words) with the box
// compared exactly. Kept coverages hold at most maxBytes together (WorkLimits::
// kMaxKeptCoverageBytes): keeping one past it lets go of the least recently used first; one larger
// than a quarter of it is not kept. One per tree (GLGlobalSettings::coverageCache), drawing
// thread of the tree only; what it keeps is counted with the thread's kept geometry (KeptGeometry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class CoverageCache {
public:
    struct Key {
        uint64_t digest[2] = {0, 0};
        PixelBox box;
        bool operator==(const Key& other) const {
            return digest[0] == other.digest[0] && digest[1] == other.digest[1] && box == other.box;
        }
    };

    // A digest of the words that decide a coverage, streamed in.
    class Digest {
    public:
        void add(uint64_t word) {
            mA = Mix(mA ^ word, 0x9e3779b97f4a7c15ull);
            mB = Mix(mB + word, 0xc2b2ae3d27d4eb4full);
        }
        // A double by its bits (0.0 and -0.0 alike: they place a point the same).
        void add(double value) {
            if (value == 0.0) value = 0.0;
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            add(bits);
        }
        void add(float value) { add(static_cast<double>(value)); }
        void add(int64_t value) { add(static_cast<uint64_t>(value)); }
        void add(int value) { add(static_cast<uint64_t>(static_cast<int64_t>(value))); }
        void add(bool value) { add(uint64_t{value ? 1u : 2u}); }
        Key key(const PixelBox& box) const {
            Key key;
            key.digest[0] = mA;
            key.digest[1] = mB;
            key.box = box;
            return key;
        }

    private:
        static uint64_t Mix(uint64_t v, uint64_t k) {
            v *= k;
            v ^= v >> 29;
            v *= 0xbf58476d1ce4e5b9ull;
            return v ^ (v >> 32);
        }
        uint64_t mA = 0x243f6a8885a308d3ull;
        uint64_t mB = 0x13198a2e03707344ull;
    };

    explicit CoverageCache(int64_t maxBytes);
    ~CoverageCache();
    CoverageCache(const CoverageCache&) = delete;
    CoverageCache& operator=(const CoverageCache&) = delete;

    // The coverage kept under key (key.box.width x key.box.height bytes, row after row), now the
    // most recently used; null when none is.
    const uint8_t* find(const Key& key);
    // Keeps a copy of the coverage of key's box (its area in bytes, row after row); false, with
    // nothing kept, when it is larger than a quarter of the bound or was stopped short
    // (CoverageSortWork passed since its work was allowed). Lets go of the least recently used
    // coverages while the kept bytes pass the bound.
    bool keep(const Key& key, const uint8_t* bytes);
    // Whether a coverage of this box would be kept: not empty, and at most a quarter of the bound.
    bool keeps(const PixelBox& box) const;
    // Bytes of the coverages kept now.
    int64_t keptBytes() const { return mBytes; }
    size_t size() const { return mEntries.size(); }
    int64_t maxBytes() const { return mMaxBytes; }
    // Lets go of every kept coverage.
    void clear();

private:
    struct KeyHash {
        size_t operator()(const Key& key) const { return static_cast<size_t>(key.digest[0]); }
    };
    struct Entry {
        Key key;
        std::vector<uint8_t> bytes;
    };

    int64_t mMaxBytes;
    int64_t mBytes = 0;
    // Most recently used first.
    std::list<Entry> mEntries;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> mIndex;
};

}  // namespace Tolvane::Core
