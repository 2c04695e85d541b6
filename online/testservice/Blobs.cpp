/*
 * Turns certificates and public-key blocks into signed byte strings and reads them back. A Pack
 * function writes the header and body, and SignBlob puts the signer's signature behind them.
 * Reading runs the other way: a Read function fills the struct and reports where the signed part
 * ends, and SignedByOneOf cuts the blob there to try the keys. The Read functions neither check
 * the signature nor compare the expiry with a clock, so a caller that needs either must do it as a
 * further step.
 */
#include "online/testservice/Blobs.h"

namespace testservice {

namespace {

void Header(ByteWriter& w, const BlobHeader& h) {
    w.U16(h.family).U32(h.issued).U32(h.expires);
}

void Section(ByteWriter& w, uint16_t type, const Bytes& content) {
    w.U16(type).U16(static_cast<uint16_t>(content.size())).Raw(content);
}

} // namespace

Bytes PackCertificate(const Certificate1& cert) {
    ByteWriter w;
    Header(w, cert.header);
    w.U32(cert.userId).U32(cert.communityId).U16(cert.trust).Blob16(cert.publicKey);
    return w.Take();
}

Bytes PackCertificate(const Certificate2& cert) {
    ByteWriter w;
    Header(w, cert.header);
    // The 1 stands for the identity section, which is written even when the maps are empty: two
    // data items and one attribute give 4.
    w.U16(static_cast<uint16_t>(1 + cert.dataItems.size() + cert.attributes.size()));
    ByteWriter identity;
    identity.U32(cert.userId).Blob16(cert.publicKey).Wide16(cert.userName);
    identity.U8(static_cast<uint8_t>(cert.trusts.size()));
    for (const auto& [community, trust] : cert.trusts)
        identity.U32(community).U16(trust);
    Section(w, 0, identity.Data());
    for (const auto& [key, data] : cert.dataItems) {
        ByteWriter item;
        item.U32(key).Blob16(data);
        Section(w, 1, item.Data());
    }
    for (const auto& [name, value] : cert.attributes) {
        ByteWriter attr;
        attr.Wide16(name).Wide16(value);
        Section(w, 2, attr.Data());
    }
    return w.Take();
}

Bytes PackKeyBlock(const PubKeyBlock& block) {
    ByteWriter w;
    Header(w, block.header);
    w.U16(block.blockId).U16(static_cast<uint16_t>(block.publicKeys.size()));
    for (const Bytes& key : block.publicKeys)
        w.Blob16(key);
    return w.Take();
}

Bytes SignBlob(const Bytes& unsigned_, const DLKeyPair& signer) {
    const Bytes signature = signer.Sign(unsigned_);
    // An empty result tells the caller that nothing was signed, so unsigned bytes are not handed
    // on as a finished blob.
    if (signature.empty()) return {};
    Bytes out = unsigned_;
    out.insert(out.end(), signature.begin(), signature.end());
    return out;
}

namespace {

bool ReadHeader(ByteReader& r, BlobHeader& h) {
    return r.U16(h.family) && r.U32(h.issued) && r.U32(h.expires);
}

// Parses into a throwaway pair. It proves that four integers read and the first is not zero, not
// that they make a mathematically valid key.
bool KeyLoads(const Bytes& der) {
    DLKeyPair key;
    return key.ReadPublic(der);
}

} // namespace

bool ReadCertificate(const Bytes& blob, Certificate1& cert, size_t& signedLength) {
    ByteReader r(blob);
    ReadHeader(r, cert.header);
    // The single results are dropped because a failed reader stays failed; r.Ok() below covers
    // them all. On false the struct may be partly filled.
    r.U32(cert.userId), r.U32(cert.communityId), r.U16(cert.trust), r.Blob16(cert.publicKey);
    // With a 300-byte key this is 10 + 4 + 4 + 2 + 2 + 300 = 322.
    signedLength = r.Position();
    return r.Ok() && r.Remaining() > 0 && KeyLoads(cert.publicKey);
}

bool ReadCertificate(const Bytes& blob, Certificate2& cert, size_t& signedLength) {
    ByteReader r(blob);
    uint16_t sections = 0;
    if (!ReadHeader(r, cert.header) || !r.U16(sections)) return false;
    bool identity = false;
    // A section of another type is stepped over, since its content was already consumed by its
    // length. A repeated data key or attribute name keeps the last value.
    for (uint16_t i = 0; i < sections; ++i) {
        uint16_t type = 0;
        Bytes content;
        if (!r.U16(type) || !r.Blob16(content)) return false;
        ByteReader c(content);
        if (type == 0) {
            uint8_t count = 0;
            c.U32(cert.userId), c.Blob16(cert.publicKey), c.Wide16(cert.userName), c.U8(count);
            for (uint8_t k = 0; k < count && c.Ok(); ++k) {
                uint32_t community = 0;
                uint16_t trust = 0;
                c.U32(community), c.U16(trust);
                cert.trusts.emplace_back(community, trust);
            }
            // Also catches a trust list shorter than its count, whose last appended entry would be
            // incomplete.
            if (!c.Ok() || !KeyLoads(cert.publicKey)) return false;
            identity = true;
        } else if (type == 1) {
            uint32_t key = 0;
            Bytes data;
            if (!c.U32(key) || !c.Blob16(data)) return false;
            cert.dataItems[key] = data;
        } else if (type == 2) {
            std::u16string name, value;
            if (!c.Wide16(name) || !c.Wide16(value)) return false;
            cert.attributes[name] = value;
        }
    }
    signedLength = r.Position();
    // The service only accepts certificates that name someone and their key.
    return identity && r.Remaining() > 0;
}

bool SignedByOneOf(const Bytes& blob, size_t signedLength, const std::vector<DLKeyPair>& keys) {
    // Keeps the cut inside the blob and refuses an empty signature.
    if (signedLength >= blob.size()) return false;
    const auto cut = blob.begin() + static_cast<ptrdiff_t>(signedLength);
    const Bytes data(blob.begin(), cut), signature(cut, blob.end());
    for (const DLKeyPair& key : keys)
        if (key.Verify(data, signature)) return true;
    return false;
}

bool ReadKeyBlock(const Bytes& blob, PubKeyBlock& block, size_t& signedLength) {
    ByteReader r(blob);
    uint16_t count = 0;
    r.U16(block.header.family), r.U32(block.header.issued), r.U32(block.header.expires);
    r.U16(block.blockId), r.U16(count);
    block.publicKeys.assign(count, Bytes());
    for (Bytes& key : block.publicKeys)
        r.Blob16(key);
    // Correct only if every key was read, which r.Ok() confirms below.
    signedLength = r.Position();
    return r.Ok() && count > 0 && r.Remaining() > 0;
}

} // namespace testservice
