#pragma once
// Message 88 as the server sends it: the 15-byte record of a shot's ends, its
// ammunition and role byte, then the hit records. Inline so that the shot path,
// which sends one for every round, builds it in place.
#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/DebugPrint.h"
#include "engine/math/GVector.h"
#include "game/app/GameServices.h"
#include "game/entity/EntityGames.h"
#include "game/entity/WireBytes.h"

inline constexpr int32_t kShotTraceMessageType = 88;
inline constexpr uint32_t kShotTraceHitRecordBytes = 8;
inline constexpr int kShotTraceSendMode = 1;

// A coordinate to the nearest signed 16-bit integer, halves away from zero;
// out of range ones stop at the ends, NaN gives 0.
inline uint16_t ToWireCoordinate(float value) {
    // As std::round, without the library call or branches. The fraction of a float this small is exact.
    const float clamped = value == value ? std::min(std::max(value, -32768.0f), 32767.0f) : 0.0f;
    const int32_t whole = static_cast<int32_t>(clamped);
    const float fraction = clamped - static_cast<float>(whole);
    const int32_t rounded = whole + (fraction >= 0.5f ? 1 : 0) - (fraction <= -0.5f ? 1 : 0);
    return static_cast<uint16_t>(static_cast<int16_t>(rounded));
}

// The six coordinates of a shot's ends as ToWireCoordinate gives them, little-endian.
inline void PutWireCoordinates(uint8_t* out, const GVector& start, const GVector& end) {
#if defined(__SSE2__) && (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
    // Four lanes at a time, each lane the scalar steps: NaN to 0, clamp, truncate, step a half away from zero.
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    const __m128 half = _mm_set1_ps(0.5f), minusHalf = _mm_set1_ps(-0.5f);
    auto round = [&](__m128 v) {
        v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
        v = _mm_min_ps(_mm_max_ps(v, lo), hi);
        const __m128i whole = _mm_cvttps_epi32(v);
        const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
        const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, half));
        const __m128i down = _mm_castps_si128(_mm_cmple_ps(fraction, minusHalf));
        return _mm_add_epi32(_mm_sub_epi32(whole, up), down);
    };
    const __m128i first = round(_mm_setr_ps(start.x, start.y, start.z, end.x));
    const __m128i second = round(_mm_setr_ps(end.y, end.z, 0.0f, 0.0f));
    // In range already, so the saturating pack keeps every value.
    alignas(16) uint8_t packed[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(packed), _mm_packs_epi32(first, second));
    std::memcpy(out, packed, 12);
#else
    const float points[6] = {start.x, start.y, start.z, end.x, end.y, end.z};
    for (int i = 0; i < 6; ++i)
        PutU16(out + 2 * i, ToWireCoordinate(points[i]));
#endif
}

// The debug note of a shot trace, for a scripted run to tell where the shots went.
void NoteShotTrace(uint16_t id, const GVector& start, const GVector& end);

// BroadcastShotTrace with the server at hand.
inline void SendShotTrace(EntityServerGame& server, const GVector& start, const GVector& end, uint16_t id,
                          uint8_t flagByte, int32_t extraFlag, int32_t recordCount, const void* records) {
    uint8_t record[kShotTraceRecordSize];
    PutWireCoordinates(record, start, end);
    PutU16(record + 12, id);
    record[14] = static_cast<uint8_t>(extraFlag ? flagByte | 0x80 : flagByte);
    const uint32_t extraBytes =
        records && recordCount > 0 ? static_cast<uint32_t>(recordCount) * kShotTraceHitRecordBytes : 0;
    if (DebugNotesListened()) NoteShotTrace(id, start, end);
    server.SendToAllClients(kShotTraceMessageType, record, sizeof record, extraBytes ? records : nullptr, extraBytes,
                            kShotTraceSendMode);
}
