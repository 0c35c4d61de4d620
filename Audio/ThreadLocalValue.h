// A value per thread, kept in a lock-free singly linked list of nodes tagged with their owner's
// thread id. A thread that ends hands its node back (owner 0) for the next thread to claim;
// nodes are freed only with the list.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace Tolvane::Audio {

template <typename Type>
class ThreadLocalValue {
public:
    ThreadLocalValue() noexcept = default;
    ~ThreadLocalValue() {
        for (Node* node = mFirst.load(); node != nullptr;) {
            Node* next = node->next;
            delete node;
            node = next;
        }
    }

    ThreadLocalValue(const ThreadLocalValue&) = delete;
    ThreadLocalValue& operator=(const ThreadLocalValue&) = delete;

    // The calling thread's value, created (value-initialised) on first use.
    Type& get() const {
        const uintptr_t self = currentThreadId();
        for (Node* node = mFirst.load(std::memory_order_acquire); node != nullptr;
             node = node->next)
            if (node->owner.load(std::memory_order_acquire) == self) return node->value;

        for (Node* node = mFirst.load(std::memory_order_acquire); node != nullptr;
             node = node->next) {
            uintptr_t expected = 0;
            if (node->owner.compare_exchange_strong(expected, self)) {
                node->value = Type();
                return node->value;
            }
        }

        auto* node = new Node(self);
        node->next = mFirst.load(std::memory_order_relaxed);
        while (!mFirst.compare_exchange_weak(node->next, node, std::memory_order_release,
                                             std::memory_order_relaxed)) {
        }
        return node->value;
    }

    // Hands the calling thread's node back for reuse.
    void releaseCurrentThreadStorage() noexcept {
        uintptr_t self = currentThreadId();
        for (Node* node = mFirst.load(std::memory_order_acquire); node != nullptr;
             node = node->next) {
            uintptr_t expected = self;
            if (node->owner.compare_exchange_strong(expected, 0)) return;
        }
    }

private:
    struct Node {
        explicit Node(uintptr_t ownerId) noexcept : owner(ownerId) {}
        std::atomic<uintptr_t> owner;
        Node* next = nullptr;
        Type value{};
    };

    static uintptr_t currentThreadId() noexcept { return static_cast<uintptr_t>(pthread_self()); }

    mutable std::atomic<Node*> mFirst{nullptr};
};

}  // namespace Tolvane::Audio
