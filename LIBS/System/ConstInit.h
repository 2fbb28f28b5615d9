#pragma once
// Marks a global that the compiler lays out in the program's data, so that no code
// runs and no page is written for it before its first use: start-up of the short
// tool runs is mostly page faults. With gcc the mark is `constinit` and a global that
// cannot be built so fails to compile. clang 14 cannot build libstdc++ 12's strings
// at compile time (it rejects the write to the union member their constructor makes);
// its builds (the sanitizers') build such globals at start, as before.
#if defined(__clang__)
#define VAREK_CONSTINIT
#else
#define VAREK_CONSTINIT constinit
#endif

#include <optional>

// A global of a type that the compiler cannot lay out (a hash map, a tree): made at
// its first use, on the thread that uses it, and destroyed at exit where a plain global
// of its file would be. `constinit CMadeOnUse<T> name;`, used as `name->...`, `*name`.
template <class T>
class CMadeOnUse
{
public:
    constexpr CMadeOnUse() = default;
    CMadeOnUse(const CMadeOnUse&) = delete;
    CMadeOnUse& operator=(const CMadeOnUse&) = delete;

    T& operator*() const
    {
        if (!value)
            value.emplace();
        return *value;
    }
    T* operator->() const { return &**this; }

private:
    // Made by a read as well: an empty table is what a read would see.
    mutable std::optional<T> value;
};
