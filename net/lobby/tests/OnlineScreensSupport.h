#pragma once
// The online front-end screens with the lobby client of the program (the
// global instance) started against the loopback test service: the session
// services faked so that the scripts the screens run make real screens and
// push them, the string table loaded, and what the service received readable.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SessionTestSupport.h"
#include "engine/EngineGlobals.h"
#include "game/app/Prompts.h"
#include "game/data/GameTables.h"
#include "game/data/StringLookup.h"
#include "net/lobby/ChatRoomList.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "online/core/QenAPICore.h"
#include "online/testservice/Standard.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/tests/TempDir.h"
#include "ui/prompts/MessagePrompts.h"

namespace online_screens {

using namespace session_test;

inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Keeps every code posted to it with the bytes of its data.
class BlockRecorder : public RegisteredObject {
public:
    void HandleMessage(uint32_t code, uintptr_t a, uintptr_t b) override {
        codes.push_back(code);
        const auto* p = reinterpret_cast<const uint8_t*>(a);
        blocks.emplace_back(p && b && b < 0x80000000u ? std::vector<uint8_t>(p, p + b) : std::vector<uint8_t>());
        if (onMessage) onMessage(code, a, b);
    }
    std::vector<uint32_t> codes;
    std::vector<std::vector<uint8_t>> blocks;
    std::function<void(uint32_t, uintptr_t, uintptr_t)> onMessage;
};

// The scripts the screens run make the screens of a maker registered for them; everything pushed is kept.
class ScriptServices : public FakeServices {
public:
    using Maker = std::function<PromptBase*()>;
    void PushPrompt(PromptBase* prompt) override {
        pushed.emplace_back(prompt);
        top = prompt;
    }
    PromptBase* TopPrompt() override { return top; }
    void ExecuteCommand(const char* line) override {
        FakeServices::ExecuteCommand(line);
        auto it = makers.find(line);
        if (it == makers.end()) return;
        PushPrompt(it->second());
    }
    // The pushed prompts of the type, in order.
    template <class T> std::vector<T*> Pushed() const {
        std::vector<T*> out;
        for (const auto& p : pushed)
            if (auto* t = dynamic_cast<T*>(p.get())) out.push_back(t);
        return out;
    }
    std::map<std::string, Maker> makers;
    std::vector<std::unique_ptr<PromptBase>> pushed;
    PromptBase* top = nullptr;
};

// The text of every okay prompt made, with its font and code.
struct ShownNotice {
    std::string text, font;
    uint32_t code;
    const RegisteredObject* owner;
};
inline std::vector<ShownNotice> gNotices;

class OnlineScreens : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The library's threads sleep on the clock, which must follow real time for them: the platform starts
        // again (the screens here are not drawn).
        plat::headless::Reset();
        core_.emplace(true, true, false);
        std::snprintf(gEngineGlobals->appName, sizeof gEngineGlobals->appName, "VESK");
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
        tables_ = std::make_unique<GameTables>();
        SetGameTables(tables_.get());
        SetSessionServices(&screens);
        gNotices.clear();
        SetMessagePromptMakers(
            [](const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t code,
               const char* font) -> PromptBase* {
                gNotices.push_back({text ? text : "", font ? font : "", code, owner});
                return new OkayPrompt(owner, text, pausing, code, font);
            },
            nullptr);
        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        ASSERT_TRUE(service.Start());
        // Both are taken before the move: the move sets the game folder too, and restoring the one it set
        // would leave later tests in this folder once it is deleted.
        previousFolder_ = plat::GetCurrentDirectory();
        previousGameFolder_ = plat::GameFolder();
        ASSERT_TRUE(plat::SetCurrentDirectory(game.path()));
        // The game folder holds the INI file, the verifier key, the campaigns and the saves.
        plat::SetGameFolder(game.path());
        // The container kinds the screens' lists are made of.
        RegisterGameLists();
        lobby::RegisterChatRoomList();
        game.Write("data/kver.pub", ReadBytes(VESK_TESTSERVICE_DATA "/kver.pub"));
        game.Write("vesk.ini", "[DirectoryServers]\nServer1=127.0.0.1:" +
                                   std::to_string(service.Port(service.FindInstance("dir"))) + "\n");
        lobby::SetLobbyHooks({nullptr, nullptr, nullptr, [] { return int32_t{16638}; }});
        lobby::LobbyClient::CreateInstance();
        client = lobby::LobbyClient::Instance();
        ASSERT_NE(client, nullptr);
        chat = client->TheChatRoom();
        ASSERT_NE(chat, nullptr);
        hubHolder_ = std::make_unique<BlockRecorder>();
        hub = hubHolder_.get();
    }
    void TearDown() override {
        while (fake->stack.Top())
            fake->stack.Pop(false);
        screens.pushed.clear();
        screens.top = nullptr;
        hubHolder_.reset();
        lobby::LobbyClient::ReleaseInstance();
        // The closed connections' last operations end on the library's thread before it stops.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (core_) core_->Stop();
        service.Stop();
        SetMessagePromptMakers(nullptr, nullptr);
        lobby::SetLobbyHooks({});
        lobby::SetQenFirewallState(lobby::kFirewallUntested);
        plat::SetCurrentDirectory(previousFolder_);
        plat::SetGameFolder(previousGameFolder_);
        SetGameTables(nullptr);
        tables_.reset();
        SessionTest::TearDown();
    }

    // Pumps the lobby client until the condition holds.
    bool PumpUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 5000; ++i) {
            client->Pump();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }
    // The messages the instance read from its clients.
    size_t Incoming(const char* instance) const {
        size_t n = 0;
        for (const auto& entry : service.Transcript(service.FindInstance(instance)))
            n += entry.incoming;
        return n;
    }
    // A screen of the type made as its script makes it, pushed on the prompt stack.
    template <class T> T* Push(std::initializer_list<const char*> controls) {
        auto* screen = new T(nullptr, GameSize{800, 600}, 0);
        const plat::Rect rect{0, 0, 800, 600};
        screen->Init("screen", nullptr, rect, 0, nullptr);
        fake->PushPrompt(screen);
        for (const char* line : controls)
            EXPECT_NE(Add(screen, line), nullptr) << line;
        return screen;
    }

    ScriptServices screens;
    testservice::TestService service;
    plat::test::TempDir game;
    lobby::LobbyClient* client = nullptr;
    lobby::QenChatRoom* chat = nullptr;
    // The hub the screens report to; registered once the dispatcher exists.
    BlockRecorder* hub = nullptr;

private:
    std::unique_ptr<BlockRecorder> hubHolder_;
    std::optional<QenAPI::QenAPICore> core_;
    std::unique_ptr<GameTables> tables_;
    std::string previousFolder_, previousGameFolder_;
};

} // namespace online_screens
