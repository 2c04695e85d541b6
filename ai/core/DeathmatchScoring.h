#pragma once
// Where the deathmatch score messages go. The message is a 12-byte record
// {points, the receiver's mCharID, the other party's mCharID or -1}, each a
// little-endian 32-bit word, then the text key with its terminating zero. The
// server game sends it to the receiver's client; tests install their own sink.
#include <cstdint>
#include <functional>

inline constexpr int32_t kScoreMessageType = 94;
inline constexpr uint32_t kScoreRecordSize = 12;

// The whole payload (record and key) for the client id, with the message flags.
using ScoreMessageSink = std::function<void(int32_t clientId, const uint8_t* payload, uint32_t length, int flags)>;
// Null: the running server game.
void SetScoreMessageSink(ScoreMessageSink sink);
