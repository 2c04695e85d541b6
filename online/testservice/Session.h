#pragma once
// The service's side of an encrypted session: one Blowfish key and the two
// sequence numbers. Type 1 sessions have an id and numbers and live in the
// instance's table; type 2 sessions have neither and belong to one connection.
#include <cstdint>
#include <memory>

#include "online/testservice/Bytes.h"
#include "online/testservice/Crypto.h"

namespace testservice {

struct Session {
    uint32_t type = 1;
    uint16_t id = 0;
    BlowfishMessage key;
    uint16_t inSeq = 0;   // the last number received
    uint16_t outSeq = 0;  // the last number sent
    uint32_t lastUse = 0; // platform clock
    uint32_t userId = 0;  // whom peer authentication made it for
};

enum class DecryptResult { Plain, Decrypted, Bad };

// A message whose first byte is 12 (without its length field) to its plain
// form. For type 1 the id picks the session from `lookup`; a sequence number
// other than the next one is Bad (and the counter still moves, as the client's
// does). `connectionSession`, when set, is the connection's type 2 session.
template <typename Lookup>
DecryptResult DecryptIncoming(const Bytes& message, const std::shared_ptr<Session>& connectionSession, Lookup lookup,
                              std::shared_ptr<Session>& used, Bytes& plain);

// The plain message (without length field) as the encrypted body to frame:
// header byte, the id for type 1, then the ciphertext. `header` is 12 or 2
// (the whole message inside), or 4, 6, 8 (the message's own first byte, 3, 5
// or 7, dropped); a header that does not fit the message falls back to 12.
Bytes EncryptOutgoing(Session& session, const Bytes& plain, uint8_t header);

Bytes DecryptPayload(Session& session, const uint8_t* data, size_t size, bool& ok);

template <typename Lookup>
DecryptResult DecryptIncoming(const Bytes& message, const std::shared_ptr<Session>& connectionSession, Lookup lookup,
                              std::shared_ptr<Session>& used, Bytes& plain) {
    if (message.empty() || message[0] != 12) return DecryptResult::Plain;
    size_t at = 1;
    used = connectionSession;
    if (!used) {
        if (message.size() < 3) return DecryptResult::Bad;
        used = lookup(static_cast<uint16_t>(message[1] | message[2] << 8));
        if (!used) return DecryptResult::Bad;
        at = 3;
    }
    bool ok = false;
    plain = DecryptPayload(*used, message.data() + at, message.size() - at, ok);
    return ok ? DecryptResult::Decrypted : DecryptResult::Bad;
}

} // namespace testservice
