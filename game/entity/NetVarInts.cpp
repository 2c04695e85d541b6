/*
 * Stream, wire and text forms of the integer variables. Streams hold the current value followed by
 * the committed one. Unpacking sets both, so that a received number does not count as a local
 * change, and text that does not parse leaves the variable as it was.
 */
#include "game/entity/NetVarInts.h"

#include "game/entity/StreamIO.h"
#include "game/entity/VarText.h"
#include "game/entity/WireBytes.h"

#include "engine/GStream.h"

bool NetVarU8::Load(GStream& stream) {
    // The second byte is read only if the first one arrived.
    return stream.Read(&value, 1) == 1 && stream.Read(&last, 1) == 1;
}

bool NetVarU8::Save(GStream& stream) {
    stream.Write(&value, 1);
    return stream.Write(&last, 1) == 1;
}

uint32_t NetVarU8::Unpack(const uint8_t* data, uint32_t available) {
    // Returning 0 tells the caller that no bytes were used and nothing changed.
    if (available < 1) return 0;
    value = last = data[0];
    return 1;
}

int NetVarU8::FromText(const char* text) {
    int number;
    if (!ScanInt(text, number)) return 0;
    NoticeChange();
    // Out-of-range numbers wrap: 300 is stored as 44 and -1 as 255.
    value = static_cast<uint8_t>(number);
    return 1;
}

int NetVarU8::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "%u", static_cast<unsigned>(value));
}

int NetVarS8::ToText(char* buffer, size_t size) {
    // A stored 255 prints as -1.
    return FormatVarText(buffer, size, "%d", static_cast<int>(Signed()));
}

bool NetVarU16::Load(GStream& stream) {
    ReadU16(stream, value);
    return ReadU16(stream, last);
}

bool NetVarU16::Save(GStream& stream) {
    WriteU16(stream, value);
    return WriteU16(stream, last);
}

uint32_t NetVarU16::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 2) return 0;
    value = last = GetU16(data);
    return 2;
}

int NetVarU16::FromText(const char* text) {
    int number;
    if (!ScanInt(text, number)) return 0;
    NoticeChange();
    // The same wrapping at 16 bits: 70000 is stored as 4464.
    value = static_cast<uint16_t>(number);
    return 1;
}

int NetVarU16::ToText(char* buffer, size_t size) {
    // Values from 32768 up print as negative: 65535 gives -1.
    return FormatVarText(buffer, size, "%d", static_cast<int>(Signed()));
}

bool NetVarInt::Load(GStream& stream) {
    uint32_t v = 0, l = 0;
    const bool first = ReadU32(stream, v);
    const bool ok = ReadU32(stream, l);
    // Each field is replaced only if its own read succeeded, so a short stream does not put the
    // placeholder 0 into it.
    if (first) value = static_cast<int32_t>(v);
    if (ok) last = static_cast<int32_t>(l);
    return ok;
}

bool NetVarInt::Save(GStream& stream) {
    WriteU32(stream, static_cast<uint32_t>(value));
    return WriteU32(stream, static_cast<uint32_t>(last));
}

uint32_t NetVarInt::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 4) return 0;
    // The wire carries the bits unsigned; the cast brings the sign back.
    value = last = static_cast<int32_t>(GetU32(data));
    return 4;
}

int NetVarInt::FromText(const char* text) {
    int number;
    if (!ScanInt(text, number)) return 0;
    NoticeChange();
    value = number;
    return 1;
}

int NetVarInt::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "%d", static_cast<int>(value));
}
