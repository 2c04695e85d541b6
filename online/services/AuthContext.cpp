/*
 * Keeps the player's login state behind one lock and the process-wide verifier key behind another.
 * RefreshAsync gathers waiters on one running GetCertOp, and OnRefreshDone hands them its result.
 * Sessions sit in a map by server address: StoreSession adds them and sweeps a few old entries,
 * GetSession takes them out. Login secrets start pending, get their expiry in ExpireLoginSecrets,
 * and are written to the key store as they change. Some methods call others while holding lock_,
 * so the same thread must be able to take it twice.
 */
#include "online/services/AuthContext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "online/core/QenAPICore.h"
#include "online/services/BuiltInVerifierKey.h"
#include "online/services/CryptMD5.h"
#include "online/services/GetCertOp.h"
#include "online/services/MemberCompletion.h"
#include "platform/files.h"
#include "platform/secret.h"
#include "platform/system.h"

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

namespace {

uint32_t Now() {
    return static_cast<uint32_t>(plat::WallClockSeconds());
}

// A verifier key file is a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxKeyFileSize = 64 * 1024;

struct VerifierKeyState {
    std::mutex lock;
    DLKey key;
    bool tried = false;
    VerifierKeyState() { LoadBuiltIn(); }
    void LoadBuiltIn() {
        const ByteString bytes = BuiltInVerifierKey();
        key.ReadPublicKey(bytes.data(), bytes.size());
    }
};

VerifierKeyState& Verifier() {
    static VerifierKeyState state;
    return state;
}

// Returns true for a file over the limit too, so callers must compare the size themselves. With a
// limit of 65536, 64 full pieces reach it, a 65th makes 66560 and the loop ends.
bool ReadWholeFile(const std::string& name, ByteString& out, size_t limit) {
    FILE* file = plat::OpenFile(name, "rb");
    if (!file) return false;
    out.clear();
    uint8_t piece[1024];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0 && out.size() <= limit)
        out.insert(out.end(), piece, piece + got);
    std::fclose(file);
    return true;
}

void Wipe(std::u16string& text) {
    std::fill(text.begin(), text.end(), u'\0');
    text.clear();
}

} // namespace

AuthContext::AuthContext()
    : peerData_(new AuthPeerData), keyStorePath_(plat::SecretKeyFolder() + "/" + kKeyStoreName),
      servers_(new ServerContext) {
    VerifierKeyState& verifier = Verifier();
    bool tryFile;
    {
        std::lock_guard<std::mutex> lock(verifier.lock);
        tryFile = !verifier.tried;
    }
    // Called with the mutex released, because LoadVerifierKeyFile takes it again and one thread
    // cannot lock a std::mutex twice.
    if (tryFile) LoadVerifierKeyFile(QenAPICore::GetFileDirectory() + kVerifierKeyName);
}

AuthContext::~AuthContext() {
    Wipe(password_);
}

bool AuthContext::LoadVerifierKeyFile(const std::string& name) {
    VerifierKeyState& verifier = Verifier();
    {
        std::lock_guard<std::mutex> lock(verifier.lock);
        // Set before the file is opened, so a missing file is not looked for again by each later
        // context.
        verifier.tried = true;
    }
    ByteString bytes;
    if (!ReadWholeFile(name, bytes, kMaxKeyFileSize)) return false;
    std::lock_guard<std::mutex> lock(verifier.lock);
    if (bytes.size() <= kMaxKeyFileSize && verifier.key.ReadPublicKey(bytes.data(), bytes.size())) return true;
    verifier.key.Clear();
    return false;
}

bool AuthContext::HasVerifierKey() {
    VerifierKeyState& verifier = Verifier();
    std::lock_guard<std::mutex> lock(verifier.lock);
    return verifier.key.HasPublic();
}

DLKey AuthContext::GetVerifierKey() {
    VerifierKeyState& verifier = Verifier();
    std::lock_guard<std::mutex> lock(verifier.lock);
    return verifier.key;
}

void AuthContext::RestoreBuiltInVerifierKey() {
    VerifierKeyState& verifier = Verifier();
    std::lock_guard<std::mutex> lock(verifier.lock);
    verifier.key.Clear();
    verifier.LoadBuiltIn();
    verifier.tried = false;
}

void AuthContext::SetServerContext(SmartPtr<ServerContext> servers) {
    Lock lock(lock_);
    servers_ = std::move(servers);
}

