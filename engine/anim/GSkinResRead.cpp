// Reading .gsm files, with every index checked against what it indexes.
#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/anim/AnimReader.h"
#include "engine/anim/GSkinRes.h"
#include "engine/render/GTexture.h"

namespace {

constexpr uint8_t kSignatureA[16] = {0xc3, 0xea, 0x07, 0x6c, 0x99, 0x0d, 0xd2, 0x11,
                                     0x87, 0x2b, 0x00, 0x20, 0xaf, 0xe6, 0x36, 0xee};
constexpr uint8_t kSignatureB[16] = {0x72, 0xf6, 0x63, 0x1e, 0x5e, 0x47, 0xd2, 0x11,
                                     0x87, 0x99, 0x00, 0x20, 0xaf, 0xe6, 0x36, 0xee};
// Smallest stored material and grip records.
constexpr uint32_t kMinMaterialBytes = 2 + 2 + 2 + 12 + 28 + 4 + 1 + 12;
// A lower bound, used to refuse a grip count the rest of the file cannot hold: with 520 bytes
// left, at most 10 grips of 52 bytes pass.
constexpr uint32_t kMinGripBytes = 2 + 48 + 2;

SkinTextureLookup sTextureLookup = nullptr;

GResource* LookUpTexture(const char* name) {
    if (sTextureLookup) return sTextureLookup(name);
    GEngine* game = gEngineGlobals->game;
    // Loaded now: a missing file is reported while the mesh loads, not at its first draw.
    return game ? game->GetTexture(game->FindOrCreateTexture(name, true)) : nullptr;
}

// A u16 count followed by that many records of recordBytes, refused when the file cannot hold them.
template <typename Record, typename ReadOne>
bool ReadArray(AnimReader& in, std::vector<Record>& out, uint32_t recordBytes, uint32_t cap, ReadOne readOne) {
    uint16_t count;
    // The division keeps the test free of overflow and comes before the allocation. With 20 bytes
    // left and 8-byte records, a count of 2 passes and 3 is refused. recordBytes is the size in
    // the file, which can differ from sizeof(Record).
    if (!in.U16(count) || count > cap || in.Remaining() / recordBytes < count) return false;
    out.assign(count, Record{});
    for (Record& r : out)
        if (!readOne(r)) return false;
    return true;
}

bool ReadWords(AnimReader& in, uint16_t* words, int n) {
    for (int i = 0; i < n; ++i)
        if (!in.U16(words[i])) return false;
    return true;
}

} // namespace

void SetSkinTextureLookup(SkinTextureLookup lookup) {
    sTextureLookup = lookup;
}

bool GSkinRes::ReadGsm(GStream& stream) {
    // Materials, grips and grippers are appended while reading, so a second read into the same
    // object must start from empty lists.
    FreeData();
    AnimReader in(stream);
    uint8_t signature[16];
    if (!in.Bytes(signature, sizeof signature)) return false;
    // Only files with kSignatureB store a version. One with kSignatureA keeps the 1 set here,
    // which is below kOldestVersion, so it is refused with the message about an older version.
    uint16_t version = 1;
    if (std::memcmp(signature, kSignatureB, sizeof signature) == 0) {
        if (!in.U16(version)) return false;
    } else if (std::memcmp(signature, kSignatureA, sizeof signature) != 0) {
        return false;
    }
    if (version < kOldestVersion) {
        GEngine::Error(nullptr, "Error during load of GSM file %s.  Version is older than required version.", name);
        return false;
    }
    if (version > kNewestVersion) {
        GEngine::Warning(nullptr, "GSM file %s is more recent than the executable.", name);
        return false;
    }
    skeleton = std::make_unique<GSkeleton>(nullptr, "default");
    if (!skeleton->ReadBlock(stream)) return false;
    // The lock is held for as long as the mesh keeps the skeleton; FreeData releases it.
    skeleton->Lock();
    return ReadMesh(stream);
}

