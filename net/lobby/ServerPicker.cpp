/*
 * Asks the known game servers for their round trips and turns the answers into an ordered list the
 * player picks from. PingGameServers starts the pings, their completion goes through the lobby
 * queue, and ApplyServerPings writes the times and sorts. ShowServerPicker opens the prompt,
 * FormatPingServerText builds its rows, and a confirm runs MoveChosenServerToFront. The shared
 * state is gameServers_ and chosenServer_, an index into it, so a choice means something only
 * while the order stands. PingServerAsync and OnServerPinged are a separate path that serves the
 * game list screen with one address at a time.
 */
#include "net/lobby/ServerPicker.h"

#include <algorithm>
#include <cstring>

#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyEventQueue.h"
#include "net/lobby/SessionServices.h"
#include "online/services/MultiPingOp.h"
#include "online/services/PingOp.h"
#include "platform/clock.h"
#include "ui/prompts/PromptFactory.h"

namespace lobby {

namespace {

// The ping's request: a 2-byte length field, and the extended answer that names the server.
constexpr uint8_t kPingLengthField = 2;

} // namespace

QenPickServerPrompt::QenPickServerPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0) {}

void QenPickServerPrompt::SetOwner(const RegisteredObject* owner, uint32_t confirmCode, uint32_t cancelCode) {
    owner_ = PromptOwner::Of(owner);
    confirmCode_ = confirmCode;
    cancelCode_ = cancelCode;
}

void QenPickServerPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code != kPickServerConfirm && code != kPickServerCancel) {
        EPrompt::HandleNotify(code, argument1, argument2);
        return;
    }
    // The list is rearranged before the owner gets its code, so whoever acts on the confirm finds
    // the pick already in front. A cancel leaves the order alone.
    if (code == kPickServerConfirm)
        if (auto* client = dynamic_cast<LobbyClient*>(TheLobbyClient())) client->MoveChosenServerToFront();
    ClosePromptLater();
    if (owner_.set) owner_.Post(code == kPickServerConfirm ? confirmCode_ : cancelCode_);
}

// One result may fill several servers, because PingGameServers asks each address once. A server
// without a matching result keeps its earlier ping. The sort is signed, so pings 80, -1, 40 end as
// -1, 40, 80, with the unanswered server first.
void ApplyServerPings(ServerAddressList& servers, int32_t status,
                      const std::vector<QenAPI::SmartPtr<QenAPI::MultiPingStruct>>& results) {
    if (status != 0) return;
    for (const auto& result : results) {
        if (!result) continue;
        for (auto& server : servers)
            if (server->address == result->Address) server->ping = static_cast<int32_t>(result->RoundTripTime);
    }
    std::stable_sort(servers.begin(), servers.end(), [](const auto& a, const auto& b) { return a->ping < b->ping; });
}

std::string PingServerLine(const char* name, int32_t ping) {
    // The row is one bracketed group of the list: brackets in the name would end it early.
    std::string shown;
    for (const char* p = name ? name : ""; *p; ++p)
        if (*p != '(' && *p != ')') shown.push_back(*p);
    char line[kMaxPickerLine + 1];
    // Both -1 (no answer) and 0 (no time known) give the row without a number.
    if (ping != -1 && ping != 0)
        CheckedFormat(line, sizeof line, LookupString("KnownPingServerFmt"), {shown.c_str(), ping});
    else
        CheckedFormat(line, sizeof line, LookupString("UnknownPingServerFmt"), {shown.c_str()});
    return line;
}

void LobbyClient::PingGameServers(const QenAPI::SmartPtr<LobbyEventQueue>& queue) {
    QenAPI::SmartPtr<QenAPI::MultiPingOp> op(new QenAPI::MultiPingOp);
    for (size_t i = 0; i < gameServers_.size(); ++i) {
        const QenAPI::IPAddr& address = gameServers_[i]->address;
        // The answer goes to every server of the address, so one ping each is enough.
        const bool seen = std::any_of(gameServers_.begin(), gameServers_.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&](const auto& earlier) { return earlier->address == address; });
        if (!seen) op->AddServer(address);
    }
    // Set before the start, so a quick answer still finds its completion. Without a queue the
    // pings run and nobody is told.
    if (queue) op->SetCompletion(MakeLobbyCompletion(PostServersPinged, queue));
    op->RunAsync(kMultiPingTimeoutMs);
    plat::Sleep(kMultiPingSleepMs);
}

void LobbyClient::ShowServerPicker(const RegisteredObject* owner, uint32_t confirmCode, uint32_t cancelCode) {
    // Forgets an earlier pick, so a confirm with nothing selected moves no server.
    chosenServer_ = -1;
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand("run qenpickserver.con");
    // The script is expected to leave the picker on top. If another prompt is there, no owner is
    // set and neither code is posted.
    if (auto* picker = dynamic_cast<QenPickServerPrompt*>(services.TopPrompt()))
        picker->SetOwner(owner, confirmCode, cancelCode);
}

void LobbyClient::MoveChosenServerToFront() {
    const int32_t chosen = chosenServer_;
    // -1 is no choice and 0 is in front already; an index past the end can remain from a longer
    // list.
    if (chosen < 1 || static_cast<size_t>(chosen) >= gameServers_.size()) return;
    // Taken out before the erase shifts the rest, which keep their order: with A, B, C and choice
    // 2 the list becomes C, A, B.
    auto entry = std::move(gameServers_[static_cast<size_t>(chosen)]);
    gameServers_.erase(gameServers_.begin() + chosen);
    gameServers_.insert(gameServers_.begin(), std::move(entry));
}

void LobbyClient::FormatPingServerText(Str& out) {
    // Text that is already filled in is kept, so the rows are built once for each emptied string.
    if (out.Length() > 1) return;
    std::string text;
    for (const auto& server : gameServers_)
        text += "((" + PingServerLine(server->name.Text(), server->ping) + "))";
    out.Assign(text.c_str());
}

void LobbyClient::PingServerAsync(const char* address) {
    const QenAPI::IPAddr server(address ? address : "");
    // A null address was turned into empty text above. Without a queue the answer could not be
    // delivered, so no ping is sent.
    if (!server.IsValid() || !queue_) return;
    QenAPI::SmartPtr<QenAPI::PingOp> op(new QenAPI::PingOp(server, kPingLengthField, true));
    op->SetCompletion(MakeLobbyCompletion(PostServerPinged, queue_));
    op->RunAsync(kServerPingTimeoutMs);
}

void LobbyClient::OnServerPinged(const uint8_t* payload, uint32_t length) {
    GameListScreen* browser = GameListScreen::Current();
    // Status, round trip, and the address text, which must end inside the event.
    if (!browser || !payload || length < 9 || !std::memchr(payload + 8, 0, length - 8)) return;
    int32_t status = 0;
    uint32_t roundTrip = 0;
    // Copied bytewise, as the payload need not be aligned for 32-bit reads.
    std::memcpy(&status, payload, 4);
    std::memcpy(&roundTrip, payload + 4, 4);
    browser->OnPingResult(status, static_cast<int32_t>(roundTrip), reinterpret_cast<const char*>(payload + 8));
}

void RegisterServerPicker() {
    RegisterPromptClass("QenPickServerPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenPickServerPrompt(background, size, fill);
    });
}

} // namespace lobby
