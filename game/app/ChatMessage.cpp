/*
 * Writes the fixed chat header into a byte buffer and checks that a received payload has both its
 * strings terminated.
 */
#include "game/app/ChatMessage.h"

#include <cstring>

#include "game/entity/WireBytes.h"

void WriteChatHeader(const ChatHeader& header, uint8_t (&out)[kChatHeaderSize]) {
    // Zeroing first also supplies the sound's NUL and the padding behind it, since the copy below
    // writes no terminator.
    std::memset(out, 0, sizeof out);
    PutU32(out, header.recipient);
    PutU32(out + 4, header.senderCharId);
    PutU32(out + 8, header.teamOnly);
    out[12] = header.friendly;
    out[13] = header.down;
    const char* sound = header.sound ? header.sound : "";
    for (uint32_t i = 0; i + 1 < kChatSoundSize && sound[i]; ++i)
        out[kChatSoundOffset + i] = static_cast<uint8_t>(sound[i]);
}

bool IsWellFormedChat(const uint8_t* payload, uint32_t length) {
    if (!payload || length < kChatHeaderSize) return false;
    if (!std::memchr(payload + kChatSoundOffset, 0, kChatSoundSize)) return false;
    return std::memchr(payload + kChatHeaderSize, 0, length - kChatHeaderSize) != nullptr;
}
