#pragma once
// MD5 with the interface the crypto classes use: Final hands out the digest
// and starts the next one. The digest itself is the core's.
#include "online/core/MD5Digest.h"
#include "online/services/ByteString.h"

namespace QenAPI {

class CryptMD5 {
public:
    CryptMD5() { Init(); }

    void Init() { md5_.Reset(); }
    void Update(const void* data, size_t length) { md5_.Update(data, length); }
    void UpdateString(const ByteString& bytes) { md5_.Update(bytes.data(), bytes.size()); }
    // out becomes the 16-byte digest; the object then starts a new digest.
    void Final(ByteString& out);
    // Everything given to Update so far, then input.
    void Digest(ByteString& out, const ByteString& input) {
        UpdateString(input);
        Final(out);
    }

private:
    MD5Digest md5_;
};

} // namespace QenAPI
