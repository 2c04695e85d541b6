// Chat on the HUD from arbitrary bytes. The first byte picks the road: a
// message 26 payload (its 51-byte header and text) through the receiving
// check into the dialog lines, or key and character sequences typed into the
// chat box (sent lines, chat commands, history, editing keys). Nothing may
// crash, overrun or hang, and no line may pass the box's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "game/app/ChatMessage.h"
#include "game/entity/GameEntity.h"
#include "game/entity/tests/MemoryFiles.h"
#include "platform/platform.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIChatEntry.h"

namespace {

struct Fatal {};

class CatchingGame : public NullGame {
public:
    void ReportFatalError(const char*) override { throw Fatal{}; }
};

class ChatGame : public NullHudGame {
public:
    bool IsMultiplayer() override { return true; }
    bool IsHost() override { return host; }
    bool IsTeamGameType() override { return team; }
    void SendChatMessage(const uint8_t*, const char* text) override {
        if (std::strlen(text) > UIChatEntry::kMaxText) std::abort();
    }
    bool KickPlayer(const char*) override { return false; }
    bool host = true, team = true;
};

class Player : public GameEntity {
public:
    bool IsCharacter() const override { return true; }
    int32_t GetCurCharRole() const override { return 1; }
};

const char kLayout[] = "Indicators\n{\nProgress\tNONE\t0\t8\t0\t0\t0\t0\t0\tNONE\t0\tNONE\t0\n"
                       "CommandMenu\tNONE\t0\t6\t0\t0\t0\t0\t0\tNONE\t0\tNONE\t0\n"
                       "DialogText\tNONE\t0\t7\t0\t150\t0\t0\t0\tNONE\t0\tNONE\t0\n"
                       "Chat\tNONE\t0\t5\t0\t-120\t0\t0\t0\tui_chat\t6\tNONE\t0\n}\nButtons\n{\n}\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    InstalledFiles installed;
    auto& files = installed.files->files;
    for (const char* name : {"UIOfficerLead.dat", "UIOfficer.dat", "UIDMLead.dat", "UIDMOfficer.dat", "UIDeathmatch.dat"})
        files[name] = kLayout;
    files["Items.dat"] = "Items\n{\n}\n";
    ChatGame game;
    game.host = (data[0] & 0x10) != 0;
    game.team = (data[0] & 0x20) != 0;
    auto* engine = new CatchingGame;
    gEngineGlobals->game = engine;
    SetHudGame(&game);
    Player player;
    try {
        HudRoot root(player);
        root.Show();
        const uint8_t* body = data + 1;
        const uint32_t length = static_cast<uint32_t>(size - 1);
        if ((data[0] & 1) == 0) {
            // Message 26: the receiving check, then the line as the client shows it.
            if (IsWellFormedChat(body, length)) {
                const char* text = reinterpret_cast<const char*>(body + kChatHeaderSize);
                int32_t sender = static_cast<int32_t>(body[4]) - 1;
                root.AddChatLine(text, sender, body[13] & 1);
            }
            // The same bytes as a bare text line.
            const std::string line(reinterpret_cast<const char*>(body), length);
            root.AddChatLine(line.c_str(), -1, 1);
        } else {
            // Typing: each byte a key (below 0x30) or a character; 0xFF opens the box again.
            auto* entry = dynamic_cast<UIChatEntry*>(root.FindHudElement(16));
            root.HandleGameButton(42, 1);
            root.HandleGameButton(42, 0);
            for (uint32_t i = 0; i < length && entry; ++i) {
                const uint8_t b = body[i];
                if (b == 0xFF) {
                    root.HandleGameButton(42, 1);
                    root.HandleGameButton(42, 0);
                } else if (b < 0x30) {
                    entry->OnKeyDown(b, 0);
                } else {
                    entry->OnChar(b, 0);
                }
                if (std::strlen(entry->Typed()) > UIChatEntry::kMaxText) std::abort();
                root.Update();
            }
        }
        root.Draw();
    } catch (const Fatal&) {
    }
    SetHudGame(nullptr);
    gEngineGlobals->game = nullptr;
    delete engine;
    return 0;
}
