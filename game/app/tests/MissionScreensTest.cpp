// The generated screens of the drop-in missions against hand-written texts,
// over a menu reader that records what it is given.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/app/MissionScreens.h"
#include "game/app/ModManager.h"

namespace {

// Builds a menu template the way a reader would hand it over. Numbers beyond six and fields beyond
// four are dropped, and the alignment is 'C' throughout, which is the lone C in the expected text
// box lines.
MenuTemplate Control(const char* name, const char* art, std::vector<int32_t> numbers, const char* text = "",
                     std::vector<const char*> fields = {}) {
    MenuTemplate t;
    t.name.Assign(name);
    t.art.Assign(art);
    for (size_t i = 0; i < numbers.size() && i < 6; ++i)
        t.numbers[i] = numbers[i];
    t.alignment = 'C';
    t.text.Assign(text);
    for (size_t i = 0; i < fields.size() && i < 4; ++i)
        t.fields[i].Assign(fields[i]);
    // Exactly two fields also fill the two words, which is how the variable text boxes such as
    // "entry port" are given; the four fields of an arrow leave the words empty.
    if (fields.size() == 2) {
        t.words[0].Assign(fields[0]);
        t.words[1].Assign(fields[1]);
    }
    return t;
}

// Stands in for the menu reader: it hands out templates by "screen/control" and records the
// screens and strings it receives. Tests change it through its public members, erasing a template
// or setting a name to reject.
class FakeReader : public MissionMenuReader {
public:
    FakeReader() {
        const auto put = [&](const char* screen, MenuTemplate t) {
            templates[std::string(screen) + "/" + t.name.Text()] = t;
        };
        put("InfoAa", Control("Info1_Pict", "pict", {1, 40, 60}));
        // The percent sign has to reach the generated screen unchanged, which fails if the
        // template's text is ever used as a format string.
        put("InfoAa", Control("MissionInfo", "font_a", {1, 2, 3, 4, 5, 6}, "100%_sure"));
        put("InfoAa", Control("InfoText1", "font_b", {7, 8, 9, 10, 11, 12}, "old"));
        // The field "old" marks what the generator must replace: the arrow comes out as "Click x
        // AdvantageMenu_depot tip", with the other three fields copied.
        put("InfoAa", Control("RArrow", "arrow_r", {1, 500, 400}, "", {"Click", "x", "old", "tip"}));
        put("AdvantageMenuBm", Control("LArrow", "arrow_l", {1, 10, 400}, "", {"Click", "y", "old", "tip"}));
        for (const char* name : {"tL_Arrow", "tR_Arrow", "bL_Arrow", "bR_Arrow"})
            put("AdvantageMenuBm", Control(name, "small", {1, 2, 3}, "", {"Click", "a", "b", "c"}));
        put("AdvantageMenuBm", Control("Advantage", "font_c", {1, 1, 1, 1, 1, 1}, "Choose"));
        put("AdvantageMenuBm", Control("EntryPort", "font_d", {2, 2, 2, 2, 2, 2}, "", {"entry", "port"}));
        put("AdvantageMenuBm", Control("StealthMode", "font_d", {3, 3, 3, 3, 3, 3}, "", {"stealth", "mode"}));
        put("AdvantageMenuBm", Control("portalmenu", "portal", {1, 300, 200}));
        put("Short_InfoA", Control("ShortText1", "font_s", {0, 0, 0, 0, 0, 0}));
    }
    const MenuTemplate* FindTemplate(const char* screen, const char* control) override {
        auto it = templates.find(std::string(screen) + "/" + control);
        return it == templates.end() ? nullptr : &it->second;
    }
    bool ReadScreen(const char* name, const std::string& text) override {
        // A screen is recorded before it is judged, so rejected ones count in screens too.
        screens.emplace_back(name, text);
        // A screen is refused when its name begins with reject. The test for empty is needed
        // because every name begins with the empty string, and the default would then refuse all
        // screens.
        return reject.empty() || std::string(name).rfind(reject, 0) != 0;
    }
    void SetMenuString(const char* key, const char* text) override { menuStrings[key] = text; }
    void SetGameString(const char* key, const char* text) override { gameStrings[key] = text; }

