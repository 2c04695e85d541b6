/*
 * Exercises replication in both directions with a counter handshake. The server writes every test
 * value from mUpdate; a client one step behind checks them, raises mClientUpdate and answers with
 * values made from it; the server checks those and moves on. Starting from 1 on the server and 0
 * on the client, the client answers 1, the server goes to 2, and so on. A mismatch sets failed_,
 * which stops that side's exchange for good and drops the link.
 */
#include "game/app/TestNet.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/EngineUtils.h"
#include "game/app/GameClient.h"
#include "game/app/GameClientSupport.h"
#include "game/app/GameEntityClasses.h"
#include "game/app/GameServer.h"
#include "game/app/RemoteClient.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"

namespace {

PluginRegistration<GameEntity, TestNet> gTestNetClass(kPluginEntity, "TestNet", 3105);

constexpr float kTolerance = 0.001f;

float Now() {
    return TheEntityApp().GameTime();
}

// Gives notice even when the value is unchanged. SetServerValues relies on this, as mUpdate
// already holds the new number when it is written.
template <class V, class T> void Write(V& var, T value) {
    var.value = value;
    var.NoticeChange();
}

void WritePoint(NetVarVector& var, float k) {
    var.value = {k, k, k};
    var.NoticeChange();
}

void WriteText(NetVarString& var, const char* text) {
    var.value.Assign(text);
    var.NoticeChange();
}

bool PointNear(const GVector& v, float k) {
    return std::fabs(v.x - k) < kTolerance && std::fabs(v.y - k) < kTolerance && std::fabs(v.z - k) < kTolerance;
}

void WriteRecords(TestNetArray<TestNetRecord>& records, int32_t k) {
    for (int32_t i = 0; i < kTestNetArraySize; ++i) {
        Write(records[i].number, k);
        Write(records[i].real, static_cast<float>(k));
        WritePoint(records[i].point, static_cast<float>(k));
    }
}

// Integers must match exactly, while floats and points may differ by less than the tolerance.
bool RecordsAgree(const TestNetArray<TestNetRecord>& records, int32_t k) {
    for (int32_t i = 0; i < kTestNetArraySize; ++i) {
        const TestNetRecord& r = records[i];
        if (r.number.value != k || !r.real.IsNear(static_cast<float>(k), kTolerance) ||
            !PointNear(r.point.value, static_cast<float>(k)))
            return false;
    }
    return true;
}

// The narrow fields are compared with the counter cut to their width, just as they were written:
// 300 is expected as 300 in the short and 44 in the byte. Without the casts the test would fail
// once the counter passed 255.
bool ValuesAgree(int32_t k, const NetVarInt& number, const NetVarVector& point, const NetVarU16& shortValue,
                 const NetVarU8& byteValue, const TestNetArray<TestNetRecord>& records, const NetVarString& text) {
    char pattern[kTestNetPatternLength + 1];
    TestNetPattern(k, pattern);
    return number.value == k && PointNear(point.value, static_cast<float>(k)) &&
           shortValue.value == static_cast<uint16_t>(k) && byteValue.value == static_cast<uint8_t>(k) &&
           RecordsAgree(records, k) && StrEqualNoCase(text.value.Text(), pattern);
}

} // namespace

// Empty on purpose: a call to it makes the linker take in this object, and with it the static
// registration above, even from a library.
void LinkGameEntityClasses() {}

void TestNetRecord::Register(uint8_t mode, uint8_t flag) {
    number.Register(mode, flag);
    real.Register(mode, flag);
    point.Register(mode, flag);
}

// A record is committed field by field, a plain variable directly. The branch is chosen at compile
// time, so each element type needs to support only its own.
template <class T> void TestNetArray<T>::Commit() {
    for (int32_t i = 0; i < kTestNetArraySize; ++i) {
        if constexpr (std::is_same_v<T, TestNetRecord>) {
            elements_[i].number.Commit();
            elements_[i].real.Commit();
            elements_[i].point.Commit();
        } else {
            elements_[i].Commit();
        }
    }
}

// Commit's body is in this source, so the element types used elsewhere must be instantiated here
// to link.
template class TestNetArray<NetVarInt>;
template class TestNetArray<TestNetRecord>;

