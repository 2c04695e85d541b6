// The authentication context: the login data, the key store and its expiry
// rules, the verifier key, and what replacing the peer data does.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "online/services/AuthContext.h"
#include "online/services/AuthStatus.h"
#include "online/services/GetCertOp.h"
#include "online/services/tests/AuthTestSupport.h"
#include "platform/files.h"

namespace QenAPI::test {
namespace {

// Packs into a fresh, unframed buffer, so the bytes compared are the login data alone and start at
// offset 0.
Bin LoginData(AuthContext& context) {
    WriteBuffer out(0, false);
    context.PackLoginData(out);
    return Bin(out.GetData(), out.GetData() + out.GetLength());
}

// Eight bytes counting up from the given value, for example 0x21 to 0x28, so a secret can be
// recognized by its first byte.
ByteString Secret(uint8_t first) {
    ByteString s(8);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<uint8_t>(first + i);
    return s;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the store's layout, protected as the context writes it.
void WriteStore(const std::string& path, const std::string& layout) {
    // ASSERT_TRUE returns from the enclosing function, which is why this helper returns void. A
    // failure here ends only the helper, not the test that called it.
    std::string marked;
    ASSERT_TRUE(plat::ProtectSecret(layout, marked));
    std::ofstream(path, std::ios::binary) << marked;
}

using AuthContextTest = AuthTest;

TEST_F(AuthContextTest, LoginDataListsCommunitiesAndSecrets) {
    SmartPtr<AuthContext> context(new AuthContext);
    EXPECT_EQ(LoginData(*context), (Bin{0, 0, 0, 0}));

    // A community whose file does not open is still registered.
    EXPECT_FALSE(context->AddHashFile(u"VESK3", folder_ + "/no-such-program"));
    // Secrets are put at the front: 0x21 goes in first and 0x11 second, so the expected data lists
    // 0x11 before 0x21.
    context->AddLoginSecret(Secret(0x21).data());
    context->AddLoginSecret(Secret(0x11).data());
    const Bin expected = Cat({{0, 1, 5, 0, 'V', 0, 'E', 0, 'S', 0, 'K', 0, '3', 0}, {1, 0, 6, 0x11, 0, 2},
                                Secret(0x11), Secret(0x21)});
    EXPECT_EQ(LoginData(*context), expected);
}

TEST_F(AuthContextTest, KeyStoreLoadsWhatTheFileHolds) {
    SmartPtr<AuthContext> context(new AuthContext);
    // Count 3, two entries.
    std::string layout = {3};
    // An entry is a four-byte little-endian expiry followed by the eight secret bytes, twelve
    // bytes in all.
    for (uint8_t first : {0x10, 0x20}) {
        layout += std::string{char(first), 0, 0, 0};
        const ByteString s = Secret(first);
        layout.append(s.begin(), s.end());
    }
    WriteStore(context->GetKeyStorePath(), layout);
    // The count promises one entry more than the file holds. Loading still succeeds and keeps the
    // two complete ones.
    ASSERT_TRUE(context->LoadLoginSecrets());
    const auto secrets = context->GetLoginSecrets();
    ASSERT_EQ(secrets.size(), 2u);
    EXPECT_EQ(secrets[0].expiry, 0x10u);
    EXPECT_EQ(secrets[1].secret, Secret(0x20));

    // A store in the clear, or none at all, gives no secrets.
    std::ofstream(context->GetKeyStorePath(), std::ios::binary) << layout;
    // The result says whether there was a file to load, not whether it held usable secrets. The
    // unprotected file gives true with an empty list, which also shows that loading replaces the
    // two secrets held before; only the missing file gives false.
    EXPECT_TRUE(context->LoadLoginSecrets());
    EXPECT_TRUE(context->GetLoginSecrets().empty());
    std::remove(context->GetKeyStorePath().c_str());
    EXPECT_FALSE(context->LoadLoginSecrets());
}

TEST_F(AuthContextTest, ExpiryDatesPendingSecretsAndDropsOldOnes) {
    SmartPtr<AuthContext> context(new AuthContext);
    std::string layout = {2, char(0xE8), 0x03, 0, 0}; // 1000
    ByteString s = Secret(1);
    layout.append(s.begin(), s.end());
    layout += std::string{char(0xE9), 0x03, 0, 0}; // 1001
    s = Secret(2);
    layout.append(s.begin(), s.end());
    WriteStore(context->GetKeyStorePath(), layout);
    ASSERT_TRUE(context->LoadLoginSecrets());
    context->AddLoginSecret(Secret(3).data());
    // An entry is dropped once its expiry is not later than now: 1000 goes and 1001 stays. The
    // pending secret, whose expiry is still 0, is dated 1000 + 3600 + 120 = 4720.
    context->ExpireLoginSecrets(1000, 3600);
    auto secrets = context->GetLoginSecrets();
    ASSERT_EQ(secrets.size(), 2u);
    EXPECT_EQ(secrets[0].expiry, 4720u);
    EXPECT_EQ(secrets[0].secret, Secret(3));
    EXPECT_EQ(secrets[1].expiry, 1001u);

    // Saved and loaded again: the same list.
    SmartPtr<AuthContext> again(new AuthContext);
    // A second context finds the same store because the path lies in the fixture's folder. It sees
    // the dated list only if ExpireLoginSecrets has already written it out.
    ASSERT_TRUE(again->LoadLoginSecrets());
    auto reloaded = again->GetLoginSecrets();
    ASSERT_EQ(reloaded.size(), secrets.size());
    for (size_t i = 0; i < secrets.size(); ++i) {
        EXPECT_EQ(reloaded[i].expiry, secrets[i].expiry);
        EXPECT_EQ(reloaded[i].secret, secrets[i].secret);
    }
}

TEST_F(AuthContextTest, AtMost255SecretsAreKeptNearestTheFront) {
    SmartPtr<AuthContext> context(new AuthContext);
    // The running number is spread over two bytes, since one byte alone would make secret 256
    // equal to secret 0.
    for (int i = 0; i < 300; ++i) {
        ByteString s = Secret(0);
        s[0] = static_cast<uint8_t>(i);
        s[1] = static_cast<uint8_t>(i >> 8);
        context->AddLoginSecret(s.data());
    }
    context->ExpireLoginSecrets(kTestNow, 3600);
    const auto secrets = context->GetLoginSecrets();
    ASSERT_EQ(secrets.size(), 255u);
    EXPECT_EQ(secrets.front().secret[0], 299 & 0xFF); // the newest stands at the front
    // With 300 added and 255 kept, numbers 299 down to 45 remain and the oldest, 0 to 44, are
    // gone.
    EXPECT_EQ(secrets.back().secret[0], 45);
    for (const auto& entry : secrets)
        EXPECT_EQ(entry.expiry, kTestNow + 3600 + 120);

    SmartPtr<AuthContext> again(new AuthContext);
    ASSERT_TRUE(again->LoadLoginSecrets());
    // The store begins with a one-byte count, so 255 entries are the most it can describe; the
    // full list must survive the round trip.
    EXPECT_EQ(again->GetLoginSecrets().size(), 255u);
}

TEST_F(AuthContextTest, KeyStoreHoldsNoSecretInClear) {
    SmartPtr<AuthContext> context(new AuthContext);
    EXPECT_EQ(context->GetKeyStorePath(), folder_ + "/_qenlogin.ks");
    const ByteString secret = Secret(0x41);
    context->AddLoginSecret(secret.data());
    // No explicit save comes before this read: adding a secret must already have written the
    // store.
    const std::string stored = FileText(context->GetKeyStorePath());
    EXPECT_TRUE(plat::IsProtectedSecret(stored));
    EXPECT_EQ(stored.find(std::string(secret.begin(), secret.end())), std::string::npos);
    // No stray temporary file is left beside it.
    int files = 0;
    // The fixture keeps the protection key in the same folder, so secret.key is expected and left
    // out. The single remaining file must be the store itself.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        files += entry.path().filename() != "secret.key";
    EXPECT_EQ(files, 1);
}

TEST_F(AuthContextTest, RemovingTakesOnlyAPendingSecret) {
    SmartPtr<AuthContext> context(new AuthContext);
    context->AddLoginSecret(Secret(5).data());
    context->ExpireLoginSecrets(kTestNow, 60);
    context->AddLoginSecret(Secret(5).data());
    // The same secret is now held twice, once dated by ExpireLoginSecrets and once pending with
    // expiry 0. Removal takes only the pending copy, so the survivor has a nonzero expiry.
    context->RemoveLoginSecret(Secret(5).data());
    const auto secrets = context->GetLoginSecrets();
    ASSERT_EQ(secrets.size(), 1u);
    EXPECT_NE(secrets[0].expiry, 0u);
}

TEST_F(AuthContextTest, NewPeerDataDropsEveryKeptSession) {
    SmartPtr<AuthContext> context(new AuthContext);
    BlowfishKey key;
    key.SetKey(Secret(1));
    const IPAddr a(0x7F000001u, 4000), b(0x7F000001u, 4001);
    context->StoreSession(a, SmartPtr<AuthSession>(new AuthSession(1, 1, key, 4)));
    context->StoreSession(b, SmartPtr<AuthSession>(new AuthSession(1, 2, key, 4)));
    // The wall clock stands still in this fixture, so the sessions cannot have aged out; their
    // absence below is due to this call alone.
    context->SetPeerData(authority.PeerData(3600));
    EXPECT_EQ(context->GetSession(a), nullptr);
    EXPECT_EQ(context->GetSession(b), nullptr);
    EXPECT_TRUE(context->GetPeerData()->HasValidKeys());
}

TEST_F(AuthContextTest, EachStoreSweepsAtMostFiveIdleServers) {
    SmartPtr<AuthContext> context(new AuthContext);
    BlowfishKey key;
    key.SetKey(Secret(1));
    auto session = [&] { return SmartPtr<AuthSession>(new AuthSession(1, 1, key, 4)); };
    for (uint16_t port = 1; port <= 7; ++port)
        context->StoreSession(IPAddr(0x7F000001u, port), session());
    plat::headless::SetWallClock(kTestNow + 301);
    // Seven servers are idle by now. This store removes five and adds port 100, leaving 7 - 5 + 1
    // = 3.
    context->StoreSession(IPAddr(0x7F000001u, 100), session());
    EXPECT_EQ(context->KeptServerCount(), 3u); // five of the seven idle ones went
    // Storing for the same server adds no new entry, while the sweep takes the last two idle ones,
    // so one server remains.
    context->StoreSession(IPAddr(0x7F000001u, 100), session());
    EXPECT_EQ(context->KeptServerCount(), 1u);
}

TEST_F(AuthContextTest, PeerDataExpiryIsInTheServersTime) {
    // Peer data built without a certificate reports 0 seconds left and no valid keys, so callers
    // can query it before any login.
    EXPECT_EQ(SmartPtr<AuthPeerData>(new AuthPeerData)->SecondsToExpiry(), 0);
    EXPECT_FALSE(SmartPtr<AuthPeerData>(new AuthPeerData)->HasValidKeys());
    SmartPtr<AuthPeerData> data = authority.PeerData(100);
    EXPECT_EQ(data->SecondsToExpiry(), 100);
    // The margin is inclusive: with 100 seconds left the certificate counts as expiring for a
    // margin of 100, but not for 99.
    EXPECT_FALSE(data->IsCertExpiring(99));
    EXPECT_TRUE(data->IsCertExpiring(100));
}

TEST_F(AuthContextTest, VerifierKeyFiles) {
    ASSERT_TRUE(AuthContext::HasVerifierKey());
    // A missing file leaves the current key in place, whereas a file that exists but does not
    // parse, as further down, removes it.
    EXPECT_FALSE(AuthContext::LoadVerifierKeyFile(folder_ + "/missing.pub"));
    EXPECT_TRUE(AuthContext::HasVerifierKey());
    EXPECT_TRUE(AuthContext::LoadVerifierKeyFile(std::string(VESK_TESTSERVICE_DATA) + "/kver.pub"));

    const std::string junk = folder_ + "/junk.pub";
    std::ofstream(junk, std::ios::binary) << "not a key";
    EXPECT_FALSE(AuthContext::LoadVerifierKeyFile(junk));
    EXPECT_FALSE(AuthContext::HasVerifierKey());
    SmartPtr<AuthContext> context = NewContext({Loopback(1)});
    SmartPtr<GetCertOp> login(new GetCertOp(context));
    // Without a verifier key the login must end with this status in blocking mode and, with a
    // fresh operation, in asynchronous mode. The key is static state, so the fixture's destructor
    // puts the built-in one back for later tests.
    EXPECT_EQ(RunOp(login, false), WS_GetCert_NeedVerifierKey);
    SmartPtr<GetCertOp> again(new GetCertOp(context));
    EXPECT_EQ(RunOp(again, true), WS_GetCert_NeedVerifierKey);
}

TEST_F(AuthContextTest, BuiltInVerifierKeyIsTheCheckedInOne) {
    const DLKey key = AuthContext::GetVerifierKey();
    const DLKey file = testing::OurKey("kver", false);
    // The test authority signs its key blocks with the kver pair. If the built-in key and the file
    // drifted apart, those blocks would no longer verify under the built-in key.
    EXPECT_TRUE(key.Y().Equals(file.Y()));
}

} // namespace
} // namespace QenAPI::test