    std::map<std::string, MenuTemplate> templates;
    std::vector<std::pair<std::string, std::string>> screens;
    std::map<std::string, std::string> menuStrings, gameStrings;
    std::string reject;
};

class FakeScreen : public MissionMenuScreen {
public:
    int32_t AddMenuButton(const MenuButtonFields& button) override {
        buttons.push_back(button);
        // The size is taken after the button is added, so the first id is 41. An id that is
        // neither 0 nor 1 cannot be mistaken for a default or a flag.
        return 40 + static_cast<int32_t>(buttons.size());
    }
    std::vector<MenuButtonFields> buttons;
};

// The short description is filled in either way, and only presentKeys says whether the mission has
// one. Tests without the flag thus show that the flag decides, not the text.
DropInMission Mission(const char* map, int entryPoints, bool shortDesc) {
    DropInMission m;
    m.mapName.Assign(map);
    m.estabPicture.Assign("estab");
    m.dotX = 100;
    m.dotY = 200;
    m.fullDesc.Assign("Full text");
    m.shortDesc.Assign("Short text");
    m.shortDescBorder.Assign("border");
    m.shortDescTop = 11;
    m.shortDescLeft = 22;
    m.shortDescBottom = 33;
    m.shortDescRight = 44;
    m.picTop = 5;
    m.picLeft = 6;
    m.loadingText.Assign("Loading text");
    // Only the number of entry points matters to these tests, so they share one name.
    for (int i = 0; i < entryPoints; ++i)
        m.entryPoints.emplace_back("e");
    m.presentKeys = shortDesc ? static_cast<uint32_t>(kMissionShortDesc) : 0u;
    return m;
}

// Compared character by character, so the line ends and the two spaces before the Background brace
// count. The picture name comes from the mission and its place from the template. The dot's x of
// 100 appears as 101 while y stays 200, and the scrolling box names the string key
// MissionInfodepot instead of holding the text.
const char* const kInfoScreen = "{\r\nBackground\r\n  {\r\nNone\r\n}\r\n"
                                "Sprites\r\n{\r\nInfo1_Pict estab 1 40 60\r\ndot red_dot 1 101 200\r\n}\r\n"
                                "TextBoxes\r\n{\r\nMissionInfo font_a 1 2 3 4 5 6 C 100%_sure\r\n}\r\n"
                                "ScrollTextBoxes\r\n{\r\nInfoText1 font_b 7 8 9 10 11 12 C MissionInfodepot\r\n}\r\n"
                                "Buttons\r\n{\r\nRArrow arrow_r 1 500 400 Click x AdvantageMenu_depot tip\r\n}\r\n";

// The text for a single entry point: only the bottom pair of small arrows is there. The top pair,
// tL_Arrow and tR_Arrow, joins it when there are two.
const char* const kAdvantageScreen =
    "{\r\nButtons\r\n{\r\nLArrow arrow_l 1 10 400 Click y info_depot tip\r\n"
    "bL_Arrow small 1 2 3 Click a b c\r\nbR_Arrow small 1 2 3 Click a b c\r\n}\r\n"
    "TextBoxes\r\n{\r\nAdvantage font_c 1 1 1 1 1 1 C Choose\r\n}\r\n"
    "VariableTextBoxes\r\n{\r\nEntryPort font_d 2 2 2 2 2 2 C entry port\r\n"
    "StealthMode font_d 3 3 3 3 3 3 C stealth mode\r\n}\r\n"
    "Sprites\r\n{\r\nInfo1_Pict estab 1 40 60\r\ndot red_dot 1 101 200\r\nportalmenu portal 1 300 200\r\n}\r\n";

// The text box and the transparent box both take top, left, bottom, right as 11 22 33 44,
// replacing the template's zeros. The border picture goes the other way, left before top, so
// picTop 5 and picLeft 6 appear as "6 5".
const char* const kShortScreen = "{\r\nBackground\r\n{\r\nNone\r\n}\r\n"
                                 "TextBoxes\r\n{\r\nShortText1 font_s 11 22 33 44 2 0 Center shortdescdepot\r\n}\r\n"
                                 "Sprites\r\n{\r\nShortBorder1 border 1 6 5\r\n}\r\n"
                                 "TransparentBoxes\r\n{\r\nTransp1a 0 0 0 11 22 33 44 0.75\r\n}\r\n";

} // namespace

TEST(MissionScreens, OneEntryPointAndNoShortDescription) {
    DropInMission depot = Mission("depot", 1, false);
    DropInMission* list[] = {&depot};
    FakeReader reader;
    BuildMissionScreens(list, 1, "Mission", reader);
    ASSERT_EQ(reader.screens.size(), 2u) << "no short screen";
    EXPECT_EQ(reader.screens[0].first, "info_depot");
    EXPECT_EQ(reader.screens[0].second, kInfoScreen);
    EXPECT_EQ(reader.screens[1].first, "AdvantageMenu_depot");
    EXPECT_EQ(reader.screens[1].second, kAdvantageScreen);
    // The whole map is compared, so a short description registered without its flag would fail
    // here.
    EXPECT_EQ(reader.menuStrings, (std::map<std::string, std::string>{{"MissionInfodepot", "Full text"}}));
    EXPECT_EQ(reader.gameStrings, (std::map<std::string, std::string>{{"Loading_depot", "Loading text"}}));
    EXPECT_EQ(depot.textsRegistered, 1);
}

