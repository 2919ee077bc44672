// Scratch arrays from the library's fixed blocks, freed when they go out of
// scope. A block that cannot be had is null: callers answer 21002.
#pragma once

#include "foundation/NxoMemory.h"

#include <cstddef>
#include <cstdint>

template <typename T>
class NxoScratchArray {
public:
    explicit NxoScratchArray(std::size_t count)
    {
        if (count <= SIZE_MAX / sizeof(T))
            data_ = static_cast<T*>(nxoAllocPtr((count > 0 ? count : 1) * sizeof(T)));
    }
    ~NxoScratchArray() { nxoFreePtr(data_); }
    NxoScratchArray(const NxoScratchArray&) = delete;
    NxoScratchArray& operator=(const NxoScratchArray&) = delete;

    bool ok() const { return data_ != nullptr; }
    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
};

using NxoScratch = NxoScratchArray<double>;
