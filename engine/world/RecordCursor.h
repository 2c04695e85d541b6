#pragma once
// Fields of a file record, decoded little-endian whatever the host's order.
// The caller reads a whole record into a buffer first and then takes its
// fields in order; a cursor never reads past the buffer it was given.
#include <cstdint>
#include <cstring>

#include "engine/math/GPlane.h"
#include "engine/math/GVector.h"

class GStream;

class RecordCursor {
public:
    RecordCursor(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    uint8_t U8() { return Has(1) ? data_[at_++] : 0; }
    uint16_t U16() {
        if (!Has(2)) return 0;
        uint16_t v = static_cast<uint16_t>(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    uint32_t U32() {
        if (!Has(4)) return 0;
        uint32_t v = uint32_t{data_[at_]} | uint32_t{data_[at_ + 1]} << 8 | uint32_t{data_[at_ + 2]} << 16 |
                     uint32_t{data_[at_ + 3]} << 24;
        at_ += 4;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    float F32() {
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    GVector Vector() {
        GVector v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    GPlane Plane() {
        GPlane p;
        p.normal = Vector();
        p.d = F32();
        return p;
    }
    // Copies n bytes (zeros past the end of the record).
    void Bytes(void* out, uint32_t n) {
        uint32_t k = Has(n) ? n : 0;
        std::memcpy(out, data_ + at_, k);
        std::memset(static_cast<uint8_t*>(out) + k, 0, n - k);
        at_ += k;
    }
    void Skip(uint32_t n) { at_ = Has(n) ? at_ + n : size_; }
    uint32_t Offset() const { return at_; }

private:
    bool Has(uint32_t n) const { return n <= size_ - at_; }

    const uint8_t* data_;
    uint32_t size_;
    uint32_t at_ = 0;
};

// Bytes between the stream's position and its end (0 when the position is past it).
uint32_t StreamRemaining(GStream& stream);
// Reads exactly n bytes; false on a short read.
bool ReadExactly(GStream& stream, void* buffer, uint32_t n);
// A fixed text field of a record: at most size - 1 characters and the terminator.
void CopyNameField(char* out, const uint8_t* field, uint32_t size);
