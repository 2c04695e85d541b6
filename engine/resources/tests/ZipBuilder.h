/*
 * Lays out one string in three stretches: local headers with their data, then the central
 * directory, then the end record. The order is fixed because the later records hold offsets and
 * sizes that are known only once the earlier ones are written. Those offsets are also kept in the
 * image, and the Put helpers overwrite fields there without moving anything. Only stored and raw
 * deflated members are produced.
 */
#pragma once
// Writes ZIP archives byte by byte for the tests, and tells where each record
// landed so that a test can break one field of an otherwise sound archive.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ZipEntry {
    // The defaults let a test write just a name and its data for a stored member.
    ZipEntry(std::string name_, std::string data_, bool deflate_ = false, std::string localExtra_ = "")
        : name(std::move(name_)), data(std::move(data_)), deflate(deflate_), localExtra(std::move(localExtra_)) {}

    std::string name;
    std::string data;
    bool deflate = false;
    std::string localExtra; // the local header's extra field (the central one stays empty)
};

struct ZipImage {
    std::string bytes;
    std::vector<size_t> localHeaders;   // offset of each member's local header
    std::vector<size_t> centralHeaders; // offset of each member's central header
    size_t endRecord = 0;

    // Writes the low byte first on any host, so 0x0102 becomes 02 01. Both bytes must already
    // exist, since nothing is appended or checked.
    void PutU16(size_t at, uint16_t v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }
    void PutU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

// Raw deflate (no zlib header), as ZIP members hold it.
inline std::string RawDeflate(const std::string& data) {
    z_stream z{};
    // The negative window size tells zlib to leave out its header and trailer.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The buffer has the upper bound for this input, so a single deflate call with Z_FINISH can
    // complete the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // total_out is the real length; the rest of the buffer is cut off.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline ZipImage BuildZip(const std::vector<ZipEntry>& entries, const std::string& comment = "") {
    ZipImage image;
    std::string& b = image.bytes;
    // Takes 32 bits for convenience and drops the upper half, so lengths above 65535 would not be
    // represented.
    auto u16 = [&b](uint32_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // Keeps the packed bytes so that the directory pass can state their sizes without compressing
    // again.
    std::vector<std::string> stored;
    for (const ZipEntry& e : entries) {
        stored.push_back(e.deflate ? RawDeflate(e.data) : e.data);
        // Noted before the signature is written, so the offset points at the first byte of the
        // header.
        image.localHeaders.push_back(b.size());
        // The CRC covers the data before compression, also for a deflated member.
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        u32(0x04034B50);
        u16(20), u16(0), u16(e.deflate ? 8 : 0), u16(0), u16(0);
        u32(crc), u32(static_cast<uint32_t>(stored.back().size())), u32(static_cast<uint32_t>(e.data.size()));
        u16(static_cast<uint32_t>(e.name.size())), u16(static_cast<uint32_t>(e.localExtra.size()));
        b += e.name + e.localExtra + stored.back();
    }
    // For one stored member a.dat holding one byte this is 30 + 5 + 1 = 36; its central header
    // takes 46 + 5 = 51 bytes, which puts the end record at 87.
    const size_t directory = b.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        image.centralHeaders.push_back(b.size());
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        u32(0x02014B50);
        u16(20), u16(20), u16(0), u16(e.deflate ? 8 : 0), u16(0), u16(0);
        u32(crc), u32(static_cast<uint32_t>(stored[i].size())), u32(static_cast<uint32_t>(e.data.size()));
        // The extra length is 0 here even if the local header has an extra field, so the two
        // records can differ on purpose.
        u16(static_cast<uint32_t>(e.name.size())), u16(0), u16(0), u16(0), u16(0);
        u32(0), u32(static_cast<uint32_t>(image.localHeaders[i]));
        b += e.name;
    }
    image.endRecord = b.size();
    u32(0x06054B50);
    u16(0), u16(0), u16(static_cast<uint32_t>(entries.size())), u16(static_cast<uint32_t>(entries.size()));
    u32(static_cast<uint32_t>(image.endRecord - directory)), u32(static_cast<uint32_t>(directory));
    u16(static_cast<uint32_t>(comment.size()));
    b += comment;
    return image;
}

// Uses the same calculation as the headers, so a test can compare it directly with the sum the
// loader takes from them.
inline uint32_t Crc(const std::string& data) {
    return crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
}