// Fills the text with one letter picked by the counter: 1 and 27 both give 'b'. In C++ a negative
// remainder stays negative, so -1 is moved up to 25 and gives 'z'.
void TestNetPattern(int32_t k, char (&out)[kTestNetPatternLength + 1]) {
    int32_t r = k % 26;
    if (r < 0) r += 26;
    std::memset(out, 'a' + r, kTestNetPatternLength);
    out[kTestNetPatternLength] = 0;
}

// The arrays are made in the initialiser list, before SetUp adds the named fields. mLastUpdateTime
// is added with neither direction's mode, and each side sets it from its own clock.
TestNet::TestNet()
    : serverInts_(std::make_unique<TestNetArray<NetVarInt>>(kModeServerToClient, 0)),
      serverRecords_(std::make_unique<TestNetArray<TestNetRecord>>(kModeServerToClient, 0)),
      clientInts_(std::make_unique<TestNetArray<NetVarInt>>(kModeClientToServer, 0)),
      clientRecords_(std::make_unique<TestNetArray<TestNetRecord>>(kModeClientToServer, 0)) {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&TestNet::mUpdate>(*this, "mUpdate", kModeServerToClient, 1);
        f.Add<&TestNet::mTestPoint3>(*this, "mTestPoint3", kModeServerToClient, 1);
        f.Add<&TestNet::mTestInt>(*this, "mTestInt", kModeServerToClient, 1);
        f.Add<&TestNet::mTestShort>(*this, "mTestShort", kModeServerToClient, 1);
        f.Add<&TestNet::mTestByte>(*this, "mTestByte", kModeServerToClient, 1);
        f.Add<&TestNet::mTestString>(*this, "mTestString", kModeServerToClient, 1);
        f.Add<&TestNet::mClientUpdate>(*this, "mClientUpdate", kModeClientToServer, 1);
        f.Add<&TestNet::mClientTestPoint3>(*this, "mClientTestPoint3", kModeClientToServer, 1);
        f.Add<&TestNet::mClientTestInt>(*this, "mClientTestInt", kModeClientToServer, 1);
        f.Add<&TestNet::mClientTestShort>(*this, "mClientTestShort", kModeClientToServer, 1);
        f.Add<&TestNet::mClientTestByte>(*this, "mClientTestByte", kModeClientToServer, 1);
        f.Add<&TestNet::mClientTestString>(*this, "mClientTestString", kModeClientToServer, 1);
        f.Add<&TestNet::mLastUpdateTime>(*this, "mLastUpdateTime", kModeListed, 1);
    });
    mLastUpdateTime.value = Now();
}

// The client counter starts at -1, unequal to the server's 1, so Update waits for a real answer.
// With no client joined, controllingId_ is 10.
void TestNet::Init(int32_t, int32_t, const EntityParams&) {
    const int32_t lowest = LowestJoinedClientId();
    controllingId_ = lowest >= 0 ? lowest : 10;
    mUpdate.value = 1;
    mClientUpdate.value = -1;
    SetServerValues();
}

// The caller sets mUpdate first, and everything else follows from it. Restarting the time and
// clearing the flag lets the next stall be noted again.
void TestNet::SetServerValues() {
    const int32_t n = mUpdate.value;
    mLastUpdateTime.value = Now();
    timeoutNoted_ = false;
    Write(mUpdate, n);
    Write(mTestInt, n);
    WritePoint(mTestPoint3, static_cast<float>(n));
    Write(mTestShort, static_cast<uint16_t>(n));
    Write(mTestByte, static_cast<uint8_t>(n));
    WriteRecords(*serverRecords_, n);
    char pattern[kTestNetPatternLength + 1];
    TestNetPattern(n, pattern);
    WriteText(mTestString, pattern);
    EntityDebugPrint("TestNet: mUpdate=%d", n);
}

