// Fixed-width integers in a stated byte order, read from a bounded buffer and
// appended to a growing one. A read never passes the end: it answers false and
// leaves both the value and the position as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hbase {

class ByteReader {
public:
    ByteReader(const uint8_t* bytes, size_t size)
        : at_(bytes)
        , end_(bytes + size)
    {
    }

    size_t remaining() const { return static_cast<size_t>(end_ - at_); }
    bool atEnd() const { return at_ == end_; }

    bool u8(uint8_t& value)
    {
        if (remaining() < 1)
            return false;
        value = *at_++;
        return true;
    }
    bool u16le(uint16_t& value) { return little(value); }
    bool u32le(uint32_t& value) { return little(value); }
    bool u64le(uint64_t& value) { return little(value); }
    bool u16be(uint16_t& value) { return big(value); }
    bool u32be(uint32_t& value) { return big(value); }

    // The next `length` bytes, in place.
    bool span(size_t length, const uint8_t*& start)
    {
        if (remaining() < length)
            return false;
        start = at_;
        at_ += length;
        return true;
    }
    // A 32-bit little-endian length, then that many bytes into `value`
    // (a std::string or std::vector of bytes).
    template <class Bytes>
    bool lengthPrefixed(Bytes& value)
    {
        const uint8_t* before = at_;
        uint32_t size = 0;
        const uint8_t* start = nullptr;
        if (!u32le(size) || !span(size, start)) {
            at_ = before;
            return false;
        }
        value.assign(start, start + size);
        return true;
    }

private:
    template <class T>
    bool little(T& value)
    {
        if (remaining() < sizeof(T))
            return false;
        T v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<T>(static_cast<T>(at_[i]) << (8 * i));
        at_ += sizeof(T);
        value = v;
        return true;
    }
    template <class T>
    bool big(T& value)
    {
        if (remaining() < sizeof(T))
            return false;
        T v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v = static_cast<T>((v << 8) | at_[i]);
        at_ += sizeof(T);
        value = v;
        return true;
    }

    const uint8_t* at_;
    const uint8_t* end_;
};

// Appends `value` least significant byte first.
template <class T>
void appendLittleEndian(std::vector<uint8_t>& out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes `value` least significant byte first over out[at..at+sizeof(T)).
template <class T>
void storeLittleEndian(uint8_t* at, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace hbase
