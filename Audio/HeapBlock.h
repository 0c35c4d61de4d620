// A raw heap pointer to a run of elements, freed with the block. Allocation failure raises
// std::bad_alloc: the sample buffer and memory blocks rely on never holding a null block after a
// successful size change.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Tolvane {
namespace Audio {

template <typename ElementType>
class HeapBlock {
public:
    HeapBlock() = default;
    explicit HeapBlock(size_t count, bool zeroed = false) { allocate(count, zeroed); }
    ~HeapBlock() { std::free(data_); }

    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    HeapBlock(HeapBlock&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    HeapBlock& operator=(HeapBlock&& other) noexcept {
        std::swap(data_, other.data_);
        return *this;
    }

    ElementType* get() const noexcept { return data_; }
    operator ElementType*() const noexcept { return data_; }
    ElementType& operator[](size_t index) const noexcept { return data_[index]; }

    // Frees the old memory and takes new memory, zero-filled when asked.
    void allocate(size_t count, bool zeroed) {
        std::free(data_);
        data_ = nullptr;
        if (count == 0) return;
        void* memory = zeroed ? std::calloc(count, sizeof(ElementType))
                              : std::malloc(count * sizeof(ElementType));
        data_ = checkPointer(memory);
    }

    // Resizes, keeping the common prefix; a fresh allocation when there is none.
    void realloc(size_t count) {
        if (count == 0) {
            free();
            return;
        }
        void* memory = data_ == nullptr ? std::malloc(count * sizeof(ElementType))
                                        : std::realloc(data_, count * sizeof(ElementType));
        data_ = checkPointer(memory);
    }

    void free() noexcept {
        std::free(data_);
        data_ = nullptr;
    }

    void clear(size_t count) noexcept {
        if (data_ != nullptr) std::memset(static_cast<void*>(data_), 0, count * sizeof(ElementType));
    }

    void swapWith(HeapBlock& other) noexcept { std::swap(data_, other.data_); }

private:
    static ElementType* checkPointer(void* memory) {
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<ElementType*>(memory);
    }

    ElementType* data_ = nullptr;
};

}  // namespace Audio
}  // namespace Tolvane