SmartPtr<ServerContext> AuthContext::GetServerContext() {
    Lock lock(lock_);
    return servers_;
}

void AuthContext::SetUserName(const std::u16string& name) {
    Lock lock(lock_);
    userName_ = name;
}

void AuthContext::SetPassword(const std::u16string& password) {
    Lock lock(lock_);
    Wipe(password_);
    password_ = password;
}

std::u16string AuthContext::GetUserName() {
    Lock lock(lock_);
    return userName_;
}

std::u16string AuthContext::GetPassword() {
    Lock lock(lock_);
    return password_;
}

SmartPtr<AuthPeerData> AuthContext::GetPeerData() {
    Lock lock(lock_);
    return peerData_;
}

void AuthContext::SetPeerData(SmartPtr<AuthPeerData> peerData) {
    Lock lock(lock_);
    peerData_ = peerData ? std::move(peerData) : SmartPtr<AuthPeerData>(new AuthPeerData);
    sessions_.clear();
    sweepAt_ = IPAddr();
}

bool AuthContext::AddHashFile(const std::u16string& community, const std::string& fileName) {
    Lock lock(lock_);
    Community& record = communities_[community];
    FILE* file = plat::OpenFile(fileName, "rb");
    if (!file) return false;
    CryptMD5 md5;
    uint8_t piece[4096];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
        md5.Update(piece, got);
    std::fclose(file);
    ByteString digest;
    md5.Final(digest);
    record.fileDigests.push_back(std::move(digest));
    return true;
}

ByteString AuthContext::AnswerChallenge(const ByteString& challenge) {
    Lock lock(lock_);
    CryptMD5 md5;
    // A shorter challenge is hashed as far as it goes. Map order makes the answer independent of
    // the order in which communities were added, but files within one count in the order of their
    // AddHashFile calls.
    md5.Update(challenge.data(), std::min<size_t>(challenge.size(), 16));
    for (const auto& [name, record] : communities_)
        for (const ByteString& digest : record.fileDigests)
            md5.UpdateString(digest);
    ByteString answer;
    md5.Final(answer);
    return answer;
}

void AuthContext::RefreshAsync(SmartPtr<LightGetCertOp> waiter, uint32_t timeoutMs) {
    Lock lock(lock_);
    if (waiter) {
        if (std::find(waiters_.begin(), waiters_.end(), waiter) == waiters_.end()) waiters_.push_back(waiter);
        waiter->RunAsync(timeoutMs);
    }
    // A running refresh serves the new waiter as well, since OnRefreshDone takes the whole list
    // when it ends.
    if (refresh_) return;
    refresh_ = new GetCertOp(this);
    refresh_->SetCompletion(SmartPtr<AsyncOpCompletion>(new MemberCompletion<AuthContext>(this, &AuthContext::OnRefreshDone)));
    lastRefreshStatus_ = refresh_->RunAsync(kRefreshTimeoutMs);
}

void AuthContext::OnRefreshDone(SmartPtr<AsyncOp> op) {
    Lock lock(lock_);
    // Only the operation in refresh_ counts; a notice from another one must not end the present
    // waiters.
    if (!refresh_ || op.get() != static_cast<AsyncOp*>(refresh_.get())) return;
    const WSStatus status = refresh_->GetStatus();
    SmartPtr<AuthPeerData> result = refresh_->GetNewPeerData();
    // The list is taken and refresh_ emptied before the waiters are finished, so a RefreshAsync
    // made from there starts a new operation instead of changing the list being walked.
    std::vector<SmartPtr<LightGetCertOp>> waiters = std::move(waiters_);
    waiters_.clear();
    // The operation holds this completion, which holds the context.
    SmartPtr<GetCertOp> done = std::move(refresh_);
    refresh_ = nullptr;
    lastRefreshStatus_ = status;
    for (const SmartPtr<LightGetCertOp>& waiter : waiters) {
        if (waiter->GetStatus() != WS_Pending) continue; // already ended: it keeps its status
        waiter->SetResult(result);
        waiter->Finish(status);
    }
}

WSStatus AuthContext::RefreshBlock(uint32_t timeoutMs) {
    // Not under the lock: the login takes it in its own steps, and the pump
    // thread must still reach this context meanwhile.
    SmartPtr<GetCertOp> login(new GetCertOp(this));
    // This operation is not put in refresh_: it neither joins a running asynchronous refresh nor
    // finishes its waiters, and IsRefreshRunning does not report it.
    login->Run(AsyncOp::ModeBlock, timeoutMs);
    const WSStatus status = login->GetStatus();
    Lock lock(lock_);
    lastRefreshStatus_ = status;
    return status;
}

