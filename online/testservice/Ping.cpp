/*
 * Answers pings over TCP and UDP and counts keep-alives. A datagram is received and recorded by
 * ServeDatagram, turned into an answer by AnswerDatagram, and sent at once or, with a ping delay
 * set, queued in the instance's held list. SendDueDatagrams has to be called repeatedly for the
 * queued answers to leave.
 */
#include "online/testservice/Ping.h"

#include <chrono>
#include <string>

#include "online/testservice/Service.h"
#include "online/testservice/ServiceInternals.h"
#include "platform/clock.h"

namespace testservice {

void RegisterPing(TestService& service, int instance) {
    service.Register(instance, Form::Small, 1, 5, [](Exchange& ex) {
        ByteReader r(ex.Message());
        uint32_t tick;
        uint8_t flag = 0;
        if (!r.Skip(3) || !r.U32(tick)) return ex.Close();
        // When the read fails the flag keeps its 0, and the client gets the short answer of type
        // and tick.
        r.U8(flag); // an old client may leave the flag out
        ByteWriter w;
        // The tick goes back unchanged, so the client can measure the round trip against its own
        // clock.
        w.U8(3).U8(1).U8(6).U32(tick);
        auto& inst = *ex.Service().instances_[static_cast<size_t>(ex.Instance())];
        const auto key = std::optional<MessageKey>(ex.Key());
        // The flag is tested first, so a plain ping does not use up a PingNoGroups switch.
        if (flag == 1 && !ex.Service().TakeSwitch(inst, Action::PingNoGroups, key)) {
            const std::string& name = inst.config.name;
            w.Narrow(name, 2).Narrow("Vesk test service", 2);
            w.U32(static_cast<uint32_t>(ex.Service().OpenConnections()));
            w.Narrow("loopback", 2);
            w.U32(static_cast<uint32_t>(kMaxConnections));
            w.Narrow("1", 2);
            w.U8(1);
            // With this switch taken the answer ends after the flag byte, without the last two
            // texts.
            if (!ex.Service().TakeSwitch(inst, Action::PingNoSecondGroup, key))
                w.Narrow("second group", 2).Narrow(std::to_string(inst.port), 2);
        }
        ex.Reply(w.Data());
    });
    service.Register(instance, Form::Small, 1, 7,
                     [](Exchange& ex) { ++ex.Service().instances_[static_cast<size_t>(ex.Instance())]->keepAlives; });
}

bool AnswerDatagram(const Bytes& d, Bytes& answer) {
    if (d.size() != 8 || d[0] != 3 || d[1] != 1 || d[2] != 5) return false;
    // Copies the first seven bytes and changes the type: 3,1,5,42,0,0,0,0 becomes 3,1,6,42,0,0,0.
    answer.assign(d.begin(), d.begin() + 7);
    answer[2] = 6;
    return true;
}

void TestService::ServeDatagram(Instance& inst) {
    uint8_t buffer[2048];
    plat::sockaddr_in from{};
    int fromLength = sizeof from;
    const int n = plat::recvfrom(inst.listener, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                                 reinterpret_cast<plat::sockaddr*>(&from), &fromLength);
    if (n < 0) return;
    const Bytes datagram(buffer, buffer + n);
    // The datagram is recorded before it is judged, so ignored ones appear in the record too.
    Record(inst, {plat::timeGetTime(), 0, true, datagram, {}, ""});
    Bytes answer;
    if (!AnswerDatagram(datagram, answer)) return;
    if (inst.pingDelayMs) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(inst.pingDelayMs);
        // The sender's address is stored with the answer, since a UDP listener has no connection
        // to look it up from later.
        inst.held.push_back({due, from, fromLength, std::move(answer)});
        return;
    }
    plat::sendto(inst.listener, reinterpret_cast<const char*>(answer.data()), static_cast<int>(answer.size()), 0,
                 reinterpret_cast<const plat::sockaddr*>(&from), fromLength);
    Record(inst, {plat::timeGetTime(), 0, false, answer, {}, ""});
}

void TestService::SendDueDatagrams() {
    const auto now = std::chrono::steady_clock::now();
    // Queues are worked from the front while the head is due. An answer queued after the delay was
    // shortened therefore waits for those before it.
    for (auto& inst : instances_)
        while (!inst->held.empty() && inst->held.front().due <= now) {
            const Instance::HeldDatagram& d = inst->held.front();
            if (inst->listener != plat::INVALID_SOCKET)
                plat::sendto(inst->listener, reinterpret_cast<const char*>(d.answer.data()),
                             static_cast<int>(d.answer.size()), 0, reinterpret_cast<const plat::sockaddr*>(&d.to),
                             d.toLength);
            Record(*inst, {plat::timeGetTime(), 0, false, d.answer, {}, "delay " + std::to_string(inst->pingDelayMs)});
            // The pop comes last because d refers to the front element.
            inst->held.pop_front();
        }
}

// A delay of 0 makes later answers immediate; those already held keep their due time. An unknown
// instance is ignored here and reads as 0 in PingDelay.
void TestService::SetPingDelay(int instance, uint32_t delayMs) {
    auto lock = Lock();
    if (instance < 0 || static_cast<size_t>(instance) >= instances_.size()) return;
    instances_[static_cast<size_t>(instance)]->pingDelayMs = delayMs;
}

uint32_t TestService::PingDelay(int instance) const {
    auto lock = Lock();
    if (instance < 0 || static_cast<size_t>(instance) >= instances_.size()) return 0;
    return instances_[static_cast<size_t>(instance)]->pingDelayMs;
}

} // namespace testservice