// Reads the sections strictly in file order, since no section has an offset of its own. Each count
// is tested against the bytes left before memory is set aside for it. The readers made here, in
// ReadGsm and in the records' ReadFrom all advance the same stream, so AnimReader must not read
// ahead of what it returns.
bool GSkinRes::ReadMesh(GStream& stream) {
    AnimReader in(stream);
    // Fills a record as four consecutive words, which holds only for structs made of exactly four
    // uint16_t fields in file order. Adding or reordering a field in one of them breaks the
    // reading.
    const auto words4 = [&](auto& r) { return ReadWords(in, reinterpret_cast<uint16_t*>(&r), 4); };
    if (!ReadArray(in, boneRanges, 8, 0xFFFF, words4)) return false;
    if (!ReadArray(in, positions, 12, kMaxEntries,
                   [&](GVector& p) { return in.F32(p.x) && in.F32(p.y) && in.F32(p.z); }))
        return false;
    uint16_t w;
    uint32_t blendBytes;
    if (!in.U16(w) || !in.U32(blendBytes) || in.Remaining() < blendBytes) return false;
    // Rigid and blended positions share one numbering, so the limit applies to their sum: 2000
    // rigid and 501 blended ones are refused.
    if (positions.size() + w > kMaxEntries) return false;
    blendedCount = w;
    blendData.assign(blendBytes, 0);
    if (!in.Bytes(blendData.data(), blendBytes)) return false;
    if (!ReadArray(in, texCoords, 8, 0xFFFF, [&](GSkinTexCoord& t) { return in.F32(t.u) && in.F32(t.v); }))
        return false;
    if (!ReadArray(in, corners, 8, kMaxEntries, words4)) return false;
    // A face takes 6 bytes in the file but 8 in memory, because visibility is not stored; words4
    // would swallow the first corner of the next face.
    if (!ReadArray(in, faces, 6, kMaxEntries, [&](GSkinFace& f) {
            f.visibility = 0;
            return ReadWords(in, f.corners, 3);
        }))
        return false;
    if (!ReadArray(in, groups, 8, 0xFFFF, words4)) return false;
    uint32_t normalWords;
    if (!in.U32(normalWords) || in.Remaining() / 2 < normalWords) return false;
    normalData.assign(normalWords, 0);
    if (!ReadWords(in, normalData.data(), static_cast<int>(normalWords))) return false;

    uint16_t textureCount;
    if (!in.U16(textureCount) || in.Remaining() / 4 < textureCount) return false;
    textures.assign(textureCount, nullptr);
    for (GResource*& texture : textures) {
        char fileName[AnimReader::kMaxNameLength + 1];
        uint16_t unused;
        if (!in.Name(fileName, sizeof fileName) || !in.U16(unused)) return false;
        // Folders in the name are those of the machine the model was made on.
        const char* base = std::strrchr(fileName, '\\');
        // Only the part after the last backslash is looked up, so "art\skin.bmp" becomes
        // "skin.bmp". A null result is kept, and its groups sort as untextured.
        texture = LookUpTexture(base ? base + 1 : fileName);
    }

    uint16_t materialCount;
    if (!in.U16(materialCount) || in.Remaining() / kMinMaterialBytes < materialCount) return false;
    for (uint16_t i = 0; i < materialCount; ++i) {
        auto material = std::make_unique<GSkinMaterial>();
        // Materials refer to textures by index, so the texture list has to be complete by now.
        if (!material->ReadFrom(stream, textures.data(), textureCount)) return false;
        materials.push_back(std::move(material));
    }
    // The loop goes on after a bad index so that every faulty group is reported before the mesh is
    // refused.
    bool groupsValid = true;
    for (const GSkinGroup& group : groups) {
        if (group.material < materials.size()) continue;
        GEngine::Error(nullptr, "Skin %s: Material index %d is out of range", name, group.material);
        groupsValid = false;
    }
    if (!groupsValid) return false;

    for (auto* list : {&grips, &grippers}) {
        uint16_t count;
        if (!in.U16(count) || in.Remaining() / kMinGripBytes < count) return false;
        for (uint16_t i = 0; i < count; ++i) {
            auto grip = std::make_unique<GSkinGrip>();
            if (!grip->ReadFrom(stream)) return false;
            list->push_back(std::move(grip));
        }
    }
    // CheckIndices compares corner normals with NormalCount, which is zero until DecodeNormalLists
    // has filled normalStart. Sorting comes last, on groups whose material indices passed the test
    // above.
    if (!DecodeBlends() || !DecodeNormalLists() || !CheckIndices()) return false;
    SortGroups();
    return true;
}

