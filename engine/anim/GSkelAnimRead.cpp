// Reading .gsa files.
#include <cstring>

#include "engine/GEngine.h"
#include "engine/anim/AnimReader.h"
#include "engine/anim/GSkelAnim.h"
#include "engine/anim/GSkeleton.h"

namespace {

// ReadGsa rejects a file that does not begin with these 16 bytes.
constexpr uint8_t kGsaSignature[16] = {0xcf, 0xd0, 0x09, 0xa8, 0x2a, 0x1f, 0xd2, 0x11,
                                       0x87, 0x49, 0x00, 0x20, 0xaf, 0xe6, 0x36, 0xee};

} // namespace

// Reads in file order: signature, version, skeleton block, track tags, bone map, keys. Members are
// filled along the way, so a false return can leave some of them set.
bool GSkelAnim::ReadGsa(GStream& stream) {
    AnimReader in(stream);
    uint8_t signature[16];
    if (!in.Bytes(signature, sizeof signature) || std::memcmp(signature, kGsaSignature, sizeof signature) != 0)
        return false;
    uint16_t version;
    if (!in.U16(version)) return false;
    if (version < kOldestVersion) {
        GEngine::Error(nullptr, "Error during load of GSA file %s.  Version is older than required version.", name);
        return false;
    }
    if (version > kNewestVersion) {
        GEngine::Warning(nullptr,
                         "GSA file %s is more recent than the executable.  You probably need a more recent build "
                         "of the game.",
                         name);
        return false;
    }
    if (!in.Skip(6)) return false;

    // A temporary skeleton that takes the stream past the block and supplies the bone and track
    // counts; its bones are not kept.
    GSkeleton skeleton(nullptr, "temp");
    if (!skeleton.ReadBlock(stream)) return false;
    skeleton.Lock();
    skeletonBoneCount = static_cast<uint16_t>(skeleton.GetBoneCount());
    translationTrackCount = static_cast<uint32_t>(skeleton.GetTrackCount());
    const uint32_t a = translationTrackCount;
    // Dividing the bytes left avoids an overflowing product and refuses the count before
    // allocating: 199 bytes hold 99 tags, so 100 fail.
    if (in.Remaining() / 2 < a) return false;
    trackTags.assign(a, 0);
    for (uint16_t& tag : trackTags)
        if (!in.U16(tag)) return false;

    uint16_t m;
    if (!in.U16(m)) return false;
    boneMap.clear();
    inverseMap.clear();
    trackCount = 0;
    if (m > 0) {
        if (in.Remaining() / 2 < m) return false;
        boneMap.assign(m, 0);
        // The range check also keeps the inverseMap writes below within bounds.
        for (uint16_t& bone : boneMap)
            if (!in.U16(bone) || bone >= skeletonBoneCount) return false;
        // The map {0, 4} over six bones gives bone 0 track 0, bone 4 track 1 and the others
        // kNoBone. If a bone is listed twice, the later track wins.
        inverseMap.assign(skeletonBoneCount, kNoBone);
        for (uint16_t i = 0; i < m; ++i)
            inverseMap[boneMap[i]] = i;
        trackCount = m;
    }

    uint16_t k;
    // A file that ends after the bone map is an animation without keys.
    if (!in.U16(k)) return true;
    const uint16_t t = m > 0 ? m : skeletonBoneCount;
    // Every key holds at least its root, translations and rotations: refuse a count the file cannot hold.
    const uint64_t minKeyBytes = 28 + 12ull * a + 16ull * t;
    if (static_cast<uint64_t>(in.Remaining()) < minKeyBytes * k) return false;
    keys.clear();
    keys.resize(k);
    keyCount = k;
    for (GSkelAnimKey& key : keys) {
        key.rotationCount = t;
        // ReadKey reads as many rotations as this array holds, so it must be sized first.
        key.rotations.assign(t, kIdentityQuat);
    }
    for (GSkelAnimKey& key : keys)
        if (!ReadKey(stream, key, version)) return false;
    // The early returns skip this; the skeleton's destructor zeroes the lock count itself.
    skeleton.Unlock();
    return true;
}

bool GSkelAnim::ReadKey(GStream& stream, GSkelAnimKey& key, uint16_t version) {
    AnimReader in(stream);
    float root[7];
    if (!in.F32s(root, 7)) return false;
    key.rootPosition = {root[0], root[1], root[2]};
    key.rootRotation = {root[3], root[4], root[5], root[6]};
    // The cast loses nothing, since ReadBlock refuses more than kMaxTracks tracks.
    key.SetTranslationCount(static_cast<uint16_t>(translationTrackCount));
    for (GVector& v : key.translations)
        if (!in.F32(v.x) || !in.F32(v.y) || !in.F32(v.z)) return false;
    for (GQuat& q : key.rotations)
        if (!in.F32(q.x) || !in.F32(q.y) || !in.F32(q.z) || !in.F32(q.w)) return false;
    // Version 0x401 keys end at the rotations; reading a count here would consume the start of the
    // next key.
    if (version < kEventVersion) return true;
    uint16_t eventCount;
    if (!in.U16(eventCount)) return false;
    for (uint16_t e = 0; e < eventCount; ++e) {
        uint16_t length;
        // The longest accepted length is 298, so the zero added below fits the 300-byte buffer.
        if (!in.U16(length) || length >= kMaxEventLength) return false;
        char text[kMaxEventLength + 1];
        if (!in.Bytes(text, length)) return false;
        text[length] = '\0';
        key.AddEvent(text);
    }
    return true;
}
