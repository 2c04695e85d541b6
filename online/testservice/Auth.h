#pragma once
// The authentication slices of the service: the login (service 12, messages 1
// to 6) on the authentication servers, peer authentication (service 203,
// types 50 to 53) on every authenticated server, and the profile server's
// password change (service 14, message 1002).
//
// Forced statuses come from the Status switch of the message they answer: on
// 12/1 the key-block reply carries it, on 12/3 or 12/5 the login reply, on
// 203/50 the completion (-19 asks for a new certificate), on 14/1002 the
// profile reply. The Notice switch sends the session-expired notice.
//
// Nothing here logs a password, a session key or a handshake secret.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/testservice/Bytes.h"
#include "online/testservice/Crypto.h"

namespace testservice {

class TestService;

// Login statuses.
inline constexpr int16_t kCommFailure = -1; // a malformed request: the client tries its next server
inline constexpr int16_t kUserNotFound = -1506;
inline constexpr int16_t kBadPassword = -1507;
inline constexpr int16_t kInvalidUserName = -1508;
inline constexpr int16_t kBadChallengeAnswer = -1510;
inline constexpr int16_t kNotInCommunity = -1511;
// Peer-authentication statuses: the client renews its certificate on both.
inline constexpr int16_t kInvalidParameters = -4;   // a certificate not signed by the key block
inline constexpr int16_t kExpiredCertificate = -19; // a certificate expired in the service's time
// Profile statuses.
inline constexpr int16_t kNotAuthenticated = -2601;
inline constexpr int16_t kEmptyPassword = -2602;

inline constexpr uint32_t kLoginKind = 14;
inline constexpr size_t kMaxUserName = 32;
inline constexpr size_t kMaxLoginRecords = 1024;

enum class Confirmation : uint8_t { Right, Wrong, Missing };

struct LoginOptions {
    int challenges = 0;                  // challenges before the login reply (0, 1 or 2)
    uint32_t certLifetime = 3600;        // seconds from a certificate's issue to its expiry
    std::u16string community = u"VESK3"; // the login data must name it, else -1511
    uint32_t communityId = 1;
    uint16_t trust = 1;
    // When set, a challenge answer must be the MD5 of the 16 challenge bytes
    // followed by these digests; otherwise any answer is taken.
    std::vector<Bytes> fileDigests;
    bool certificate1 = true;
    bool certificate2 = true;
    bool keyBlockItem = false; // the key block as an item after the certificates
    bool privateKey = true;
    Confirmation confirmation = Confirmation::Right;
};

// What the service read of a login request.
struct LoginRecord {
    std::string user;
    int16_t status = 0;
    uint16_t blockId = 0;
    Bytes block;                // the decrypted login block: holds the password, never logged
    std::vector<Bytes> secrets; // the login secrets item
    std::vector<std::u16string> communities;
    uint32_t challenges = 0; // challenges sent
};

struct AuthState {
    LoginOptions login;
    // Login requests, oldest first, kept only while recordLogins is set (tests):
    // a record holds the password in clear.
    bool recordLogins = false;
    std::vector<LoginRecord> logins;
    std::map<int, uint32_t> handshakes; // completed peer authentications by instance
    uint32_t serverCertLifetime = 365 * 24 * 3600;
    uint32_t passwordChanges = 0;

    // Per connection, while an exchange is under way.
    struct PendingLogin {
        size_t record = SIZE_MAX; // in logins; SIZE_MAX: not recorded
        BlowfishMessage key;
        Bytes sessionKey;
        uint32_t userId = 0;
        int challengesLeft = 0;
        Bytes challenge;
    };
    struct PendingPeer {
        uint32_t authType = 1;
        bool secondForm = false;
        uint32_t userId = 0;
        DLKeyPair clientKey;
        Bytes serverSecret;
    };
    std::map<uint32_t, PendingLogin> pendingLogins;
    std::map<uint32_t, PendingPeer> pendingPeers;
    std::map<uint32_t, uint32_t> clearUsers; // connection -> user, for type 3 (no session)
    bool observing = false;                  // the close observer that drops the above is in place
};

// The state above, made on first use; hold the service's lock around it.
AuthState& Auth(TestService& service);

void RegisterAuth(TestService& service, int instance);
// Peer authentication on an instance, in its own framing. The instance's key
// is the one named after it in the key set, else a new one in the verifier's domain.
void RegisterPeerAuth(TestService& service, int instance);
void RegisterProfile(TestService& service, int instance);
// The per-connection records above are dropped when their connection closes (the Register calls do this).
void ObserveAuthConnections(TestService& service);

} // namespace testservice
