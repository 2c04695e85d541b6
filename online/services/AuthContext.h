#pragma once
// Who the player is to the online library: the login identity, the player's
// authentication data after a login, the authentication servers, the
// communities the login names, the login secrets of the key store and the
// sessions kept per server for reuse. It renews the certificate on demand
// (never on a timer) and holds the process-wide verifier key, with which the
// servers' key blocks are checked.
//
// The password and the login secrets never leave this object except into the
// login's encrypted block; nothing here logs or prints them. The key store is
// kept in the user's configuration folder in the platform's protected form.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "online/core/IPAddr.h"
#include "online/core/RefCount.h"
#include "online/core/ServerContext.h"
#include "online/core/SmartPtr.h"
#include "online/core/WSStatus.h"
#include "online/core/WriteBuffer.h"
#include "online/services/AuthPeerData.h"
#include "online/services/AuthSession.h"
#include "online/services/ByteString.h"
#include "online/services/LightGetCertOp.h"
#include "platform/threads.h"

namespace QenAPI {

class GetCertOp;

class AuthContext : public RefCount {
public:
    // Seconds after which a session, or a server entry, is no longer used.
    static constexpr uint32_t kSessionLifetime = 300;
    // Entries the sweep of one store looks at.
    static constexpr int kSweepStep = 5;
    static constexpr uint32_t kRefreshTimeoutMs = 60000;
    // The login data's count byte: no more secrets are kept or sent.
    static constexpr size_t kMaxLoginSecrets = 255;
    static constexpr size_t kSecretSize = 8;
    static constexpr uint32_t kSecretGraceSeconds = 120;
    static constexpr const char* kKeyStoreName = "_qenlogin.ks";
    static constexpr const char* kVerifierKeyName = "_qenkver.pub";

    struct LoginSecret {
        uint32_t expiry = 0; // seconds since 1970; 0 while pending
        ByteString secret;   // 8 bytes
    };

    AuthContext();
    ~AuthContext() override;

    // Process-wide. False for a file that does not open (the key in force
    // stays) and for one that holds no public key (the key is then empty and
    // every login ends with 100068).
    static bool LoadVerifierKeyFile(const std::string& name);
    static bool HasVerifierKey();
    static DLKey GetVerifierKey();
    // Tests: the built-in key again, and the key file not yet tried.
    static void RestoreBuiltInVerifierKey();

    void SetServerContext(SmartPtr<ServerContext> servers);
    SmartPtr<ServerContext> GetServerContext();
    void SetUserName(const std::u16string& name);
    void SetPassword(const std::u16string& password);
    std::u16string GetUserName();
    // Only the login reads it, into its encrypted block.
    std::u16string GetPassword();

    SmartPtr<AuthPeerData> GetPeerData();
    // Also drops every kept session: they rest on the old certificate.
    void SetPeerData(SmartPtr<AuthPeerData> peerData);

    // Registers the community for the login and the file for the integrity
    // answer; false when the file does not open (the community stays).
    bool AddHashFile(const std::u16string& community, const std::string& fileName);
    // MD5 over the 16 challenge bytes and the digest of each registered file,
    // communities in their order.
    ByteString AnswerChallenge(const ByteString& challenge);

    // The waiter (may be none) is started with the time limit and finished
    // when the refresh ends; one GetCertOp serves every waiter.
    void RefreshAsync(SmartPtr<LightGetCertOp> waiter, uint32_t timeoutMs);
    WSStatus RefreshBlock(uint32_t timeoutMs);
    WSStatus GetLastRefreshStatus();
    bool IsRefreshRunning();

    void StoreSession(const IPAddr& server, SmartPtr<AuthSession> session);
    SmartPtr<AuthSession> GetSession(const IPAddr& server);
    size_t KeptServerCount();

    void PackLoginData(WriteBuffer& out);

    bool LoadLoginSecrets();
    bool SaveLoginSecrets();
    void AddLoginSecret(const uint8_t secret[kSecretSize]);
    void RemoveLoginSecret(const uint8_t secret[kSecretSize]);
    void ExpireLoginSecrets(uint32_t issueTime, uint32_t lifetime);
    std::vector<LoginSecret> GetLoginSecrets();
    const std::string& GetKeyStorePath() const { return keyStorePath_; }

    // The key store's inner layout: a count byte, then u32 expiry and the 8
    // secret bytes per entry. A short input yields the entries it holds.
    static std::vector<LoginSecret> ParseLoginSecrets(const uint8_t* data, size_t size);
    static std::string PackLoginSecrets(const std::deque<LoginSecret>& secrets);

private:
    struct Entry {
        uint32_t stamp = 0; // seconds since 1970
        std::deque<SmartPtr<AuthSession>> sessions;
    };
    using Map = std::map<IPAddr, Entry>;
    struct Community {
        std::vector<ByteString> fileDigests;
    };

    void Sweep(uint32_t now);
    void OnRefreshDone(SmartPtr<AsyncOp> op);

    plat::CriticalSection lock_;
    std::vector<SmartPtr<LightGetCertOp>> waiters_;
    SmartPtr<GetCertOp> refresh_;
    WSStatus lastRefreshStatus_ = WS_None;
    Map sessions_;
    IPAddr sweepAt_; // the key the next sweep starts from; invalid: the start
    SmartPtr<AuthPeerData> peerData_;
    std::u16string userName_;
    std::u16string password_;
    std::string keyStorePath_;
    std::map<std::u16string, Community> communities_;
    std::deque<LoginSecret> secrets_;
    SmartPtr<ServerContext> servers_;
};

} // namespace QenAPI
