// qenkeys OUTDIR: makes the test service's keys. Two domains: p of 2048 bits
// with q of 160 bits from OpenSSL's DSA parameter generation, and a small
// 1024/128 set for tests (OpenSSL's generator refuses that size, so it is made
// here from BN primes). Every key is written twice, NAME.pub (the public
// SEQUENCE p, q, g, y) and NAME.key (the private SEQUENCE p, q, g, y, x).
//
// Keys already in OUTDIR are kept, so adding a user to OUTDIR/users.txt and
// running it again adds only that user's pair ("user-NAME", the name in lower
// case); -new makes every key afresh. The public-key block "kblock.blob" (the
// two block keys, signed with the verifier key) is made again whenever it is
// missing or no longer matches the keys.
//
// The patch publisher's pair is Ed25519: "patchkey.pub" (PEM public key) and
// "patchkey.key" (PEM PKCS#8), kept like the others.
//
// qenkeys -hash PASSWORD prints the salted digest a users file may hold in
// place of a password.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/dsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "online/testservice/Blobs.h"
#include "online/testservice/Crypto.h"
#include "online/testservice/Keys.h"
#include "online/testservice/TextFile.h"
#include "online/testservice/Users.h"
#include "platform/files.h"

namespace {

using namespace testservice;

std::string HexOf(const Bytes& b) {
    std::string out;
    char two[3];
    for (uint8_t v : b)
        std::snprintf(two, sizeof two, "%02x", v), out += two;
    return out;
}

Bytes Get(EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return {};
    Bytes out(static_cast<size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    BN_free(bn);
    return out;
}

bool OpenSslDomain(int pBits, int qBits, Bytes& p, Bytes& q, Bytes& g) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr);
    EVP_PKEY* params = nullptr;
    const bool ok = ctx && EVP_PKEY_paramgen_init(ctx) == 1 && EVP_PKEY_CTX_set_dsa_paramgen_bits(ctx, pBits) == 1 &&
                    EVP_PKEY_CTX_set_dsa_paramgen_q_bits(ctx, qBits) == 1 && EVP_PKEY_paramgen(ctx, &params) == 1;
    if (ok) {
        p = Get(params, OSSL_PKEY_PARAM_FFC_P);
        q = Get(params, OSSL_PKEY_PARAM_FFC_Q);
        g = Get(params, OSSL_PKEY_PARAM_FFC_G);
    }
    EVP_PKEY_free(params);
    EVP_PKEY_CTX_free(ctx);
    return ok && !p.empty() && !q.empty() && !g.empty();
}

// q prime; p = k * 2q + 1 prime of pBits bits; g = h^((p-1)/q) mod p, not 1.
bool SmallDomain(int pBits, int qBits, Bytes& pOut, Bytes& qOut, Bytes& gOut) {
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM *q = BN_new(), *p = BN_new(), *x = BN_new(), *c = BN_new(), *q2 = BN_new(), *e = BN_new(), *h = BN_new(),
           *g = BN_new();
    bool ok = BN_generate_prime_ex(q, qBits, 0, nullptr, nullptr, nullptr) == 1;
    BN_lshift1(q2, q);
    for (int tries = 0; ok && tries < 100000; ++tries) {
        BN_rand(x, pBits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
        BN_mod(c, x, q2, ctx);
        BN_sub(p, x, c);
        BN_add_word(p, 1);
        if (BN_num_bits(p) == pBits && BN_check_prime(p, ctx, nullptr) == 1) {
            BN_sub(e, p, BN_value_one());
            BN_div(e, nullptr, e, q, ctx);
            for (BN_set_word(h, 2);; BN_add_word(h, 1)) {
                BN_mod_exp(g, h, e, p, ctx);
                if (!BN_is_one(g)) break;
            }
            pOut.resize(static_cast<size_t>(BN_num_bytes(p))), BN_bn2bin(p, pOut.data());
            qOut.resize(static_cast<size_t>(BN_num_bytes(q))), BN_bn2bin(q, qOut.data());
            gOut.resize(static_cast<size_t>(BN_num_bytes(g))), BN_bn2bin(g, gOut.data());
            break;
        }
    }
    for (BIGNUM* bn : {q, p, x, c, q2, e, h, g})
        BN_free(bn);
    BN_CTX_free(ctx);
    return ok && !pOut.empty();
}

bool Write(const std::string& dir, const std::string& name, const DLKeyPair& key) {
    const Bytes pub = key.PublicDer(), priv = key.PrivateDer();
    if (!plat::WriteFileAtomic(dir + "/" + name + ".pub", pub.data(), pub.size()) ||
        !plat::WriteFileAtomic(dir + "/" + name + ".key", priv.data(), priv.size())) {
        std::fprintf(stderr, "qenkeys: cannot write %s in %s\n", name.c_str(), dir.c_str());
        return false;
    }
    return true;
}

bool ReadKept(const std::string& dir, const std::string& name, DLKeyPair& key) {
    std::string text;
    return ReadWholeFile(dir + "/" + name + ".key", text) && key.ReadPrivate(Bytes(text.begin(), text.end()));
}

// The key of that name: the one in the folder unless every key is made
// afresh, else a new one in the domain.
bool Ensure(const std::string& dir, const std::string& name, const DLKeyPair& domain, bool fresh, DLKeyPair& key) {
    if (!fresh && ReadKept(dir, name, key)) return true;
    key = domain.NewKeyInDomain();
    std::printf("new key %s\n", name.c_str());
    return Write(dir, name, key);
}

// The user names of OUTDIR/users.txt; none when it is missing.
std::vector<std::string> UserNames(const std::string& dir) {
    std::vector<std::string> names;
    std::string text;
    if (!ReadWholeFile(dir + "/users.txt", text)) return names;
    ForEachLine(text, [&](int, const std::string& line) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) names.push_back(LowerAscii(name));
        return true;
    });
    return names;
}

