/*
 * Finishes an MD5 digest, sizing the caller's string to 16 bytes first.
 */
#include "online/services/CryptMD5.h"

namespace QenAPI {

void CryptMD5::Final(ByteString& out) {
    out.resize(16);
    md5_.Final(out.data());
    Init();
}

} // namespace QenAPI
