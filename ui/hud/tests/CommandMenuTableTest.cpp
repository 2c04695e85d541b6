// Reading the "Menu" section: the fields of a line, the lines refused and
// the custom chat lines that close the section.
#include <cstring>
#include <string>

#include "CommandTestSupport.h"
#include "engine/GMemStream.h"
#include "ui/hud/CommandMenuTable.h"

namespace {

// Tab-separated fields from a line written with '|'.
std::string Tabs(std::string line) {
    for (char& c : line)
        if (c == '|') c = '\t';
    return line;
}

class CommandMenuTableTest : public CommandTest {
protected:
    // The converted text is kept in a member because the stream is opened directly on the string's
    // bytes, which must stay in place until Load has returned.
    void Read(UICommandMenuDataTable& table, const std::string& text, int32_t page = 1) {
        text_ = Tabs(text);
        GMemStream stream;
        stream.OpenOnBuffer(text_.data(), static_cast<uint32_t>(text_.size()), false, GStream::kRead);
        table.Load("UIOfficer.dat", page, stream);
    }
    // Each call loads into a fresh table, so entries or state left by one refused line cannot
    // affect the next case.
    std::string ErrorOf(const std::string& text) {
        return FatalTextOf([&] {
            UICommandMenuDataTable table;
            Read(table, text);
        });
    }
    std::string text_;
};

TEST_F(CommandMenuTableTest, ALineGivesItsFieldsInOrder) {
    UICommandMenuDataTable table;
    // The first data line stops after 14 fields and the other two carry 15, so both lengths are
    // read in one load. The comment line ahead of the section name must be skipped.
    Read(table, "// the officers' menu\n"
                "Menu\n{\n"
                "0|0|0|hint|NONE|NONE|NONE|None|None|3|3|0|0|0\n"
                "2|3|0|stack_it|Default|STK_%d|mode|clear|Stack|4|2|5|1|6|1\n"
                "1|4|7|open|NONE|NONE|NONE|Claer|Report|0|1|0|2|0|0\n"
                "}\n");
    // Three lines come from the text, and nine custom chat lines follow them whatever the text
    // holds.
    ASSERT_EQ(table.Entries().size(), 3u + 9u);
    const CommandMenuEntry& e = table.Entries()[1];
    EXPECT_EQ(e.key, 1);
    EXPECT_EQ(e.menu, 2);
    EXPECT_EQ(e.button, 3);
    EXPECT_EQ(e.submenu, 0) << "an order line";
    EXPECT_EQ(e.label, "[stack_it]");
    EXPECT_EQ(e.words[0], "Default");
    EXPECT_EQ(e.words[1], "STK_%d");
    EXPECT_EQ(e.words[2], "mode");
    // The command is written as "clear" in lower case and still resolves to 12, so its case does
    // not matter here.
    EXPECT_EQ(e.command, 12);
    EXPECT_EQ(e.sendCommand, 28);
    EXPECT_EQ(e.team, 4);
    EXPECT_EQ(e.mode, 2);
    EXPECT_EQ(e.target, 5);
    EXPECT_EQ(e.location, 1);
    EXPECT_EQ(e.sendDestination, 6);
    EXPECT_EQ(e.multiplayerOnly, 1);

    EXPECT_EQ(table.Entries()[0].label, "[hint]") << "page 0 takes None as its send command";
    EXPECT_EQ(table.Entries()[0].multiplayerOnly, 0) << "the last field is optional";
    EXPECT_EQ(table.Entries()[2].command, 1) << "a misspelt command is None";
    EXPECT_EQ(table.Entries()[2].submenu, 7);
    EXPECT_EQ(table.Entries()[2].multiplayerOnly, 0);
}

TEST_F(CommandMenuTableTest, BadLinesStopTheProgramNamingFileAndLine) {
    const std::string ok = "1|1|0|l|A|B|C|None|Stack|3|3|0|0|0";
    struct Case {
        const char* line;
        const char* message;
    };
    // The first nine cases change a single field of the good line, and the last two cut it short.
    // The numeric ones sit just past a limit or further out: button 10 and -1, team 6, mode 4. A
    // send command of None is refused here on page 1, though page 0 accepts it.
    const Case cases[] = {
        {"1|10|0|l|A|B|C|None|Stack|3|3|0|0|0", "Invalid button"},
        {"1|-1|0|l|A|B|C|None|Stack|3|3|0|0|0", "Invalid button"},
        {"1|1|0|l|A|B|C|None|None|3|3|0|0|0", "Invalid Send Command Type"},
        {"1|1|0|l|A|B|C|None|Nonsense|3|3|0|0|0", "Invalid Send Command Type"},
        {"1|1|0|l|A|B|C|None|Stack|6|3|0|0|0", "Invalid Team"},
        {"1|1|0|l|A|B|C|None|Stack|3|4|0|0|0", "Invalid Mode"},
        {"1|1|0|l|A|B|C|None|Stack|3|3|7|0|0", "Invalid Target"},
        {"1|1|0|l|A|B|C|None|Stack|3|3|0|4|0", "Invalid Location"},
        {"1|1|0|l|A|B|C|None|Stack|3|3|0|0|9", "Invalid Send Destination"},
        {"1|1|0|l|A|B|C|None|Stack|3|3|0|0", "Too few fields"},
        {"1", "Too few fields"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf("Menu\n{\n" + ok + "\n" + c.line + "\n}\n"),
                  std::string("Error reading 'UIOfficer.dat', line 4  ") + c.message)
            << c.line;
    EXPECT_EQ(ErrorOf("Menu\n{\n" + ok + "\n"), "Error reading 'UIOfficer.dat', line 3  ") << "no closing line";
    EXPECT_EQ(ErrorOf("Indicators\n{\n}\n"), "Section 'Menu' not found");
}

TEST_F(CommandMenuTableTest, CustomChatLinesCloseTheSection) {
    UICommandMenuDataTable table;
    // The section name is in lower case here and is still found. Submenu 21 on this line is the
    // number the chat lines below must carry as their menu.
    Read(table, "menu\n{\n1|1|21|chat|NONE|NONE|NONE|None|Report|3|3|0|0|0\n}\n", 1);
    ASSERT_EQ(table.Entries().size(), 10u);
    // Entry 0 is the line from the text, so chat slot n sits at index n, and slot 1 is entry 1.
    // Its label, text and sound come from the fixture, not from the text passed to Read.
    const CommandMenuEntry& set = table.Entries()[1];
    EXPECT_EQ(set.key, 1);
    EXPECT_EQ(set.menu, 21) << "page 1's lines, opened by submenu 21";
    EXPECT_EQ(set.button, 1);
    EXPECT_EQ(set.submenu, 0);
    EXPECT_EQ(set.label, "Hold");
    EXPECT_EQ(set.chatText, "Hold your fire");
    EXPECT_EQ(set.chatSound, "hold.wav");
    EXPECT_EQ(set.sendDestination, 6);
    EXPECT_EQ(set.command, 86);
    EXPECT_EQ(set.sendCommand, 86);
    EXPECT_EQ(set.team, 2);
    EXPECT_EQ(set.mode, 3);
    EXPECT_EQ(set.location, 3);
    EXPECT_EQ(set.words[0], "NONE");
    // A slot the player never set still has its line, with no label.
    EXPECT_EQ(table.Entries()[9].button, 9);
    EXPECT_EQ(table.Entries()[9].label, "");
}

TEST_F(CommandMenuTableTest, ResetGoesBackToTheRootPage) {
    UICommandMenuDataTable table;
    // Each field starts from a value other than the one it is reset to, so a field that
    // ResetToRootMenu left alone would show up.
    table.currentMenu = 4;
    table.currentTeam = 0;
    table.currentDestination = 6;
    table.executed = 0;
    table.ResetToRootMenu();
    EXPECT_EQ(table.currentMenu, 1);
    EXPECT_EQ(table.currentTeam, 3);
    EXPECT_EQ(table.currentDestination, 1);
    EXPECT_EQ(table.executed, 1);
}

} // namespace
