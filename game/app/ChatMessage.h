#pragma once
// A chat line on the wire (message 26): the 51-byte header, then the text
// with its terminating NUL. Written and checked field by field.
#include <cstdint>

#include "game/entity/NetMessageTypes.h"

inline constexpr uint32_t kChatSoundSize = 37; // 36 characters and the NUL
inline constexpr uint32_t kChatSoundOffset = 14;

struct ChatHeader {
    uint32_t recipient = 0;
    uint32_t senderCharId = 0;
    uint32_t teamOnly = 0;
    uint8_t friendly = 0;
    uint8_t down = 0;
    // Cut to 36 characters.
    const char* sound = nullptr;
};

void WriteChatHeader(const ChatHeader& header, uint8_t (&out)[kChatHeaderSize]);
// A whole message 26 payload: the header, a sound that ends within its field
// and a text that ends inside the payload.
bool IsWellFormedChat(const uint8_t* payload, uint32_t length);
