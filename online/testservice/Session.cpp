/*
 * Converts messages to and from their encrypted form with the session's Blowfish key; both
 * directions stamp lastUse, and only type 1 puts a sequence number ahead of the text.
 */
#include "online/testservice/Session.h"

#include "platform/clock.h"

namespace testservice {

Bytes DecryptPayload(Session& session, const uint8_t* data, size_t size, bool& ok) {
    ok = false;
    session.lastUse = plat::timeGetTime();
    Bytes text;
    if (!session.key.Decrypt(data, size, text)) return {};
    if (session.type != 1) {
        ok = !text.empty();
        return text;
    }
    if (text.size() < 2) return {};
    const uint16_t seq = static_cast<uint16_t>(text[0] | text[1] << 8);
    // The counter moves before the comparison: with inSeq at 4, only number 5 is accepted.
    ++session.inSeq;
    if (seq != session.inSeq) return {};
    ok = text.size() > 2;
    return Bytes(text.begin() + 2, text.end());
}

Bytes EncryptOutgoing(Session& session, const Bytes& plain, uint8_t header) {
    session.lastUse = plat::timeGetTime();
    size_t skip = 0;
    // Header 6 on a message starting with 5 drops that 5, since the header already implies it.
    if ((header == 4 || header == 6 || header == 8) && !plain.empty() && plain[0] == header - 1)
        skip = 1;
    else if (header != 2)
        header = 12;
    ByteWriter text;
    if (session.type == 1) text.U16(++session.outSeq);
    text.Raw(plain.data() + skip, plain.size() - skip);
    ByteWriter out;
    out.U8(header);
    if (session.type == 1) out.U16(session.id);
    out.Raw(session.key.Encrypt(text.Data()));
    return out.Take();
}

} // namespace testservice
