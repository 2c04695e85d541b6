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
    if (signature.empty()) return {};
    Bytes out = unsigned_;
    out.insert(out.end(), signature.begin(), signature.end());
    return out;
}

bool ReadKeyBlock(const Bytes& blob, PubKeyBlock& block, size_t& signedLength) {
    ByteReader r(blob);
    uint16_t count = 0;
    r.U16(block.header.family), r.U32(block.header.issued), r.U32(block.header.expires);
    r.U16(block.blockId), r.U16(count);
    block.publicKeys.assign(count, Bytes());
    for (Bytes& key : block.publicKeys)
        r.Blob16(key);
    signedLength = r.Position();
    return r.Ok() && count > 0 && r.Remaining() > 0;
}

} // namespace testservice
