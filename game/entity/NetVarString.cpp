/*
 * Stores a text and its last committed copy, and moves them through saved streams and network
 * buffers. The two formats count differently: a stream length leaves the terminator out, a packed
 * length includes it. Both readers build a terminated block and hand it to the string.
 */
#include "game/entity/NetVarString.h"

#include <cstring>

#include "engine/EngineUtils.h"
#include "engine/GStream.h"
#include "engine/Memory.h"
#include "engine/SortedIndex.h"
#include "game/entity/StreamIO.h"
#include "game/entity/WireBytes.h"

namespace {

bool SaveText(GStream& stream, const Str& text) {
    const uint32_t length = static_cast<uint32_t>(text.Length());
    WriteU32(stream, length);
    return WriteBytes(stream, text.Text(), length);
}

bool LoadText(GStream& stream, Str& text) {
    uint32_t length = 0;
    if (!ReadU32(stream, length)) return false;
    // Checked before the allocation, so a damaged length cannot request a huge block.
    if (length > NetVarString::kMaxLoadLength) return false;
    char* block = static_cast<char*>(TrackedNew(length + 1));
    const bool ok = stream.Read(block, length) == length;
    block[ok ? length : 0] = '\0';
    if (ok)
        text.Attach(block);
    else
        TrackedDelete(block);
    return ok;
}

} // namespace

bool NetVarString::Load(GStream& stream) {
    LoadText(stream, value);
    return LoadText(stream, last);
}

bool NetVarString::Save(GStream& stream) {
    SaveText(stream, value);
    return SaveText(stream, last);
}

uint32_t NetVarString::Pack(uint8_t* buffer, uint32_t capacity) {
    // Seven bytes are the least possible: two for the variable's index, four for the length and
    // one for the terminator.
    if (capacity < 7) return 0;
    PackIndex(buffer, capacity);
    size_t length = value.Length();
    // With capacity 20, a text of 30 is cut to 13; the length sent is 14 and the total exactly 20.
    if (length > capacity - 7) length = capacity - 7;
    const uint32_t withZero = static_cast<uint32_t>(length + 1);
    PutU32(buffer + 2, withZero);
    std::memcpy(buffer + 6, value.Text(), length);
    buffer[6 + length] = 0;
    return 6 + withZero;
}

uint32_t NetVarString::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 4) return 0;
    const uint32_t length = GetU32(data);
    // Written as a subtraction because length + 4 could wrap around; the check above keeps
    // available - 4 from doing so.
    if (length > available - 4) return 0;
    if (length == 0) return 4;
    const char* text = reinterpret_cast<const char*>(data + 4);
    const size_t kept = strnlen(text, length);
    char* block = static_cast<char*>(TrackedNew(kept + 1));
    std::memcpy(block, text, kept);
    block[kept] = '\0';
    value.Attach(block);
    // Skips all the bytes sent, even past an early zero, so the next variable is read from the
    // right place.
    return 4 + length;
}

int NetVarString::FromText(const char* text) {
    NoticeChange();
    value.Assign(text);
    return 1;
}

int NetVarString::ToText(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    SafeStrCopy(buffer, value.Text(), size);
    return static_cast<int>(std::strlen(buffer));
}

bool NetVarString::IsChanged() const {
    return CompareNoCase(value.Text(), last.Text()) != 0;
}

bool NetVarString::TestAndCommit() {
    // Going from "Door" to "door" returns false and leaves the old spelling in last.
    if (Mode() == kModeListed || !IsChanged()) return false;
    last = value;
    return true;
}
