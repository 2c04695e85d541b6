// Secrets under the user's own key, AES-256-GCM through OpenSSL's EVP.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/secret.h"

namespace plat {
namespace {

// Protected text is this mark followed by the Base64 of nonce, ciphertext and tag, in that order.
constexpr std::string_view kMark = "vesk-protected:1:";
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
// Binds every value to its use: a ciphertext made for something else does not open here.
constexpr unsigned char kLabel[] = "vesk secret v1";

std::mutex gFolderLock;
// Guarded by gFolderLock; while it is empty, DefaultFolder is used.
std::string gFolder;

// Wiped when it goes out of scope.
struct Key {
    unsigned char bytes[kKeySize] = {};
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// A relative XDG_CONFIG_HOME is ignored; without HOME the folder ends up under the working
// directory.
std::string DefaultFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/vesk";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.config/vesk";
}

// Makes each missing component 0700; an existing folder must be ours.
bool MakeFolder(const std::string& path) {
    // Cuts at each slash and at the end: "/a/b" makes "/a", then "/a/b". A component that exists
    // is no error here; the lstat below judges the last one, and a link in its place fails because
    // it is no directory.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// read may return less than asked, hence the loop; end of file before size bytes is a failure.
bool ReadAll(int fd, unsigned char* out, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, out, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Missing means that there is no such file and lets GetKey make one. Other problems are Refused,
// so that an existing key file is not replaced.
enum class KeyRead { Ok, Missing, Refused };

KeyRead ReadKey(const std::string& path, Key& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? KeyRead::Missing : KeyRead::Refused;
    struct stat st;
    // Checked on the open descriptor, so the file judged is the file read: a regular one, owned by
    // the effective user, closed to group and others, and exactly 32 bytes long.
    const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                         (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeySize);
    const bool read = trusted && ReadAll(fd, key.bytes, kKeySize);
    ::close(fd);
    return read ? KeyRead::Ok : KeyRead::Refused;
}

// The user's key, made when there is none. A key made by a second copy of
// the game at the same moment wins over ours: link() refuses to replace it.
bool GetKey(Key& key, bool create) {
    const std::string folder = SecretKeyFolder();
    const std::string path = folder + "/secret.key";
    const KeyRead first = ReadKey(path, key);
    if (first != KeyRead::Missing) return first == KeyRead::Ok;
    // UnprotectSecret passes create as false: a fresh key could not open an old text.
    if (!create || !MakeFolder(folder)) return false;
    Key fresh;
    if (RAND_bytes(fresh.bytes, static_cast<int>(kKeySize)) != 1) return false;
    const std::string scratch = path + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // fsync comes before link, so that the final name does not appear before the key's bytes are
    // on disk.
    const bool written = WriteAll(fd, fresh.bytes, kKeySize) && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(scratch.c_str(), path.c_str()) == 0;
    // errno still belongs to link here; the unlink below could change it.
    const bool lostRace = written && !linked && errno == EEXIST;
    ::unlink(scratch.c_str());
    if (!linked && !lostRace) return false;
    // Read back instead of copied from fresh, so that winner and loser of the race both end up
    // with the key in the file.
    return ReadKey(path, key) == KeyRead::Ok;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four symbols of six bits; missing bytes count as zero bits and show as '='.
// The single byte 4D gives indices 19 and 16, so "TQ==".
std::string Base64(const std::vector<unsigned char>& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        const uint32_t n = (uint32_t{in[i]} << 16) | (i + 1 < in.size() ? uint32_t{in[i + 1]} << 8 : 0) |
                           (i + 2 < in.size() ? uint32_t{in[i + 2]} : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// Strict: whole groups of four, padding only at the end.
bool Unbase64(std::string_view in, std::vector<unsigned char>& out) {
    if (in.size() % 4 != 0) return false;
    out.clear();
    for (size_t i = 0; i < in.size(); i += 4) {
        uint32_t n = 0;
        int pad = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = in[i + j];
            uint32_t v = 0;
            // '=' is padding only in the third or fourth place of the last group. Elsewhere it is
            // looked up in the alphabet and fails, and so does a symbol after padding, as in
            // "TQ=A".
            if (c == '=' && i + 4 == in.size() && j >= 2) {
                ++pad;
            } else {
                if (pad) return false;
                const char* at = c ? std::char_traits<char>::find(kAlphabet, 64, c) : nullptr;
                if (!at) return false;
                v = static_cast<uint32_t>(at - kAlphabet);
            }
            n = (n << 6) | v;
        }
        // The group's 24 bits give three bytes, less one for each '='.
        out.push_back(static_cast<unsigned char>(n >> 16));
        if (pad < 2) out.push_back(static_cast<unsigned char>(n >> 8));
        if (pad < 1) out.push_back(static_cast<unsigned char>(n));
    }
    return true;
}

// Frees the context on every return path; ctx may be null, which both users test first.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

void SetSecretKeyFolder(const std::string& nativePath) {
    std::lock_guard<std::mutex> lock(gFolderLock);
    gFolder = nativePath;
}

std::string SecretKeyFolder() {
    std::lock_guard<std::mutex> lock(gFolderLock);
    return gFolder.empty() ? DefaultFolder() : gFolder;
}

// Looks at the mark only; a text that passes may still fail to open.
bool IsProtectedSecret(std::string_view text) {
    return text.substr(0, kMark.size()) == kMark;
}

// A 10-byte secret makes a blob of 12 + 10 + 16 = 38 bytes, which is 52 Base64 symbols, or 69
// characters with the mark. outMarked is written only once encryption has succeeded.
bool ProtectSecret(std::string_view secret, std::string& outMarked) {
    Key key;
    if (!GetKey(key, true)) return false;
    std::vector<unsigned char> blob(kNonceSize + secret.size() + kTagSize);
    // A new random nonce for each call, because GCM must not use one nonce twice under the same
    // key. Equal secrets therefore give different texts.
    if (RAND_bytes(blob.data(), static_cast<int>(kNonceSize)) != 1) return false;
    CipherContext c;
    int n = 0;
    // The order matters: cipher, nonce length, key and nonce, then the label. The null output
    // makes the label authenticated data, which the tag covers but the blob does not contain.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes, blob.data()) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &n, kLabel, sizeof kLabel - 1) != 1)
        return false;
    unsigned char* body = blob.data() + kNonceSize;
    if (!secret.empty() && EVP_EncryptUpdate(c.ctx, body, &n, reinterpret_cast<const unsigned char*>(secret.data()),
                                             static_cast<int>(secret.size())) != 1)
        return false;
    // The tag can be fetched only after the final call.
    if (EVP_EncryptFinal_ex(c.ctx, body + secret.size(), &n) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), body + secret.size()) != 1)
        return false;
    outMarked.assign(kMark);
    outMarked += Base64(blob);
    OPENSSL_cleanse(body, secret.size());
    return true;
}

// marked must not point into outSecret, which is cleared before marked is read.
bool UnprotectSecret(std::string_view marked, std::string& outSecret) {
    outSecret.clear();
    if (!IsProtectedSecret(marked)) return false;
    std::vector<unsigned char> blob;
    if (!Unbase64(marked.substr(kMark.size()), blob) || blob.size() < kNonceSize + kTagSize) return false;
    Key key;
    if (!GetKey(key, false)) return false;
    const size_t size = blob.size() - kNonceSize - kTagSize;
    // One byte more, so that the buffer is not empty for an empty secret.
    std::vector<unsigned char> clear(size + 1);
    unsigned char* tag = blob.data() + kNonceSize + size;
    CipherContext c;
    int n = 0;
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes, blob.data()) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &n, kLabel, sizeof kLabel - 1) == 1;
    if (ok && size > 0)
        ok = EVP_DecryptUpdate(c.ctx, clear.data(), &n, blob.data() + kNonceSize, static_cast<int>(size)) == 1;
    // Only the final call compares the tag; until then clear holds unverified bytes, so outSecret
    // is filled after it.
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, clear.data() + size, &n) == 1;
    if (ok) outSecret.assign(reinterpret_cast<const char*>(clear.data()), size);
    OPENSSL_cleanse(clear.data(), clear.size());
    return ok;
}

} // namespace plat