// The caller has already raised mClientUpdate. A client that does not write still restarts its
// timer and keeps its own count, so it goes on checking the server's values without sending any.
void TestNet::SetClientValues() {
    const int32_t m = mClientUpdate.value;
    mLastUpdateTime.value = Now();
    timeoutNoted_ = false;
    if (!writesClientFields_) return; // the controlling client's values are the ones the server takes
    Write(mClientUpdate, m);
    Write(mClientTestInt, m);
    WritePoint(mClientTestPoint3, static_cast<float>(m));
    Write(mClientTestShort, static_cast<uint16_t>(m));
    Write(mClientTestByte, static_cast<uint8_t>(m));
    WriteRecords(*clientRecords_, m);
    char pattern[kTestNetPatternLength + 1];
    TestNetPattern(m, pattern);
    WriteText(mClientTestString, pattern);
}

bool TestNet::CheckClientValues() {
    if (ValuesAgree(mClientUpdate.value, mClientTestInt, mClientTestPoint3, mClientTestShort, mClientTestByte,
                    *clientRecords_, mClientTestString))
        return true;
    Fail("TestNet: $$$ OUT OF SYNC ERROR");
    return false;
}

bool TestNet::CheckServerValues() {
    if (ValuesAgree(mUpdate.value, mTestInt, mTestPoint3, mTestShort, mTestByte, *serverRecords_, mTestString))
        return true;
    Fail("TestNet: $$$ OUT OF SYNC ERROR");
    return false;
}

// Prints once per stall, and only after more than kTimeoutSeconds. The exchange is not ended, so a
// late answer still carries it on.
void TestNet::NoteTimeout() {
    if (timeoutNoted_ || Now() - mLastUpdateTime.value <= kTimeoutSeconds) return;
    timeoutNoted_ = true;
    EntityDebugPrint("TestNet: Timeout");
}

// The timeout is looked at before the early return, because unequal counters are the waiting
// state. The client's values are checked before mUpdate is raised, since they belong to the number
// both sides now share.
void TestNet::Update(float) {
    if (failed_) return;
    NoteTimeout();
    if (mUpdate.value != mClientUpdate.value) return;
    if (!CheckClientValues()) return;
    mUpdate.value += 1;
    SetServerValues();
}

// Among several clients the one with the lowest joined id writes; when no id is known, this client
// does. A first state other than 0 or 1 is a failure, as the exchange must be followed from its
// beginning.
void TestNet::ClientStart() {
    const auto* client = dynamic_cast<GameClient*>(TheClientGame());
    const int32_t lowest = LowestJoinedClientId();
    writesClientFields_ = client && (lowest < 0 || client->ClientId() == lowest);
    // A map copy starts at its spawn, before the server's first state: the check waits for it.
    awaitingFirstState_ = mUpdate.value == 0;
    if (!awaitingFirstState_ && mUpdate.value != 1) {
        Fail("TestNet: Missing initial server update");
        return;
    }
    // The counter the server sent stays, so the first exchange answers it.
    mClientUpdate.value = 0;
}

// The client's half of the exchange. A copy that began at 0 waits here for its first state, which
// must be 1 as in ClientStart.
void TestNet::UpdateRenderObject(float) {
    if (failed_) return;
    if (awaitingFirstState_) {
        if (mUpdate.value == 0) return;
        awaitingFirstState_ = false;
        if (mUpdate.value != 1) {
            Fail("TestNet: Missing initial server update");
            return;
        }
    }
    NoteTimeout();
    // Acts only when exactly one step behind: with 3 here and 4 from the server it checks and
    // answers 4, then waits for 5.
    if (mClientUpdate.value + 1 != mUpdate.value) return;
    if (!CheckServerValues()) return;
    mClientUpdate.value += 1;
    SetClientValues();
}

// The flag is set first, so later updates return at once. On the server, if no client has
// controllingId_, nothing is dropped and the console line is the only outward sign.
void TestNet::Fail(const char* text) {
    failed_ = true;
    // The console line reaches the debug log as well.
    TheEntityApp().ConsoleText(text);
    // The values came from the other side: its link goes, this process stays.
    if (IsServerSide()) {
        auto* server = dynamic_cast<GameServer*>(TheServerGame());
        if (RemoteClient* link = server ? server->FindClient(controllingId_) : nullptr) link->Drop(text);
    } else if (auto* client = dynamic_cast<GameClient*>(TheClientGame())) {
        client->Drop(text);
    }
}
