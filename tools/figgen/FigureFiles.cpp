/*
 * Lays out mesh and animation descriptions as the bytes of .gsm and .gsa files. WriteGsm and
 * WriteGsa each fill a local Writer strictly in file order and return its buffer, sharing the
 * skeleton block and the length-prefixed names. Counts go ahead of their lists as 16-bit words,
 * and values are written as given, so callers must keep lists to 65535 entries and indices
 * consistent.
 */
#include "tools/figgen/FigureFiles.h"

#include <cstring>

namespace figgen {
namespace {

constexpr uint8_t kGsaSignature[16] = {0xcf, 0xd0, 0x09, 0xa8, 0x2a, 0x1f, 0xd2, 0x11,
                                       0x87, 0x49, 0x00, 0x20, 0xaf, 0xe6, 0x36, 0xee};
constexpr uint8_t kGsmSignatureA[16] = {0xc3, 0xea, 0x07, 0x6c, 0x99, 0x0d, 0xd2, 0x11,
                                        0x87, 0x2b, 0x00, 0x20, 0xaf, 0xe6, 0x36, 0xee};
constexpr uint8_t kGsmSignatureB[16] = {0x72, 0xf6, 0x63, 0x1e, 0x5e, 0x47, 0xd2, 0x11,
                                        0x87, 0x99, 0x00, 0x20, 0xaf, 0xe6, 0x36, 0xee};

class Writer {
public:
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + n);
    }
    void U8(uint8_t v) { out.push_back(v); }
    // Keeps the low 16 bits, so a count of 65537 would be stored as 1.
    void U16(uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Copies the bit pattern rather than converting the value: 1.0f goes out as 00 00 80 3f.
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    void Vec(const Vec3& v) { F32(v.x), F32(v.y), F32(v.z); }
    void Rotation(const Quat& q) { F32(q.x), F32(q.y), F32(q.z), F32(q.w); }
    // No terminator is stored, unlike the event strings in WriteGsa; an empty name is just a zero
    // length.
    void Name(const std::string& s) {
        U16(static_cast<uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    void Skeleton(const SkeletonDesc& s) {
        U16(static_cast<uint32_t>(s.tracks.size()));
        for (const TrackDesc& t : s.tracks) {
            U16(t.bone);
            Name(t.name);
        }
        U16(static_cast<uint32_t>(s.bones.size()));
        for (size_t i = 0; i < s.bones.size(); ++i) {
            const BoneDesc& b = s.bones[i];
            U16(static_cast<uint32_t>(i));
            Name(b.name);
            U16(b.parent);
            Vec(b.offset);
            Rotation(b.rotation);
        }
    }
    template <size_t N> void Words(const std::array<uint16_t, N>& words) {
        for (uint16_t w : words)
            U16(w);
    }
    void Grip(const GripDesc& g) {
        Name(g.name);
        for (float f : g.placement)
            F32(f);
        U16(g.bone);
    }

    std::vector<uint8_t> out;
};

} // namespace

uint16_t HitColour(uint32_t code) {
    // Each channel keeps its top five bits and bit 15 stays clear: code 0x0000ff is red 255, 255 /
    // 8 = 31, giving 0x7c00. Codes that differ only in a channel's low three bits get the same
    // colour.
    const uint32_t r = code & 0xFF, g = (code >> 8) & 0xFF, b = (code >> 16) & 0xFF;
    return static_cast<uint16_t>(((r / 8) << 10) | ((g / 8) << 5) | (b / 8));
}

std::vector<uint8_t> WriteGsm(const MeshDesc& m) {
    Writer w;
    // With signature A the version field is ignored and the skeleton starts straight at byte 16.
    if (m.oldSignature) {
        w.Bytes(kGsmSignatureA, 16);
    } else {
        w.Bytes(kGsmSignatureB, 16);
        w.U16(m.version);
    }
    w.Skeleton(m.skeleton);
    w.U16(static_cast<uint32_t>(m.boneRanges.size()));
    for (const auto& r : m.boneRanges)
        w.Words(r);
    w.U16(static_cast<uint32_t>(m.positions.size()));
    for (const Vec3& p : m.positions)
        w.Vec(p);
    // Built in a separate buffer because the byte size precedes the data: one list with two
    // influences takes 2 + 2 * 6 = 14 bytes.
    Writer blends;
    for (const auto& influences : m.blends) {
        blends.U16(static_cast<uint32_t>(influences.size()));
        for (const Influence& i : influences) {
            blends.U16(i.position);
            blends.F32(i.weight);
        }
    }
    w.U16(static_cast<uint32_t>(m.blends.size()));
    w.U32(static_cast<uint32_t>(blends.out.size()));
    w.Bytes(blends.out.data(), blends.out.size());
    w.U16(static_cast<uint32_t>(m.texCoords.size()));
    for (const auto& t : m.texCoords)
        w.F32(t[0]), w.F32(t[1]);
    w.U16(static_cast<uint32_t>(m.corners.size()));
    for (const auto& c : m.corners)
        w.Words(c);
    w.U16(static_cast<uint32_t>(m.faces.size()));
    for (const auto& f : m.faces)
        w.Words(f);
    w.U16(static_cast<uint32_t>(m.groups.size()));
    for (const auto& g : m.groups)
        w.Words(g);
    // Counted in 16-bit words, not bytes: one for the list count, then a length word plus the
    // entries of each list. A box with 24 lists of two faces gives 1 + 24 * 3 = 73.
    uint32_t normalWords = 1;
    for (const auto& list : m.normalLists)
        normalWords += 1 + static_cast<uint32_t>(list.size());
    w.U32(normalWords);
    w.U16(static_cast<uint32_t>(m.normalLists.size()));
    for (const auto& list : m.normalLists) {
        w.U16(static_cast<uint32_t>(list.size()));
        for (uint16_t f : list)
            w.U16(f);
    }
    w.U16(static_cast<uint32_t>(m.textures.size()));
    for (const std::string& t : m.textures) {
        w.Name(t);
        w.U16(0);
    }
    w.U16(static_cast<uint32_t>(m.materials.size()));
    for (const MaterialDesc& mat : m.materials) {
        w.Name(mat.name);
        w.U16(static_cast<uint32_t>(mat.textures.size()));
        for (const TextureRef& ref : mat.textures)
            w.U16(ref.mapping), w.U16(ref.texture);
        w.U16(mat.style);
        for (float c : mat.colour)
            w.F32(c);
        // These zeros hold fixed places in the record; without them transparency and all that
        // follows would shift.
        for (int i = 0; i < 7; ++i)
            w.F32(0.0f);
        w.F32(mat.transparency);
        w.U8(0);
        for (int i = 0; i < 3; ++i)
            w.F32(0.0f);
    }
    w.U16(static_cast<uint32_t>(m.grips.size()));
    for (const GripDesc& g : m.grips)
        w.Grip(g);
    w.U16(static_cast<uint32_t>(m.grippers.size()));
    for (const GripDesc& g : m.grippers)
        w.Grip(g);
    return w.out;
}

std::vector<uint8_t> WriteGsa(const AnimDesc& a) {
    Writer w;
    w.Bytes(kGsaSignature, 16);
    w.U16(a.version);
    w.U16(0), w.U16(0), w.U16(0);
    w.Skeleton(a.skeleton);
    // No count is written, so the tags must match the tracks one for one: missing tags become 0
    // and surplus ones are dropped.
    for (size_t i = 0; i < a.skeleton.tracks.size(); ++i)
        w.U16(i < a.trackTags.size() ? a.trackTags[i] : 0);
    w.U16(static_cast<uint32_t>(a.boneMap.size()));
    for (uint16_t b : a.boneMap)
        w.U16(b);
    if (a.omitKeys) return w.out;
    w.U16(static_cast<uint32_t>(a.keys.size()));
    // Translations and rotations carry no counts of their own, so a key needs one translation per
    // track and one rotation per bone, or per bone-map entry when there is a map. One too few
    // would shift everything after it.
    for (const KeyDesc& k : a.keys) {
        w.Vec(k.root);
        w.Rotation(k.rootRotation);
        for (const Vec3& t : k.translations)
            w.Vec(t);
        for (const Quat& q : k.rotations)
            w.Rotation(q);
        // Version 0x401 has no event count at all, so events on such keys are dropped.
        if (a.version >= 0x402) {
            w.U16(static_cast<uint32_t>(k.events.size()));
            for (const std::string& e : k.events) {
                // The stored length counts the terminating zero.
                w.U16(static_cast<uint32_t>(e.size() + 1));
                w.Bytes(e.c_str(), e.size() + 1);
            }
        }
    }
    return w.out;
}

} // namespace figgen
