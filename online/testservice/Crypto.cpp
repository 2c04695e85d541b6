// The low-level Blowfish and BN calls are what the message mode needs; OpenSSL 3
// marks the Blowfish ones deprecated, so the declarations are kept visible here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "online/testservice/Crypto.h"

#include <openssl/blowfish.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testservice {

Bytes Md5(const uint8_t* data, size_t size) {
    Bytes out(16);
    unsigned int n = 0;
    if (EVP_Digest(data, size, out.data(), &n, EVP_md5(), nullptr) != 1 || n != 16)
        throw std::runtime_error("MD5 failed");
    return out;
}

Bytes RandomBytes(size_t n) {
    Bytes out(n);
    // A request for zero bytes skips the generator and returns an empty buffer.
    if (n && RAND_bytes(out.data(), static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes");
    return out;
}

struct BlowfishMessage::Schedule {
    BF_KEY key;
};

bool BlowfishMessage::SetKey(const Bytes& key) {
    // The old key goes first, so a rejected key leaves the object without one and Encrypt and
    // Decrypt refuse to work.
    hasKey_ = false;
    schedule_.reset();
    key_.clear();
    if (key.size() < 5 || key.size() > 56) return false;
    // A fresh schedule is made instead of overwriting the old one, so another holder of the old
    // pointer keeps its key.
    auto s = std::make_shared<Schedule>();
    BF_set_key(&s->key, static_cast<int>(key.size()), key.data());
    schedule_ = std::move(s);
    key_ = key;
    hasKey_ = true;
    return true;
}

Bytes BlowfishMessage::Encrypt(const uint8_t* data, size_t size) const {
    if (!hasKey_) return {};
    // Room for the 4-byte length, the data and 1 to 8 zero bytes, in whole 8-byte cipher blocks.
    // Three bytes of data give 8 (one byte of padding), four give 16, and twelve give 24 (a full 8
    // of padding).
    const size_t total = 8 * ((size + 4) / 8) + 8;
    Bytes frame(total, 0);
    ByteWriter length;
    length.U32(static_cast<uint32_t>(size));
    std::memcpy(frame.data(), length.Data().data(), 4);
    if (size) std::memcpy(frame.data() + 4, data, size);
    Bytes out(total);
    unsigned char iv[8];
    // BF_cbc_encrypt changes the vector it is given, so each call starts from a new one. Messages
    // therefore do not depend on each other and can be decrypted in any order.
    std::memset(iv, 0xFF, sizeof iv);
    BF_cbc_encrypt(frame.data(), out.data(), static_cast<long>(total), &schedule_->key, iv, BF_ENCRYPT);
    return out;
}

bool BlowfishMessage::Decrypt(const uint8_t* data, size_t size, Bytes& out) const {
    if (!hasKey_ || size == 0 || size % 8 != 0) return false;
    Bytes plain(size);
    unsigned char iv[8];
    std::memset(iv, 0xFF, sizeof iv);
    BF_cbc_encrypt(data, plain.data(), static_cast<long>(size), &schedule_->key, iv, BF_DECRYPT);
    const int32_t n =
        static_cast<int32_t>(plain[0] | plain[1] << 8 | plain[2] << 16 | static_cast<uint32_t>(plain[3]) << 24);
    // The length must suit the frame: with 24 bytes, n has to be 12 to 20. A wrong key mostly
    // shows up here as an impossible length. The test for 13 comes before size - 12, which would
    // wrap around for an 8-byte frame.
    if (n < 0 || static_cast<size_t>(n) > size - 4 || (size >= 13 && static_cast<size_t>(n) < size - 12)) return false;
    out.assign(plain.begin() + 4, plain.begin() + 4 + n);
    return true;
}

void BnFree::operator()(bignum_st* bn) const {
    // Wipes the number's memory before freeing it, since some of these numbers are private keys;
    // null is accepted.
    BN_clear_free(bn);
}

Bn NewBn() {
    Bn bn(BN_new());
    if (!bn) throw std::bad_alloc();
    return bn;
}

Bn BnFromBytes(const Bytes& bigEndian) {
    Bn bn(BN_bin2bn(bigEndian.data(), static_cast<int>(bigEndian.size()), nullptr));
    if (!bn) throw std::bad_alloc();
    return bn;
}

Bytes BnToBytes(const bignum_st* bn, size_t width) {
    Bytes out(width);
    // Pads with zeros on the left to the exact width, and fails if the number needs more bytes
    // than that.
    if (BN_bn2binpad(bn, out.data(), static_cast<int>(width)) < 0) throw std::runtime_error("number too wide");
    return out;
}

Bytes BnToDer(const bignum_st* bn) {
    const int n = BN_num_bytes(bn);
    Bytes out(static_cast<size_t>(n));
    BN_bn2bin(bn, out.data());
    // A DER INTEGER is signed, so a set top bit needs a zero byte in front: 80 becomes 00 80. Zero
    // has no bytes at all in OpenSSL's form and becomes a single 00.
    if (out.empty() || (out[0] & 0x80)) out.insert(out.begin(), 0);
    return out;
}

namespace {

struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;
Ctx NewCtx() {
    Ctx c(BN_CTX_new());
    if (!c) throw std::bad_alloc();
    return c;
}

Bn Copy(const Bn& from) {
    // A pair without a key holds null numbers, and copying it must work too.
    if (!from) return nullptr;
    Bn bn(BN_dup(from.get()));
    if (!bn) throw std::bad_alloc();
    return bn;
}

// Short lengths take one byte; longer ones are led by 0x81 or 0x82, so 200 is written as 81 C8 and
// 300 as 82 01 2C.
void DerLength(ByteWriter& w, size_t n) {
    if (n < 0x80) {
        w.U8(static_cast<uint8_t>(n));
    } else if (n < 0x100) {
        w.U8(0x81).U8(static_cast<uint8_t>(n));
    } else {
        w.U8(0x82).U8(static_cast<uint8_t>(n >> 8)).U8(static_cast<uint8_t>(n));
    }
}

Bytes DerSequence(std::initializer_list<const bignum_st*> values) {
    // The integers are collected first because their total length has to be written before them.
    ByteWriter body;
    for (const bignum_st* v : values) {
        const Bytes b = BnToDer(v);
        body.U8(0x02);
        DerLength(body, b.size());
        body.Raw(b);
    }
    ByteWriter out;
    out.U8(0x30);
    DerLength(out, body.Size());
    out.Raw(body.Data());
    return out.Take();
}

// The forms the clients read: tag 0x30, a length of one byte or 0x80 + n bytes;
// INTEGERs with lengths up to two bytes.
bool ReadDerIntegers(const Bytes& der, size_t count, std::vector<Bn>& out) {
    ByteReader r(der);
    uint8_t tag, len;
    if (!r.U8(tag) || tag != 0x30 || !r.U8(len)) return false;
    if (len & 0x80) {
        // The sequence length is stepped over, not compared with the data; the integers' own
        // lengths and the reader's bounds govern the parse.
        if ((len & 0x7F) > 4 || !r.Skip(len & 0x7F)) return false;
    }
    // Whatever follows the wanted integers is ignored, so ReadPublic also accepts the five-integer
    // private form.
    for (size_t i = 0; i < count; ++i) {
        uint8_t l0;
        if (!r.U8(tag) || tag != 0x02 || !r.U8(l0)) return false;
        size_t n = l0;
        if (l0 == 0x81) {
            uint8_t b;
            if (!r.U8(b)) return false;
            n = b;
        } else if (l0 == 0x82) {
            uint8_t hi, lo;
            if (!r.U8(hi) || !r.U8(lo)) return false;
            // High byte first, unlike the reader's U16: 82 01 01 means 257.
            n = static_cast<size_t>(hi) << 8 | lo;
        } else if (l0 & 0x80) {
            return false;
        }
        Bytes value;
        if (!r.Raw(n, value)) return false;
        // Read as unsigned, so the leading zero that BnToDer may add makes no difference.
        out.push_back(BnFromBytes(value));
    }
    return true;
}

} // namespace

DLKeyPair::DLKeyPair() = default;
DLKeyPair::~DLKeyPair() = default;

DLKeyPair::DLKeyPair(const DLKeyPair& o)
    : p_(Copy(o.p_)), q_(Copy(o.q_)), g_(Copy(o.g_)), y_(Copy(o.y_)), x_(Copy(o.x_)), hasPublic_(o.hasPublic_),
      hasPrivate_(o.hasPrivate_) {}

DLKeyPair& DLKeyPair::operator=(const DLKeyPair& o) {
    if (this != &o) {
        // Copying may throw. Doing it before the swaps leaves this pair untouched in that case,
        // and the old numbers are freed with the temporary.
        DLKeyPair copy(o);
        std::swap(p_, copy.p_);
        std::swap(q_, copy.q_);
        std::swap(g_, copy.g_);
        std::swap(y_, copy.y_);
        std::swap(x_, copy.x_);
        hasPublic_ = o.hasPublic_;
        hasPrivate_ = o.hasPrivate_;
    }
    return *this;
}

bool DLKeyPair::ReadPublic(const Bytes& der) {
    // Cleared before parsing, so after a failed read the pair refuses to sign, verify, encrypt or
    // decrypt, even though older numbers may still be held.
    hasPublic_ = hasPrivate_ = false;
    std::vector<Bn> v;
    if (!ReadDerIntegers(der, 4, v) || BN_is_zero(v[0].get())) return false;
    p_ = std::move(v[0]), q_ = std::move(v[1]), g_ = std::move(v[2]), y_ = std::move(v[3]);
    // A private number from an earlier key must not stay beside the new public one.
    x_.reset();
    return hasPublic_ = true;
}

bool DLKeyPair::ReadPrivate(const Bytes& der) {
    hasPublic_ = hasPrivate_ = false;
    std::vector<Bn> v;
    if (!ReadDerIntegers(der, 5, v) || BN_is_zero(v[0].get())) return false;
    p_ = std::move(v[0]), q_ = std::move(v[1]), g_ = std::move(v[2]), y_ = std::move(v[3]), x_ = std::move(v[4]);
    return hasPublic_ = hasPrivate_ = true;
}

Bytes DLKeyPair::PublicDer() const {
    if (!hasPublic_) return {};
    return DerSequence({p_.get(), q_.get(), g_.get(), y_.get()});
}

Bytes DLKeyPair::PrivateDer() const {
    if (!hasPrivate_) return {};
    return DerSequence({p_.get(), q_.get(), g_.get(), y_.get(), x_.get()});
}

bool DLKeyPair::SetDomain(const Bytes& p, const Bytes& q, const Bytes& g) {
    p_ = BnFromBytes(p), q_ = BnFromBytes(q), g_ = BnFromBytes(g);
    hasPublic_ = hasPrivate_ = false;
    // A zero modulus cannot be computed with, and a generator of 1 would make every public key 1.
    // On false the new numbers are already in place but the pair counts as having no key.
    if (BN_is_zero(p_.get()) || BN_is_zero(q_.get()) || BN_is_one(g_.get())) return false;
    Generate();
    return true;
}

DLKeyPair DLKeyPair::NewKeyInDomain() const {
    DLKeyPair k;
    // Only the domain is copied, so it must have been set or read before; x and y are drawn anew
    // and this pair stays as it is.
    k.p_ = Copy(p_), k.q_ = Copy(q_), k.g_ = Copy(g_);
    k.Generate();
    return k;
}

void DLKeyPair::Generate() {
    Ctx ctx = NewCtx();
    x_ = NewBn();
    y_ = NewBn();
    // The draw covers 0 to q - 1; repeating on zero leaves 1 to q - 1.
    do {
        if (BN_priv_rand_range(x_.get(), q_.get()) != 1) throw std::runtime_error("no random number");
    } while (BN_is_zero(x_.get()));
    if (BN_mod_exp(y_.get(), g_.get(), x_.get(), p_.get(), ctx.get()) != 1) throw std::runtime_error("mod_exp");
    hasPublic_ = hasPrivate_ = true;
}

size_t DLKeyPair::BlockHalf() const {
    // The width in bytes of each half of an encrypted block: 128 for a 1024-bit p.
    return static_cast<size_t>(BN_num_bits(p_.get())) / 8;
}

Bn DLKeyPair::DigestNumber(const uint8_t* data, size_t size) const {
    const Bytes d = Md5(data, size);
    const int qBits = BN_num_bits(q_.get());
    const int qBytes = (qBits + 7) / 8;
    // A digest shorter than q is used whole, as with a 160-bit q.
    if (16 * 8 < qBits) return BnFromBytes(d);
    Bn e = BnFromBytes(Bytes(d.begin(), d.begin() + std::min(qBytes, 16)));
    // Leaves one bit less than q has, so the result is below q. With a 100-bit q, 13 bytes are
    // taken and shifted right by 5, which leaves 99 bits. Sign and Verify both depend on this same
    // reduction.
    BN_rshift(e.get(), e.get(), 8 * qBytes - qBits + 1);
    return e;
}

Bytes DLKeyPair::Sign(const uint8_t* data, size_t size) const {
    if (!hasPrivate_) return {};
    Ctx ctx = NewCtx();
    const Bn e = DigestNumber(data, size);
    Bn k = NewBn(), gk = NewBn(), r = NewBn(), xr = NewBn(), s = NewBn();
    // A fresh secret k is needed for each signature, as reusing one would let the private key be
    // computed from two of them. A zero r is drawn again because Verify refuses it.
    do {
        do {
            if (BN_priv_rand_range(k.get(), q_.get()) != 1) throw std::runtime_error("no random number");
        } while (BN_is_zero(k.get()));
        BN_mod_exp(gk.get(), g_.get(), k.get(), p_.get(), ctx.get());
        BN_mod_add(r.get(), gk.get(), e.get(), q_.get(), ctx.get()); // (g^k mod p + e) mod q
    } while (BN_is_zero(r.get()));
    BN_mod_mul(xr.get(), x_.get(), r.get(), q_.get(), ctx.get());
    BN_mod_sub(s.get(), k.get(), xr.get(), q_.get(), ctx.get());
    // Both halves are padded to the width of q, so Verify can split in the middle: a 160-bit q
    // gives 40 bytes.
    const size_t w = static_cast<size_t>(BN_num_bytes(q_.get()));
    Bytes out = BnToBytes(r.get(), w);
    const Bytes sb = BnToBytes(s.get(), w);
    out.insert(out.end(), sb.begin(), sb.end());
    return out;
}

bool DLKeyPair::Verify(const Bytes& data, const Bytes& signature) const {
    if (!hasPublic_) return false;
    const size_t w = static_cast<size_t>(BN_num_bytes(q_.get()));
    if (signature.size() != 2 * w) return false;
    Ctx ctx = NewCtx();
    const Bn e = DigestNumber(data.data(), data.size());
    const Bn r = BnFromBytes(Bytes(signature.begin(), signature.begin() + static_cast<ptrdiff_t>(w)));
    const Bn s = BnFromBytes(Bytes(signature.begin() + static_cast<ptrdiff_t>(w), signature.end()));
    if (BN_is_zero(r.get())) return false;
    Bn a = NewBn(), b = NewBn(), v = NewBn();
    // Since s = k - x*r, the product g^s * y^r is g^k mod p again, and adding e must give r. With
    // p=23, q=11, g=2, x=3, y=8, k=5 and e=4, signing gives r = (9 + 4) mod 11 = 2 and s = 10;
    // here 12 * 18 mod 23 = 9, and (9 + 4) mod 11 = 2.
    BN_mod_exp(a.get(), g_.get(), s.get(), p_.get(), ctx.get());
    BN_mod_exp(b.get(), y_.get(), r.get(), p_.get(), ctx.get());
    BN_mod_mul(v.get(), a.get(), b.get(), p_.get(), ctx.get());
    // A plain addition, reduced by q only. Reducing the sum by p first would give another value
    // whenever it passes p.
    BN_add(v.get(), v.get(), e.get());
    BN_nnmod(v.get(), v.get(), q_.get(), ctx.get());
    return BN_cmp(v.get(), r.get()) == 0;
}

Bytes DLKeyPair::Encrypt(const Bytes& data) const {
    const size_t L = hasPublic_ ? BlockHalf() : 0;
    if (L < 4) return {};
    const size_t per = L - 3;
    // Rounded up: with L = 128 a block carries 125 bytes, so 300 bytes make 3 blocks and 4 + 3 *
    // 256 = 772 bytes of output. Empty data gives only the count of zero.
    const size_t blocks = (data.size() + per - 1) / per;
    ByteWriter out;
    out.U32(static_cast<uint32_t>(blocks));
    Ctx ctx = NewCtx();
    Bn pMinus1 = NewBn(), k = NewBn(), gcd = NewBn(), a = NewBn(), b = NewBn();
    BN_sub(pMinus1.get(), p_.get(), BN_value_one());
    for (size_t i = 0; i < blocks; ++i) {
        const size_t n = std::min(per, data.size() - i * per);
        // The layout is zeros, the data, then its length in the last byte. Being one byte shorter
        // than L keeps the number below p, without which the multiplication could not be undone.
        Bytes m(L - 1, 0);
        std::copy_n(data.begin() + static_cast<ptrdiff_t>(i * per), n, m.begin() + static_cast<ptrdiff_t>(L - 2 - n));
        m[L - 2] = static_cast<uint8_t>(n);
        const Bn mb = BnFromBytes(m);
        do {
            // p - 1 is even for an odd prime p, so an even k could not pass the gcd test; asking
            // for odd ones saves tries.
            BN_priv_rand(k.get(), BN_num_bits(p_.get()) - 1, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ODD);
            BN_gcd(gcd.get(), k.get(), pMinus1.get(), ctx.get());
        } while (!BN_is_one(gcd.get()));
        BN_mod_exp(a.get(), g_.get(), k.get(), p_.get(), ctx.get());
        BN_mod_exp(b.get(), y_.get(), k.get(), p_.get(), ctx.get());
        BN_mod_mul(b.get(), b.get(), mb.get(), p_.get(), ctx.get());
        out.Raw(BnToBytes(a.get(), L)).Raw(BnToBytes(b.get(), L));
    }
    return out.Take();
}

bool DLKeyPair::Decrypt(const Bytes& data, Bytes& out) const {
    out.clear();
    const size_t L = hasPrivate_ ? BlockHalf() : 0;
    ByteReader r(data);
    uint32_t count;
    if (L < 4 || !r.U32(count)) return false;
    // Zero blocks is what Encrypt writes for empty data, so it succeeds with empty output; a count
    // that is negative as a signed number is treated alike.
    if (static_cast<int32_t>(count) <= 0) return true;
    // Dividing avoids an overflow in count * 2L, and this check is why the two reads in the loop
    // need none of their own.
    if (count > r.Remaining() / (2 * L)) return false;
    Ctx ctx = NewCtx();
    Bn t = NewBn(), m = NewBn();
    for (uint32_t i = 0; i < count; ++i) {
        Bytes ab, bb;
        r.Raw(L, ab);
        r.Raw(L, bb);
        const Bn a = BnFromBytes(ab), b = BnFromBytes(bb);
        BN_mod_exp(t.get(), a.get(), x_.get(), p_.get(), ctx.get());
        // a^x equals y^k, the factor that hid the message, so multiplying b by its inverse gives
        // the message back. There is no inverse when a is zero.
        if (!BN_mod_inverse(t.get(), t.get(), p_.get(), ctx.get())) return false;
        BN_mod_mul(m.get(), b.get(), t.get(), p_.get(), ctx.get());
        // Encrypt makes no number this wide, and BnToBytes would throw on it. After a false return
        // here, out may still hold the blocks already decrypted.
        if (BN_num_bytes(m.get()) > static_cast<int>(L - 1)) return false;
        const Bytes mb = BnToBytes(m.get(), L - 1);
        const size_t k = mb.back();
        // Keeps the copied range inside the block. With L = 128 and k = 50, bytes 76 to 125 are
        // taken, just where Encrypt put them.
        if (k > L - 3) return false;
        out.insert(out.end(), mb.end() - 1 - static_cast<ptrdiff_t>(k), mb.end() - 1);
    }
    return true;
}

} // namespace testservice
