// The key store's layout and the verifier key file on arbitrary bytes: the
// store as parsed, then as loaded through its protected file; the key file
// through the loader that the context uses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "online/services/AuthContext.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/secret.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        plat::Initialise(plat::Backend::Headless);
        char name[] = "/tmp/key_store_fuzz_XXXXXX";
        const std::string made = mkdtemp(name) ? name : "/tmp";
        plat::SetSecretKeyFolder(made);
        return made;
    }();
    const auto secrets = AuthContext::ParseLoginSecrets(data, size);
    if (!secrets.empty() && secrets.size() > data[0]) __builtin_trap();

    static SmartPtr<AuthContext> context(new AuthContext);
    std::string marked;
    if (plat::ProtectSecret(std::string_view(reinterpret_cast<const char*>(data), size), marked)) {
        plat::WriteFileAtomic(context->GetKeyStorePath(), marked.data(), marked.size());
        context->LoadLoginSecrets();
    }
    // The file as it stands, unprotected bytes too.
    plat::WriteFileAtomic(context->GetKeyStorePath(), data, size);
    context->LoadLoginSecrets();

    const std::string keyFile = folder + "/kver.pub";
    plat::WriteFileAtomic(keyFile, data, size);
    AuthContext::LoadVerifierKeyFile(keyFile);
    return 0;
}