WSStatus AuthContext::GetLastRefreshStatus() {
    Lock lock(lock_);
    return lastRefreshStatus_;
}

bool AuthContext::IsRefreshRunning() {
    Lock lock(lock_);
    return static_cast<bool>(refresh_);
}

void AuthContext::StoreSession(const IPAddr& server, SmartPtr<AuthSession> session) {
    if (!session) return;
    Lock lock(lock_);
    const uint32_t now = Now();
    Entry& entry = sessions_[server];
    // The stamp is renewed before Sweep runs, so the entry just used has age 0 and survives.
    entry.stamp = now;
    entry.sessions.push_back(std::move(session));
    Sweep(now);
}

// Looks at up to kSweepStep entries and saves the key to go on from, which spreads the cost over
// many stores. With 12 fresh entries, three sweeps look at 5, 5 and 2, and the next one starts
// over.
void AuthContext::Sweep(uint32_t now) {
    auto it = sweepAt_.IsValid() ? sessions_.lower_bound(sweepAt_) : sessions_.begin();
    for (int looked = 0; looked < kSweepStep; ++looked) {
        if (it == sessions_.end()) {
            sweepAt_ = IPAddr();
            return;
        }
        // An entry aged exactly 300 seconds stays here, but GetSession no longer hands out a
        // session of that age.
        if (now - it->second.stamp > kSessionLifetime)
            it = sessions_.erase(it);
        else
            ++it;
    }
    sweepAt_ = it == sessions_.end() ? IPAddr() : it->first;
}

SmartPtr<AuthSession> AuthContext::GetSession(const IPAddr& server) {
    Lock lock(lock_);
    auto found = sessions_.find(server);
    if (found == sessions_.end()) return nullptr;
    const uint32_t now = Now();
    found->second.stamp = now;
    auto& list = found->second.sessions;
    while (!list.empty()) {
        // A session leaves the list when handed out, so a second caller does not get it until it
        // is stored again. Sessions too old are dropped on the way, and an emptied entry is left
        // for the sweep.
        SmartPtr<AuthSession> session = std::move(list.front());
        list.pop_front();
        if (now - session->GetLastUseTime() < kSessionLifetime) return session;
    }
    return nullptr;
}

size_t AuthContext::KeptServerCount() {
    Lock lock(lock_);
    return sessions_.size();
}

void AuthContext::PackLoginData(WriteBuffer& out) {
    Lock lock(lock_);
    out.AppendByte(0);
    // The count byte would be false past 255; no more are sent.
    const size_t communities = std::min<size_t>(communities_.size(), 255);
    out.AppendByte(static_cast<uint8_t>(communities));
    size_t written = 0;
    for (const auto& [name, record] : communities_) {
        if (written++ == communities) break;
        out.AppendWString(name, 2);
    }
    if (secrets_.empty()) {
        out.AppendShort(0);
        return;
    }
    const size_t count = std::min(secrets_.size(), kMaxLoginSecrets);
    out.AppendShort(1);
    out.AppendByte(6);
    // The length covers the count byte and the secrets: 3 secrets give 25. The largest count, 255,
    // gives 2041, which still fits 16 bits. Expiry times are not sent.
    out.AppendShort(static_cast<uint16_t>(1 + kSecretSize * count));
    out.AppendByte(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        out.AppendBytes(secrets_[i].secret.data(), kSecretSize);
}

std::vector<AuthContext::LoginSecret> AuthContext::ParseLoginSecrets(const uint8_t* data, size_t size) {
    std::vector<LoginSecret> out;
    if (!data || size == 0) return out;
    const size_t count = data[0];
    size_t at = 1;
    // Here size is at least 1, and at grows only by what was checked, so the subtraction cannot
    // wrap. A count of 3 in 30 bytes leaves 29, then 17, then 5, and yields two entries.
    while (out.size() < count && size - at >= 4 + kSecretSize) {
        LoginSecret entry;
        // Lowest byte first on any machine: hex 10 0E 00 00 reads as 3600.
        entry.expiry = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                       static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
        entry.secret.assign(data + at + 4, data + at + 4 + kSecretSize);
        out.push_back(std::move(entry));
        at += 4 + kSecretSize;
    }
    return out;
}

// Each secret must hold at least 8 bytes, because that many are copied without looking at its
// size. Entries past 255 are left out to keep the count byte true.
std::string AuthContext::PackLoginSecrets(const std::deque<LoginSecret>& secrets) {
    const size_t count = std::min(secrets.size(), kMaxLoginSecrets);
    std::string out;
    out.reserve(1 + count * (4 + kSecretSize));
    out.push_back(static_cast<char>(count));
    for (size_t i = 0; i < count; ++i) {
        const uint32_t expiry = secrets[i].expiry;
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>(expiry >> shift & 0xFF));
        out.append(reinterpret_cast<const char*>(secrets[i].secret.data()), kSecretSize);
    }
    return out;
}

