// A raw heap pointer to a run of elements, freed with the block. Allocation failure raises
// std::bad_alloc: the sample buffer and memory blocks rely on never holding a null block after a
// successful size change.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Tolvane::Audio {

template <typename ElementType>
class HeapBlock {
public:
    HeapBlock() = default;
    explicit HeapBlock(size_t count, bool zeroed = false) { allocate(count, zeroed); }
    ~HeapBlock() { std::free(mData); }

    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    HeapBlock(HeapBlock&& other) noexcept : mData(other.mData) { other.mData = nullptr; }
    HeapBlock& operator=(HeapBlock&& other) noexcept {
        std::swap(mData, other.mData);
        return *this;
    }

    ElementType* get() const noexcept { return mData; }
    operator ElementType*() const noexcept { return mData; }
    ElementType& operator[](size_t index) const noexcept { return mData[index]; }

    // Frees the old memory and takes new memory, zero-filled when asked.
    void allocate(size_t count, bool zeroed) {
        std::free(mData);
        mData = nullptr;
        if (count == 0) return;
        void* memory = zeroed ? std::calloc(count, sizeof(ElementType))
                              : std::malloc(count * sizeof(ElementType));
        mData = checkPointer(memory);
    }

    // Resizes, keeping the common prefix; a fresh allocation when there is none.
    void realloc(size_t count) {
        if (count == 0) {
            free();
            return;
        }
        void* memory = mData == nullptr ? std::malloc(count * sizeof(ElementType))
                                        : std::realloc(mData, count * sizeof(ElementType));
        mData = checkPointer(memory);
    }

    void free() noexcept {
        std::free(mData);
        mData = nullptr;
    }

    void clear(size_t count) noexcept {
        if (mData != nullptr)
            std::memset(static_cast<void*>(mData), 0, count * sizeof(ElementType));
    }

    void swapWith(HeapBlock& other) noexcept { std::swap(mData, other.mData); }

private:
    static ElementType* checkPointer(void* memory) {
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<ElementType*>(memory);
    }

    ElementType* mData = nullptr;
};

}  // namespace Tolvane::Audio
