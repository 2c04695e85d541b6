#pragma once
// The service's own byte writer and checked reader. Written apart from the
// client library on purpose: a fault shared by both would pass every test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testservice {

using Bytes = std::vector<uint8_t>;

// Little-endian unless a call says otherwise.
class ByteWriter {
public:
    ByteWriter& U8(uint8_t v);
    ByteWriter& U16(uint16_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
    ByteWriter& Raw(const void* data, size_t size);
    ByteWriter& Raw(const Bytes& data) { return Raw(data.data(), data.size()); }
    // A count of UTF-16 code units (u16), then the units.
    ByteWriter& Wide16(std::u16string_view text);
    // A byte count of the given width (1 or 2), then the bytes; longer text is cut to fit.
    ByteWriter& Narrow(std::string_view text, int countWidth);
    // A u16 byte count, then the bytes.
    ByteWriter& Blob16(const Bytes& data);
    size_t Size() const { return data_.size(); }
    Bytes& Data() { return data_; }
    Bytes Take() { return std::move(data_); }

private:
    Bytes data_;
};

// Every read checks what remains; a failed read returns false, reads nothing
// and leaves the reader failed, so a chain of reads can be checked once.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const Bytes& data) : ByteReader(data.data(), data.size()) {}

    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool U32(uint32_t& v);
    bool Raw(size_t n, Bytes& out);
    bool Skip(size_t n);
    bool Wide16(std::u16string& out);
    bool Narrow(std::string& out, int countWidth);
    bool Blob16(Bytes& out);

    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    const uint8_t* Here() const { return data_ + pos_; }

private:
    bool Take(size_t n, const uint8_t*& at);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// UTF-16 from and to the narrow texts of data files (ASCII and Latin-1 kept as they are).
std::u16string Widen(std::string_view text);
std::string Narrow(std::u16string_view text);

// "0C 00 ..." for logs of frames and for test failure messages.
std::string Hex(const Bytes& data);

} // namespace testservice
