#pragma once
// Texts and blocks of routing messages. Counts are unsigned (a 1-byte count
// runs to 255); a text longer than its count field can say is cut to fit.
#include <cstdint>
#include <string>
#include <string_view>

#include "online/core/ByteBuffer.h"
#include "online/core/ReadBuffer.h"
#include "online/core/SmartPtr.h"
#include "online/core/WriteBuffer.h"

namespace QenAPI::routing {

// A byte count of 1 byte, then the bytes.
std::string ReadNarrow(ReadBuffer& reader);
// A count of UTF-16 units in countSize (1 or 2) bytes, then the units.
std::u16string ReadWide(ReadBuffer& reader, int countSize = 2);
// A 2-byte byte count, then the bytes.
SmartPtr<ByteBuffer> ReadBlock(ReadBuffer& reader);
// Throws ReadBufferException unless count entries of at least entrySize
// bytes each can still follow: a count is checked before records are made.
void CheckCount(const ReadBuffer& reader, uint32_t count, uint32_t entrySize);

void AppendNarrow(WriteBuffer& writer, std::string_view text);
void AppendWide(WriteBuffer& writer, std::u16string_view text, int countSize = 2);
void AppendBlock(WriteBuffer& writer, const ByteBuffer* block);

} // namespace QenAPI::routing