// Unpacks blendData, where each vertex is a 16-bit influence count followed by 6 bytes per
// influence: a 16-bit position and a 32-bit float, low byte first. A vertex with two influences
// thus takes 2 + 12 = 14 bytes. The influences of all vertices lie end to end, so a reader finds a
// vertex's first one by summing the blendCounts before it.
bool GSkinRes::DecodeBlends() {
    const uint32_t total = PositionCount();
    size_t at = 0;
    blendCounts.assign(blendedCount, 0);
    influences.clear();
    for (uint32_t v = 0; v < blendedCount; ++v) {
        // at never passes the end of the data, so this unsigned subtraction cannot wrap.
        if (blendData.size() - at < 2) return false;
        const uint16_t c = static_cast<uint16_t>(blendData[at] | (blendData[at + 1] << 8));
        at += 2;
        if ((blendData.size() - at) / 6 < c) return false;
        blendCounts[v] = c;
        for (uint16_t i = 0; i < c; ++i, at += 6) {
            GSkinInfluence influence;
            influence.position = static_cast<uint16_t>(blendData[at] | (blendData[at + 1] << 8));
            const uint32_t bits =
                static_cast<uint32_t>(blendData[at + 2]) | (static_cast<uint32_t>(blendData[at + 3]) << 8) |
                (static_cast<uint32_t>(blendData[at + 4]) << 16) | (static_cast<uint32_t>(blendData[at + 5]) << 24);
            std::memcpy(&influence.weight, &bits, sizeof bits);
            if (influence.position >= total) return false;
            influences.push_back(influence);
        }
    }
    return true;
}

// Records where each normal's face list begins, since lists of varying length cannot be found by
// multiplication. For the words 2, 1, 0, 2, 0, 1 there are two lists: the first starts at 1 and
// holds face 0, the second starts at 3 and holds faces 0 and 1, so normalStart becomes {1, 3}.
// Empty data means no normals and is accepted.
bool GSkinRes::DecodeNormalLists() {
    normalStart.clear();
    if (normalData.empty()) return true;
    const uint32_t n = normalData[0];
    if (n > kMaxEntries) return false;
    size_t at = 1;
    normalStart.reserve(n);
    for (uint32_t k = 0; k < n; ++k) {
        if (at >= normalData.size()) return false;
        const uint32_t c = normalData[at];
        if (normalData.size() - at - 1 < c) return false;
        for (uint32_t i = 0; i < c; ++i)
            if (normalData[at + 1 + i] >= faces.size()) return false;
        normalStart.push_back(static_cast<uint32_t>(at));
        at += 1 + c;
    }
    return true;
}

bool GSkinRes::CheckIndices() const {
    const size_t bones = skeleton->bones.size();
    for (const GSkinBoneRange& range : boneRanges) {
        // A range that has no bone or covers no positions is passed over, so its other fields may
        // hold anything.
        if (range.bone == GSkinBoneRange::kNoBone || range.count == 0) continue;
        if (range.bone >= bones || static_cast<uint32_t>(range.first) + range.count > positions.size()) return false;
    }
    for (const GSkinCorner& c : corners)
        if ((c.texCoord >= texCoords.size() && !texCoords.empty()) || c.position >= PositionCount() ||
            c.normal >= NormalCount())
            return false;
    for (const GSkinFace& f : faces)
        for (uint16_t corner : f.corners)
            if (corner >= corners.size()) return false;
    // The 32-bit sum keeps firstFace 65535 with one face at 65536 instead of letting it wrap to 0.
    for (const GSkinGroup& g : groups)
        if (static_cast<uint32_t>(g.firstFace) + g.faceCount > faces.size()) return false;
    for (const auto* list : {&grips, &grippers})
        for (const auto& grip : *list)
            if (grip->bone >= bones) return false;
    return true;
}