bool AuthContext::LoadLoginSecrets() {
    Lock lock(lock_);
    // Cleared first, so that no failure leaves secrets from an earlier load. False means only that
    // the file did not open.
    secrets_.clear();
    ByteString marked;
    // A protected store of 255 entries is a few kilobytes.
    if (!ReadWholeFile(keyStorePath_, marked, kMaxKeyFileSize)) return false;
    std::string inner;
    const std::string_view text(reinterpret_cast<const char*>(marked.data()), marked.size());
    // A store that is not ours, damaged or of another user's key counts as empty.
    if (marked.size() > kMaxKeyFileSize || !plat::UnprotectSecret(text, inner)) return true;
    for (LoginSecret& entry : ParseLoginSecrets(reinterpret_cast<const uint8_t*>(inner.data()), inner.size()))
        secrets_.push_back(std::move(entry));
    std::fill(inner.begin(), inner.end(), '\0');
    return true;
}

bool AuthContext::SaveLoginSecrets() {
    Lock lock(lock_);
    std::string inner = PackLoginSecrets(secrets_);
    std::string marked;
    const bool sealed = plat::ProtectSecret(inner, marked);
    std::fill(inner.begin(), inner.end(), '\0');
    if (!sealed) return false;
    return plat::WriteFileAtomic(keyStorePath_, marked.data(), marked.size());
}

void AuthContext::AddLoginSecret(const uint8_t secret[kSecretSize]) {
    Lock lock(lock_);
    // Expiry 0 marks the secret as pending until ExpireLoginSecrets dates it. New ones go in
    // front, so trimming from the back drops the oldest.
    secrets_.push_front(LoginSecret{0, ByteString(secret, secret + kSecretSize)});
    // No more than the store keeps, however many challenges come.
    while (secrets_.size() > kMaxLoginSecrets)
        secrets_.pop_back();
    SaveLoginSecrets();
}

void AuthContext::RemoveLoginSecret(const uint8_t secret[kSecretSize]) {
    Lock lock(lock_);
    for (auto it = secrets_.begin(); it != secrets_.end(); ++it) {
        // Only a pending secret is withdrawn; one already dated stays even if its bytes are the
        // same.
        if (it->expiry == 0 && std::memcmp(it->secret.data(), secret, kSecretSize) == 0) {
            secrets_.erase(it);
            SaveLoginSecrets();
            return;
        }
    }
}

void AuthContext::ExpireLoginSecrets(uint32_t issueTime, uint32_t lifetime) {
    Lock lock(lock_);
    if (secrets_.empty()) return;
    // An issue time of 1000000 with a lifetime of 3600 gives 1003720. Pending secrets take this
    // time; dated ones are judged against issueTime, not the local clock, and one whose expiry
    // equals it is dropped.
    const uint32_t expiry = issueTime + lifetime + kSecretGraceSeconds;
    for (auto it = secrets_.begin(); it != secrets_.end();) {
        if (it->expiry == 0) {
            it->expiry = expiry;
            ++it;
        } else if (static_cast<int32_t>(it->expiry) > static_cast<int32_t>(issueTime)) {
            ++it;
        } else {
            it = secrets_.erase(it);
        }
    }
    while (secrets_.size() > kMaxLoginSecrets)
        secrets_.pop_back();
    SaveLoginSecrets();
}

std::vector<AuthContext::LoginSecret> AuthContext::GetLoginSecrets() {
    Lock lock(lock_);
    return std::vector<LoginSecret>(secrets_.begin(), secrets_.end());
}

} // namespace QenAPI
