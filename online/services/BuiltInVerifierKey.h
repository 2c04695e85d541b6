#pragma once
// The verifier public key compiled into the program: the default that a
// verifier key file replaces.
#include "online/services/ByteString.h"

namespace QenAPI {

ByteString BuiltInVerifierKey();

} // namespace QenAPI
