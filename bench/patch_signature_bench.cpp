// The patch check of a 64 MiB file (SHA-256 of the file, then Ed25519 over
// the digest and the name) beside a plain OpenSSL SHA-256 of the same file.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "online/services/PatchSignature.h"
#include "online/testservice/PatchSigning.h"
#include "online/testservice/TextFile.h"

namespace {

constexpr size_t kBytes = 64u << 20;
constexpr const char* kName = "vesk-2.2.exe";

// The file on disk and the signature come from the same bytes in memory, so the signature fits the
// file without reading it back. The private key is needed only here; the public key is kept for
// the check.
struct Fixture {
    std::string path, key;
    testservice::Bytes signature;
    Fixture() {
        std::string bytes(kBytes, '\0');
        uint32_t seed = 1;
        for (char& b : bytes) {
            seed = seed * 214013 + 2531011;
            b = static_cast<char>(seed >> 16);
        }
        // The process id in the name keeps two runs at the same time from writing to one file.
        path = (std::filesystem::temp_directory_path() / ("vesk-patch-bench-" + std::to_string(::getpid()))).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        std::string privateKey;
        // VESK_TESTSERVICE_DATA must be a string literal, since it is joined to the file name at
        // compile time.
        testservice::ReadWholeFile(VESK_TESTSERVICE_DATA "/patchkey.key", privateKey);
        testservice::ReadWholeFile(VESK_TESTSERVICE_DATA "/patchkey.pub", key);
        // The name is signed along with the content, so the check in Ours must be given the same
        // kName.
        signature = testservice::SignPatch(privateKey, bytes, kName);
    }
    ~Fixture() { std::remove(path.c_str()); }
};

// The fixture is static, so the file is written once for both benchmarks and removed when the
// process exits.
Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

void Ours(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        const bool valid = QenAPI::VerifyPatchFile(f.path, kName, f.signature.data(), f.signature.size(),
                                                   reinterpret_cast<const uint8_t*>(f.key.data()), f.key.size());
        // A failed check is reported as an error, so the time of a rejected file does not pass for
        // a result.
        if (!valid) state.SkipWithError("the signature did not hold");
        benchmark::DoNotOptimize(valid);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void Sha256(benchmark::State& state) {
    Fixture& f = Files();
    // The 1 MiB block is allocated once, outside the timing. Opening the file and making the
    // context are timed in each pass.
    std::vector<uint8_t> block(1u << 20);
    uint8_t digest[32];
    for (auto _ : state) {
        std::FILE* file = std::fopen(f.path.c_str(), "rb");
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
        // The 64 MiB file gives 64 full blocks, and the next read returns 0 and ends the loop.
        for (size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;)
            EVP_DigestUpdate(ctx, block.data(), n);
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx, digest, &length);
        EVP_MD_CTX_free(ctx);
        std::fclose(file);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

} // namespace

BENCHMARK(Ours)->Name("patch_check_64MiB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Sha256)->Name("patch_check_64MiB/sha256")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
