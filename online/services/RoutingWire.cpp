/*
 * Reads and writes the counted texts and byte blocks of routing messages. The readers take a count
 * and then that much content; the writers first cut the content to what the count field can hold,
 * so that count and content agree.
 */
#include "online/services/RoutingWire.h"

#include <algorithm>

namespace QenAPI::routing {

namespace {

uint32_t ReadCount(ReadBuffer& reader, int countSize) {
    return countSize == 1 ? reader.ReadByte() : reader.ReadShort();
}

uint32_t MaxCount(int countSize) {
    return countSize == 1 ? 0xFFu : 0xFFFFu;
}

} // namespace

std::string ReadNarrow(ReadBuffer& reader) {
    const uint32_t n = reader.ReadByte();
    const uint8_t* p = reader.ReadBytes(n);
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::u16string ReadWide(ReadBuffer& reader, int countSize) {
    const uint32_t count = ReadCount(reader, countSize);
    const uint8_t* p = reader.ReadBytes(count * 2);
    std::u16string text(count, u'\0');
    // Units arrive low byte first: the bytes 34 12 (hex) become 0x1234, whatever the host's byte
    // order.
    for (uint32_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return text;
}

SmartPtr<ByteBuffer> ReadBlock(ReadBuffer& reader) {
    const uint32_t n = reader.ReadShort();
    const uint8_t* p = reader.ReadBytes(n);
    return SmartPtr<ByteBuffer>(new ByteBuffer(p, n, false));
}

void CheckCount(const ReadBuffer& reader, uint32_t count, uint32_t entrySize) {
    // Widened to 64 bits because a 32-bit product could wrap: 0x40000000 entries of 4 bytes would
    // come out as 0 and pass.
    if (uint64_t(count) * entrySize > reader.Remaining()) throw ReadBufferException();
}

void AppendNarrow(WriteBuffer& writer, std::string_view text) {
    writer.AppendString(text.substr(0, MaxCount(1)), 1);
}

void AppendWide(WriteBuffer& writer, std::u16string_view text, int countSize) {
    writer.AppendWString(text.substr(0, MaxCount(countSize)), countSize);
}

void AppendBlock(WriteBuffer& writer, const ByteBuffer* block) {
    // A null block is written like an empty one, as a bare zero count.
    const uint32_t n = block ? std::min(block->GetLength(), MaxCount(2)) : 0;
    writer.AppendShort(static_cast<uint16_t>(n));
    if (n != 0) writer.AppendBytes(block->GetData(), n);
}

} // namespace QenAPI::routing
