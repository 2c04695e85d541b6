// The online crypto beside GMP and OpenSSL doing the same work: powers and
// products of 2048-bit numbers, Blowfish messages and key set-up, and the
// signature check; then the crypto of a whole login, on its own.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/blowfish.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "online/services/BigInteger.h"
#include "online/services/BlowfishKey.h"
#include "online/services/DLKey.h"
#include "online/services/RandomGenerator.h"
#include "online/testservice/Crypto.h"
#include "platform/platform.h"

namespace {

using namespace QenAPI;

// A missing file gives an empty string here; the error shows up only where the key is used.
ByteString KeyFile(const std::string& name) {
    std::ifstream in(std::string(VESK_TESTSERVICE_DATA) + "/" + name, std::ios::binary);
    return ByteString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same length and seed give the same bytes, which is how the two sides of a pair get equal
// operands without sharing them.
ByteString RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    ByteString out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// Reads the bytes as one number, most significant byte first, in words of one byte. The target
// must already be initialised.
void ToMpz(mpz_t out, const ByteString& bigEndian) {
    mpz_import(out, bigEndian.size(), 1, 1, 1, 0, bigEndian.data());
}

// A 2048-bit odd modulus, a base below it and exponents of 2048 and 160 bits.
struct PowerInput {
    // The base is one byte shorter than the modulus: it stays below 2^2040, while the modulus is
    // at least 2^2047 once its top bit is set. No reduction is needed before the power.
    ByteString modulus = RandomBytes(256, 1), base = RandomBytes(255, 2), full = RandomBytes(256, 3),
               short160 = RandomBytes(20, 4);
    PowerInput() {
        // The top bit fixes the length at exactly 2048 bits, whatever the random bytes were; the
        // low bit set next makes the number odd.
        modulus[0] |= 0x80;
        modulus.back() |= 1;
    }
};
const PowerInput& Powers() {
    static const PowerInput input;
    return input;
}

// The reciprocal of the modulus and its shift are worked out once, before the loop, and passed to
// every power. The time therefore covers the powers alone, while mpz_powm takes no such prepared
// value and does its own set-up in each call.
void ModExpOurs(benchmark::State& state, const ByteString& exponentBytes) {
    const BigInteger m(Powers().modulus), base(Powers().base), exponent(exponentBytes);
    BigInteger recip, r;
    uint16_t bits = 0;
    m.Reciprocal(recip, bits);
    for (auto _ : state) {
        base.ModExp(r, exponent, m, recip, bits);
        benchmark::DoNotOptimize(r);
    }
}

void ModExpGmp(benchmark::State& state, const ByteString& exponentBytes) {
    mpz_t m, base, e, r;
    // The list of numbers is variadic and must end with a null pointer, here and in mpz_clears.
    mpz_inits(m, base, e, r, nullptr);
    ToMpz(m, Powers().modulus);
    ToMpz(base, Powers().base);
    ToMpz(e, exponentBytes);
    for (auto _ : state) {
        mpz_powm(r, base, e, m);
        benchmark::DoNotOptimize(r);
    }
    mpz_clears(m, base, e, r, nullptr);
}

void ModExpFullOurs(benchmark::State& state) {
    ModExpOurs(state, Powers().full);
}
void ModExpFullGmp(benchmark::State& state) {
    ModExpGmp(state, Powers().full);
}
void ModExpShortOurs(benchmark::State& state) {
    ModExpOurs(state, Powers().short160);
}
void ModExpShortGmp(benchmark::State& state) {
    ModExpGmp(state, Powers().short160);
}

// 256 bytes are 64 words of 32 bits, hence the 64x64 in the benchmark's name. The work vector
// lives outside the loop so that its storage can be reused between products.
void MulOurs(benchmark::State& state) {
    const BigInteger a(RandomBytes(256, 5)), b(RandomBytes(256, 6));
    BigInteger r;
    std::vector<uint32_t> work;
    for (auto _ : state) {
        BigIntMul(r, a, b, &work);
        benchmark::DoNotOptimize(r);
    }
}

void MulGmp(benchmark::State& state) {
    mpz_t a, b, r;
    mpz_inits(a, b, r, nullptr);
    // Seeds 5 and 6 must match those in MulOurs, or the two sides would multiply different
    // numbers.
    ToMpz(a, RandomBytes(256, 5));
    ToMpz(b, RandomBytes(256, 6));
    for (auto _ : state) {
        mpz_mul(r, a, b);
        benchmark::DoNotOptimize(r);
    }
    mpz_clears(a, b, r, nullptr);
}

const ByteString kBlowfishKey = RandomBytes(8, 7);

// The key is set up once, outside the loop, as on the OpenSSL side; SetKeyOurs times that step
// separately.
void BlowfishOurs(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const ByteString data = RandomBytes(n, 8);
    BlowfishKey key;
    key.SetKey(kBlowfishKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(key.Encrypt(data.data(), n));
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

// The same frame (length word, data, zero padding) through OpenSSL's CBC.
void BlowfishOpenSsl(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const ByteString data = RandomBytes(n, 8);
    BF_KEY key;
    BF_set_key(&key, static_cast<int>(kBlowfishKey.size()), kBlowfishKey.data());
    for (auto _ : state) {
        // Room for the 4-byte length and the data, rounded up to whole 8-byte blocks, with a full
        // extra block when they already fit exactly. For 64 bytes: 68 / 8 = 8, so 64 + 8 = 72, of
        // which 4 are padding. For 60 bytes: 64 / 8 = 8, again 72, now with 8 of padding.
        const size_t total = 8 * ((size_t(n) + 4) / 8) + 8;
        // Frame and output are allocated inside the loop, so the cost of building a message is
        // timed together with the cipher.
        ByteString frame(total, 0);
        std::memcpy(frame.data(), &n, 4);
        std::memcpy(frame.data() + 4, data.data(), n);
        ByteString out(total);
        // BF_cbc_encrypt writes the last cipher block back into the vector, so it must be refilled
        // for each message or the passes would chain into one another.
        unsigned char iv[8];
        std::memset(iv, 0xFF, 8);
        BF_cbc_encrypt(frame.data(), out.data(), static_cast<long>(total), &key, iv, BF_ENCRYPT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}

void SetKeyOurs(benchmark::State& state) {
    BlowfishKey key;
    for (auto _ : state)
        benchmark::DoNotOptimize(key.SetKey(kBlowfishKey));
}

void SetKeyOpenSsl(benchmark::State& state) {
    BF_KEY key;
    for (auto _ : state) {
        BF_set_key(&key, static_cast<int>(kBlowfishKey.size()), kBlowfishKey.data());
        // Reading one entry of the finished key schedule gives the set-up a visible result.
        benchmark::DoNotOptimize(key.P[0]);
    }
}

// Signs 600 fixed bytes once with the private key in kver.key. The verifying benchmarks read
// kver.pub, so the two files must remain a matching pair.
struct SignedData {
    ByteString data = RandomBytes(600, 9);
    ByteString signature;
    SignedData() {
        testservice::DLKeyPair signer;
        signer.ReadPrivate(KeyFile("kver.key"));
        signature = signer.Sign(data);
    }
};
// Made on first use; callers fetch it before their loop, so signing is not timed.
const SignedData& Signed() {
    static const SignedData s;
    return s;
}

void VerifyOurs(benchmark::State& state) {
    plat::Initialise(plat::Backend::Headless);
    const ByteString pub = KeyFile("kver.pub");
    // The key is parsed once, so the loop times the check alone. A failed check marks the run as
    // an error, since a quick rejection would otherwise look like a good time.
    const DLKey key(pub.data(), pub.size(), false);
    const SignedData& s = Signed();
    for (auto _ : state)
        if (!key.VerifySignature(s.data.data(), uint32_t(s.data.size()), s.signature.data(),
                                 uint32_t(s.signature.size())))
            state.SkipWithError("did not verify");
}

// The same equation in OpenSSL's BN, the digest included.
void VerifyOpenSsl(benchmark::State& state) {
    testservice::DLKeyPair key;
    key.ReadPublic(KeyFile("kver.pub"));
    const SignedData& s = Signed();
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM *e = BN_new(), *r = BN_new(), *sn = BN_new(), *a = BN_new(), *b = BN_new(), *v = BN_new();
    // The signature is two halves of equal width, r and then s; a signature of 40 bytes would
    // split into 20 and 20.
    const size_t w = s.signature.size() / 2;
    for (auto _ : state) {
        unsigned char digest[16];
        unsigned int length = 0;
        EVP_Digest(s.data.data(), s.data.size(), digest, &length, EVP_md5(), nullptr);
        // The 16 bytes of the MD5 digest are taken as one big-endian number.
        BN_bin2bn(digest, 16, e);
        BN_bin2bn(s.signature.data(), static_cast<int>(w), r);
        BN_bin2bn(s.signature.data() + w, static_cast<int>(w), sn);
        // With e the digest, the signature holds when ((g^s * y^r mod p) + e) mod q equals r. The
        // product has to be reduced by p before e is added and the sum reduced by q; another order
        // gives a different value.
        BN_mod_exp(a, key.G(), sn, key.P(), ctx);
        BN_mod_exp(b, key.Y(), r, key.P(), ctx);
        BN_mod_mul(v, a, b, key.P(), ctx);
        BN_add(v, v, e);
        BN_nnmod(v, v, key.Q(), ctx);
        if (BN_cmp(v, r) != 0) state.SkipWithError("did not verify");
    }
    BN_free(e), BN_free(r), BN_free(sn), BN_free(a), BN_free(b), BN_free(v);
    BN_CTX_free(ctx);
}

// What one login computes: the verifier and server keys read, the key block
// and certificate checked, a session key made and sent under the server's
// key, the peer's challenge decrypted with the player's key, and a few
// session messages.
void LoginOurs(benchmark::State& state) {
    plat::Initialise(plat::Backend::Headless);
    const ByteString verifierBytes = KeyFile("kver.pub"), serverBytes = KeyFile("auth.pub"),
                     userBytes = KeyFile("users.key");
    const SignedData& s = Signed();
    testservice::DLKeyPair user;
    user.ReadPrivate(userBytes);
    // Encrypting the challenge is the peer's work, so it happens once, outside the timed login.
    const ByteString challenge = user.Encrypt(RandomBytes(16, 10));
    for (auto _ : state) {
        // The keys are parsed anew on each pass because reading them belongs to a login. The last
        // argument is true for the user's private key file and false for the two public ones.
        DLKey verifier(verifierBytes.data(), verifierBytes.size(), false);
        DLKey server(serverBytes.data(), serverBytes.size(), false);
        DLKey player(userBytes.data(), userBytes.size(), true);
        // One signed block stands in for both the key block and the certificate. The results are
        // dropped here; VerifyOurs is where a failure is reported.
        for (int i = 0; i < 2; ++i)
            verifier.VerifySignature(s.data.data(), uint32_t(s.data.size()), s.signature.data(),
                                     uint32_t(s.signature.size()));
        BlowfishKey session;
        // The 8 must agree with the length given to server.Encrypt on the next line, which reads
        // that many bytes of the key.
        session.MakeRandomKey(8);
        benchmark::DoNotOptimize(server.Encrypt(session.GetKeyBytes().data(), 8));
        benchmark::DoNotOptimize(player.Decrypt(challenge.data(), uint32_t(challenge.size())));
        // Each message takes the first 200 of the 600 signed bytes; a longer one must stay within
        // that buffer.
        for (int i = 0; i < 4; ++i)
            benchmark::DoNotOptimize(session.Encrypt(s.data.data(), 200));
    }
}

} // namespace

BENCHMARK(ModExpFullOurs)->Name("modexp_2048_full/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ModExpFullGmp)->Name("modexp_2048_full/gmp")->Unit(benchmark::kMillisecond);
BENCHMARK(ModExpShortOurs)->Name("modexp_2048_e160/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ModExpShortGmp)->Name("modexp_2048_e160/gmp")->Unit(benchmark::kMillisecond);
BENCHMARK(MulOurs)->Name("bigint_mul_64x64/ours");
BENCHMARK(MulGmp)->Name("bigint_mul_64x64/gmp");
// Both Blowfish benchmarks need the same list of lengths, or a size would have no partner to
// compare with. The values reach the functions through state.range(0).
BENCHMARK(BlowfishOurs)->Name("blowfish_encrypt/ours")->Arg(64)->Arg(1024)->Arg(32768);
BENCHMARK(BlowfishOpenSsl)->Name("blowfish_encrypt/openssl")->Arg(64)->Arg(1024)->Arg(32768);
BENCHMARK(SetKeyOurs)->Name("blowfish_set_key/ours");
BENCHMARK(SetKeyOpenSsl)->Name("blowfish_set_key/openssl");
BENCHMARK(VerifyOurs)->Name("verify_signature_2048_160/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VerifyOpenSsl)->Name("verify_signature_2048_160/openssl_bn")->Unit(benchmark::kMillisecond);
BENCHMARK(LoginOurs)->Name("login_crypto/ours")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
