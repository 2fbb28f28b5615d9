// Lists of plain values for the fields of world nodes, sized for nodes by the ten thousand.
//
// CInlineList keeps its first few entries inside its owner. Every node of a loaded world
// gets a short list of the nodes that lead to it: as a heap vector that was one allocation
// per node, the largest share of a world load's allocations.
//
// CSparseList is a single word, null while the list is empty: for lists that most nodes
// never fill (the editor's snap points, a ground's obstacles and doors), where three words
// in every node cost more memory than the few lists themselves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

template <typename T, size_t N>
class CInlineList
{
    static_assert(std::is_trivially_copyable_v<T>, "entries are moved as bytes");
    static_assert(N > 0);

public:
    CInlineList() = default;
    CInlineList(const CInlineList&) = delete;
    CInlineList& operator=(const CInlineList&) = delete;
    ~CInlineList()
    {
        if (OnHeap())
            delete[] store.heap;
    }

    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T* data() { return OnHeap() ? store.heap : store.inline_; }
    const T* data() const { return OnHeap() ? store.heap : store.inline_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& back() { return data()[size_ - 1]; }

    void reserve(size_t capacity)
    {
        if (capacity <= capacity_)
            return;
        T* grown = new T[capacity];
        if (size_)
            std::memcpy(grown, data(), size_ * sizeof(T));
        if (OnHeap())
            delete[] store.heap;
        store.heap = grown;
        capacity_ = uint32_t(capacity);
    }
    void push_back(const T& value)
    {
        if (size_ == capacity_) {
            const T copy = value; // `value` may lie in the storage that is about to go
            reserve(size_t(capacity_) * 2);
            data()[size_++] = copy;
            return;
        }
        data()[size_++] = value;
    }
    void pop_back() { --size_; }
    T* erase(T* at)
    {
        std::copy(at + 1, end(), at);
        --size_;
        return at;
    }
    void clear() { size_ = 0; }

private:
    // The entries live inside until they outgrow it; from then on the same words hold the
    // heap block's address.
    bool OnHeap() const { return capacity_ > N; }
    union UStore
    {
        T inline_[N];
        T* heap;
    } store{};
    // Counts of 32 bits: a word less in every world node.
    uint32_t size_ = 0;
    uint32_t capacity_ = N;
};

template <typename T>
class CSparseList
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "entries are moved as bytes");

public:
    CSparseList() = default;
    CSparseList(const CSparseList&) = delete;
    CSparseList& operator=(const CSparseList&) = delete;
    ~CSparseList() { std::free(block); }
    CSparseList& operator=(std::initializer_list<T> values)
    {
        clear();
        reserve(values.size());
        for (const T& v : values)
            push_back(v);
        return *this;
    }

    T* data() { return block ? Entries() : nullptr; }
    const T* data() const { return block ? Entries() : nullptr; }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    size_t size() const { return block ? block->size : 0; }
    bool empty() const { return size() == 0; }
    T& operator[](size_t i) { return Entries()[i]; }
    const T& operator[](size_t i) const { return Entries()[i]; }

    void reserve(size_t capacity)
    {
        if (capacity <= (block ? block->capacity : 0))
            return;
        auto* grown = static_cast<SBlock*>(std::realloc(block, sizeof(SBlock) + capacity * sizeof(T)));
        if (!grown)
            throw std::bad_alloc();
        if (!block)
            grown->size = 0;
        grown->capacity = uint32_t(capacity);
        block = grown;
    }
    void push_back(const T& value)
    {
        const size_t n = size();
        if (!block || n == block->capacity) {
            const T copy = value; // `value` may lie in the storage that is about to move
            reserve(n ? n * 2 : 2);
            Entries()[block->size++] = copy;
            return;
        }
        Entries()[block->size++] = value;
    }
    void assign(size_t count, const T& value)
    {
        const T copy = value;
        clear();
        if (!count)
            return;
        reserve(count);
        std::fill_n(Entries(), count, copy);
        block->size = uint32_t(count);
    }
    void clear()
    {
        if (block)
            block->size = 0;
    }
    // Gives the block back when the list is empty; a filled list keeps its block.
    void shrink_to_fit()
    {
        if (block && block->size == 0) {
            std::free(block);
            block = nullptr;
        }
    }

private:
    struct alignas(std::max(alignof(T), alignof(uint32_t))) SBlock
    {
        uint32_t size;
        uint32_t capacity;
    };
    static_assert(sizeof(SBlock) % alignof(T) == 0);
    T* Entries() { return reinterpret_cast<T*>(block + 1); }
    const T* Entries() const { return reinterpret_cast<const T*>(block + 1); }

    SBlock* block = nullptr;
};
