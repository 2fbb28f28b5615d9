// A list of plain values that keeps its first few entries inside its owner.
// Every node of a loaded world gets a short list of the nodes that lead to it:
// as a heap vector that was one allocation per node, the largest share of a
// world load's allocations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T, size_t N>
class CInlineList
{
    static_assert(std::is_trivially_copyable_v<T>, "entries are moved as bytes");

public:
    CInlineList() = default;
    CInlineList(const CInlineList&) = delete;
    CInlineList& operator=(const CInlineList&) = delete;
    ~CInlineList()
    {
        if (data_ != inline_)
            delete[] data_;
    }

    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    void reserve(size_t capacity)
    {
        if (capacity <= capacity_)
            return;
        T* grown = new T[capacity];
        if (size_)
            std::memcpy(grown, data_, size_ * sizeof(T));
        if (data_ != inline_)
            delete[] data_;
        data_ = grown;
        capacity_ = uint32_t(capacity);
    }
    void push_back(const T& value)
    {
        if (size_ == capacity_) {
            const T copy = value; // `value` may lie in the storage that is about to go
            reserve(capacity_ * 2);
            data_[size_++] = copy;
            return;
        }
        data_[size_++] = value;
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
    T inline_[N] = {};
    T* data_ = inline_;
    // Counts of 32 bits: a word less in every world node.
    uint32_t size_ = 0;
    uint32_t capacity_ = N;
};