// The block in the folder lists the block keys and is signed with the verifier key.
bool BlockMatches(const std::string& dir, const KeySet& keys) {
    std::string text;
    if (!ReadWholeFile(dir + "/" + kKeyBlockFile, text)) return false;
    const Bytes blob(text.begin(), text.end());
    PubKeyBlock block;
    size_t signedLength = 0;
    if (!ReadKeyBlock(blob, block, signedLength) || block.publicKeys.size() != keys.block.size()) return false;
    for (size_t i = 0; i < keys.block.size(); ++i)
        if (block.publicKeys[i] != keys.block[i].PublicDer()) return false;
    const auto cut = blob.begin() + static_cast<ptrdiff_t>(signedLength);
    return keys.verifier.Verify(Bytes(blob.begin(), cut), Bytes(cut, blob.end()));
}

// The patch key pair, made unless both halves are in the folder.
bool EnsurePatchKey(const std::string& dir, bool fresh) {
    if (!fresh && plat::FileExists(dir + "/patchkey.pub") && plat::FileExists(dir + "/patchkey.key")) return true;
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    std::string pub, priv;
    if (key) {
        for (int half = 0; half < 2; ++half) {
            BIO* bio = BIO_new(BIO_s_mem());
            const int ok = half ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                                : PEM_write_bio_PUBKEY(bio, key);
            char* data = nullptr;
            const long n = ok == 1 ? BIO_get_mem_data(bio, &data) : 0;
            (half ? priv : pub).assign(data ? data : "", n > 0 ? static_cast<size_t>(n) : 0);
            BIO_free(bio);
        }
        EVP_PKEY_free(key);
    }
    if (pub.empty() || priv.empty() || !plat::WriteFileAtomic(dir + "/patchkey.pub", pub.data(), pub.size()) ||
        !plat::WriteFileAtomic(dir + "/patchkey.key", priv.data(), priv.size())) {
        std::fprintf(stderr, "qenkeys: cannot make the patch key in %s\n", dir.c_str());
        return false;
    }
    std::printf("new key patchkey\n");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "-hash") {
        const Bytes salt = RandomBytes(16);
        std::printf("sha256:%s:%s\n", HexOf(salt).c_str(), HexOf(PasswordDigest(salt, argv[2])).c_str());
        return 0;
    }
    const bool fresh = argc == 3 && std::string(argv[1]) == "-new";
    if (argc != 2 && !fresh) {
        std::fprintf(stderr, "usage: qenkeys [-new] OUTDIR | qenkeys -hash PASSWORD\n");
        return 2;
    }
    const std::string dir = argv[argc - 1];
    DLKeyPair domain;
    if (fresh || !ReadKept(dir, "kver", domain)) {
        Bytes p, q, g;
        if (!OpenSslDomain(2048, 160, p, q, g) || !domain.SetDomain(p, q, g)) {
            std::fprintf(stderr, "qenkeys: DSA parameter generation failed\n");
            return 1;
        }
    }
    // The verifier, the two keys of the public-key block, one key per server
    // instance, the domain the users' keys are made in and one pair per user.
    KeySet keys;
    keys.block.resize(2);
    if (!Ensure(dir, "kver", domain, fresh, keys.verifier) || !Ensure(dir, "kblock1", domain, fresh, keys.block[0]) ||
        !Ensure(dir, "kblock2", domain, fresh, keys.block[1]))
        return 1;
    for (const char* name : {"dir", "auth", "profile", "chat", "game", "users"}) {
        DLKeyPair key;
        if (!Ensure(dir, name, domain, fresh, key)) return 1;
    }
    DLKeyPair users;
    if (!ReadKept(dir, "users", users)) return 1;
    for (const std::string& name : UserNames(dir)) {
        DLKeyPair key;
        if (!Ensure(dir, "user-" + name, users, fresh, key)) return 1;
    }
    if (fresh || !BlockMatches(dir, keys)) {
        const Bytes blob = MakeKeyBlock(keys.block, keys.verifier);
        if (blob.empty() || !plat::WriteFileAtomic(dir + "/" + kKeyBlockFile, blob.data(), blob.size())) {
            std::fprintf(stderr, "qenkeys: cannot write %s in %s\n", kKeyBlockFile, dir.c_str());
            return 1;
        }
        std::printf("new %s\n", kKeyBlockFile);
    }
    DLKeyPair small;
    if (fresh || !ReadKept(dir, "test128", small)) {
        Bytes sp, sq, sg;
        if (!SmallDomain(1024, 128, sp, sq, sg) || !small.SetDomain(sp, sq, sg)) {
            std::fprintf(stderr, "qenkeys: small parameter generation failed\n");
            return 1;
        }
        if (!Write(dir, "test128", small)) return 1;
    }
    if (!EnsurePatchKey(dir, fresh)) return 1;
    std::printf("keys in %s\n", dir.c_str());
    return 0;
}
