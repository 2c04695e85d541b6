#pragma once
// The prompt tests' game for the settings screens: preferences, a game setup
// and the string table over files in memory, with a host whose console pops
// prompts the way "popprompts" does.
#include <memory>
#include <string>

#include "PromptTestSupport.h"
#include "game/app/GameButtonTable.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/data/GameTables.h"
#include "ui/prompts/OptionScreens.h"
#include "ui/prompts/PromptGame.h"

namespace prompt_test {

class PoppingHost : public FakeHost {
public:
    void ExecuteCommand(const char* line) override {
        lines.emplace_back(line);
        if (std::string(line).rfind("popprompts", 0) == 0) stack.Pop(false);
    }
};

class OptionScreensTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        fake = std::make_unique<PoppingHost>();
        fake->app = recorder.get();
        SetPromptHost(fake.get());
        Screen(800, 600);
        // Entry 0 stands for "not found", so the first line is a placeholder.
        files["strings.dat"] = "Strings\n{\nplaceholder held\n" + strings + "}\n";
        files["menustrings.dat"] = "Strings\n{\nplaceholder held\n}\n";
        if (!files.count("Maps.dat"))
            files["Maps.dat"] = "Maps\n{\ndemo 0 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 1 d p\n}\n";
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        buttons = std::make_unique<GameButtonTable>();
        SetGameButtonTable(buttons.get());
        prefs = std::make_unique<Preferences>();
        prefs->customChat = new CustomChatLine[kCustomChatLines];
        setup = std::make_unique<GameSetup>();
        SetPromptGameObjects(prefs.get(), setup.get(), nullptr);
        InstallOptionScreens();
    }
    void TearDown() override {
        while (fake->stack.Top())
            fake->stack.Pop(false);
        Deliver();
        SetPromptGameObjects(nullptr, nullptr, nullptr);
        SetGameButtonTable(nullptr);
        buttons.reset();
        setup.reset();
        prefs.reset();
        SetGameTables(nullptr);
        tables.reset();
        PromptTest::TearDown();
    }
    // The value a variable gives a text slot.
    std::string Out(const char* name) {
        Str text;
        ExchangePromptVar(name, PromptVarSlot::Text(&text));
        return text.Text();
    }
    // An action variable pressed once.
    void Press(const char* name) {
        int32_t value = 1;
        ExchangePromptVar(name, PromptVarSlot::Integer(&value));
    }
    void Post(PromptBase* prompt, uint32_t code) {
        PromptBase::PostTo(prompt, code);
        Deliver();
    }

    // Extra string-table lines ("key text\n"); set before SetUp.
    std::string strings =
        "prompt_keymap_invalid cannot be used\nprompt_keymap_lost lost its key\nprompt_version Version %s\n"
        "btn_crouch Crouch\nbtn_fire Fire\nGameNameTooShort Too short\n"
        "cc_sendto_all All\ncc_sendto_side Side\ncc_sendto_element Element\n";
    std::unique_ptr<GameTables> tables;
    std::unique_ptr<GameButtonTable> buttons;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<GameSetup> setup;
};

} // namespace prompt_test