TEST(MissionScreens, TwoEntryPointsAndAShortDescription) {
    DropInMission depot = Mission("depot", 2, true);
    DropInMission* list[] = {&depot};
    FakeReader reader;
    BuildMissionScreens(list, 1, "Mission", reader);
    ASSERT_EQ(reader.screens.size(), 3u);
    const std::string& advantage = reader.screens[1].second;
    EXPECT_NE(advantage.find("tL_Arrow small 1 2 3 Click a b c\r\ntR_Arrow"), std::string::npos);
    EXPECT_EQ(reader.screens[2].first, "short_depot");
    EXPECT_EQ(reader.screens[2].second, kShortScreen);
    EXPECT_EQ(reader.menuStrings["shortdescdepot"], "Short text");

    // A second read generates the screens again and leaves the registered texts alone.
    reader.menuStrings.clear();
    reader.gameStrings.clear();
    reader.screens.clear();
    // The mission itself remembers, in textsRegistered, that its strings were handed over, so a
    // second call with the same object sends only the screens.
    BuildMissionScreens(list, 1, "Mission", reader);
    EXPECT_EQ(reader.screens.size(), 3u);
    EXPECT_TRUE(reader.menuStrings.empty());
    EXPECT_TRUE(reader.gameStrings.empty());
}

TEST(MissionScreens, NothingForOtherMenusMissingTemplatesOrNoMissions) {
    DropInMission depot = Mission("depot", 1, true);
    DropInMission* list[] = {&depot};
    FakeReader reader;
    // The menu name is matched with regard to case, so "mission" produces nothing.
    BuildMissionScreens(list, 1, "mission", reader);
    BuildMissionScreens(list, 0, "Mission", reader);
    EXPECT_TRUE(reader.screens.empty());
    // With one template gone not even the info screen is generated, although that screen does not
    // use it, and the mission stays unregistered.
    reader.templates.erase("Short_InfoA/ShortText1");
    BuildMissionScreens(list, 1, "Mission", reader);
    EXPECT_TRUE(reader.screens.empty());
    EXPECT_EQ(depot.textsRegistered, 0);
}

TEST(MissionScreens, ARejectedScreenSkipsTheRestOfItsMission) {
    DropInMission depot = Mission("depot", 1, false), yard = Mission("yard", 1, false);
    DropInMission* list[] = {&depot, &yard};
    FakeReader reader;
    // Depot's info screen is accepted and its next one refused, so its strings are not registered.
    // Yard is still handled in full. The four recorded screens are two for each mission, the
    // refused one among them.
    reader.reject = "AdvantageMenu_depot";
    BuildMissionScreens(list, 2, "Mission", reader);
    EXPECT_EQ(depot.textsRegistered, 0);
    EXPECT_EQ(reader.gameStrings.count("Loading_depot"), 0u);
    EXPECT_EQ(yard.textsRegistered, 1);
    EXPECT_EQ(reader.screens.size(), 4u);
}

TEST(MissionScreens, MapDotsOnTheMissionMapOnly) {
    DropInMission depot = Mission("depot", 1, false);
    DropInMission* list[] = {&depot};
    FakeScreen screen;
    // Here too the screen name must match in case; the lower-case name adds no dot.
    AddMissionDots(list, 1, "mission_main", screen);
    EXPECT_TRUE(screen.buttons.empty());
    AddMissionDots(list, 1, "Mission_Main", screen);
    ASSERT_EQ(screen.buttons.size(), 1u);
    const MenuButtonFields& b = screen.buttons[0];
    EXPECT_EQ(b.name, "depot");
    EXPECT_EQ(b.sprite, "Mission_dots");
    EXPECT_EQ(b.numbers[0], 3);
    // The button takes dotX as it is, 100, not the 101 seen in the generated screens.
    EXPECT_EQ(b.numbers[1], 100);
    EXPECT_EQ(b.numbers[2], 200);
    EXPECT_EQ(b.fields[0], "Click");
    // The short screen is named even though this mission lacks the short description flag, so the
    // name alone does not prove that such a screen was generated.
    EXPECT_EQ(b.fields[1], "short_depot");
    EXPECT_EQ(b.fields[2], "info_depot");
    EXPECT_EQ(b.fields[3], "depot");
    // The id returned by the screen, 40 + 1 for the first button, is kept in the mission so the
    // dot can be matched to it later.
    EXPECT_EQ(depot.mapDotId, 41);
}
