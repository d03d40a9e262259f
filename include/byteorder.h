/* Little-endian 16- and 32-bit words in byte buffers: the byte order of every file format the
   program reads and writes (native files, 3D Studio, BMP, WMF). C++ only, header-only, so that
   the tools use the same code as the DLLs. */
#ifndef BYTEORDER_H
#define BYTEORDER_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

/* ---- Words at a known place: the caller has checked that they lie inside the buffer ---- */
inline uint16_t LeGet16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t LeGet32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void LePut16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void LePut32(uint8_t* p, uint32_t v)
{
    LePut16(p, v & 0xFFFFu);
    LePut16(p + 2, v >> 16);
}

/* ---- Words at offset `at` of a buffer of `size` bytes ------------------------------------
   False, with nothing read or written, when the word does not lie wholly inside the buffer
   (a null buffer has no bytes). */
inline bool LeFits(const void* data, size_t size, size_t at, size_t n)
{
    return data && at <= size && n <= size - at;
}

inline bool LeRead16(const uint8_t* data, size_t size, size_t at, uint16_t* v)
{
    if (!LeFits(data, size, at, 2))
        return false;
    *v = LeGet16(data + at);
    return true;
}

inline bool LeRead32(const uint8_t* data, size_t size, size_t at, uint32_t* v)
{
    if (!LeFits(data, size, at, 4))
        return false;
    *v = LeGet32(data + at);
    return true;
}

inline bool LeWrite16(uint8_t* data, size_t size, size_t at, uint32_t v)
{
    if (!LeFits(data, size, at, 2))
        return false;
    LePut16(data + at, v);
    return true;
}

inline bool LeWrite32(uint8_t* data, size_t size, size_t at, uint32_t v)
{
    if (!LeFits(data, size, at, 4))
        return false;
    LePut32(data + at, v);
    return true;
}

/* ---- Words appended to a growing buffer ------------------------------------------------- */
inline void LeAppend16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void LeAppend32(std::vector<uint8_t>& out, uint32_t v)
{
    LeAppend16(out, v & 0xFFFFu);
    LeAppend16(out, v >> 16);
}

/* ---- A reading cursor over [begin, end) of a buffer ------------------------------------
   Every read says whether it fitted; a read that does not fit takes nothing and leaves the
   cursor where it was. */
class LeReader {
public:
    LeReader() = default;
    LeReader(const uint8_t* base, size_t begin, size_t end)
        : base_(base), pos_(begin < end ? begin : end), end_(end)
    {
    }

    size_t Offset() const { return pos_; }
    size_t Left() const { return end_ - pos_; }
    bool AtEnd() const { return pos_ == end_; }
    const uint8_t* Here() const { return base_ + pos_; }

    bool Bytes(size_t n, const uint8_t** out)
    {
        if (n > Left())
            return false;
        *out = base_ + pos_;
        pos_ += n;
        return true;
    }
    bool U16(uint16_t* v)
    {
        const uint8_t* p;
        if (!Bytes(2, &p))
            return false;
        *v = LeGet16(p);
        return true;
    }
    bool U32(uint32_t* v)
    {
        const uint8_t* p;
        if (!Bytes(4, &p))
            return false;
        *v = LeGet32(p);
        return true;
    }
    bool I32(int32_t* v)
    {
        uint32_t u;
        if (!U32(&u))
            return false;
        *v = static_cast<int32_t>(u);
        return true;
    }
    // A reader over the next n bytes; this one moves past them.
    bool Take(size_t n, LeReader* part)
    {
        const uint8_t* p;
        if (!Bytes(n, &p))
            return false;
        *part = LeReader(base_, pos_ - n, pos_);
        return true;
    }

protected:
    const uint8_t* base_ = nullptr;
    size_t pos_ = 0;
    size_t end_ = 0;
};

#endif
