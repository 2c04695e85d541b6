/*
 * Adds missions to the menus by putting one dot button per mission on the main mission screen and
 * by composing each mission's info, advantage and short-description screens as menu script text.
 * The layout comes from template controls of existing screens, with the mission's own names,
 * pictures and positions filled in. Screens and texts refer to each other by a fixed prefix plus
 * the map name, so a prefix changed in one place must change wherever it is used. The ModManager
 * overloads only collect the mission pointers and pass them to the array versions.
 */
#include "game/app/MissionScreens.h"

#include <cstring>
#include <vector>

#include "game/app/ModManager.h"

namespace {

constexpr uint32_t kShortDescKeys = 0x33F0;
const char* const kEnd = "\r\n";

// The map name goes into its place by concatenation: no text here is ever a format.
std::string Num(int32_t n) {
    return std::to_string(n);
}

// Writes name, art and the first count numbers, separated by spaces. Text boxes take six numbers,
// buttons and sprites three.
std::string Words(const MenuTemplate& t, int count) {
    std::string line = std::string(t.name.Text()) + " " + t.art.Text();
    for (int i = 0; i < count; ++i)
        line += " " + Num(t.numbers[i]);
    return line;
}

std::string TextBoxLine(const MenuTemplate& t, const std::string& text) {
    return Words(t, 6) + " " + t.alignment + " " + text;
}

std::string VariableLine(const MenuTemplate& t) {
    return Words(t, 6) + " " + t.alignment + " " + t.words[0].Text() + " " + t.words[1].Text();
}

// Field 8 (the third of the four) may be replaced.
std::string ButtonLine(const MenuTemplate& t, const std::string& eighth) {
    // Name, art and three numbers are fields 1 to 5, so fields[2] is the eighth. Unlike the other
    // line builders this one ends its own line, which lets buttons be joined directly.
    return Words(t, 3) + " " + t.fields[0].Text() + " " + t.fields[1].Text() + " " + eighth + " " + t.fields[3].Text() +
           kEnd;
}

std::string ButtonLine(const MenuTemplate& t) {
    return ButtonLine(t, t.fields[2].Text());
}

std::string SpriteLine(const MenuTemplate& t) {
    return Words(t, 3);
}

// Adds the line end after the last line itself, so the lines passed in should not end with one.
std::string Section(const char* kind, const std::string& lines) {
    return std::string(kind) + kEnd + "{" + kEnd + lines + kEnd + "}" + kEnd;
}

// Filled by position in BuildMissionScreens, so the member order here and the order of lookups
// there must stay the same.
struct Templates {
    const MenuTemplate *pict, *missionInfo, *infoText, *rArrow, *lArrow, *tl, *tr, *bl, *br, *advantage, *entryPort,
        *stealth, *portal, *shortText;

    bool Complete() const {
        for (const MenuTemplate* t : {pict, missionInfo, infoText, rArrow, lArrow, tl, tr, bl, br, advantage, entryPort,
                                      stealth, portal, shortText})
            if (!t) return false;
        return true;
    }
};

// The picture keeps the template's position and only its art is the mission's. The dot is drawn
// one unit right of dotX: a dotX of 100 is written as 101.
std::string PictureSprites(const Templates& t, const DropInMission& m) {
    return std::string("Info1_Pict ") + m.estabPicture.Text() + " 1 " + Num(t.pict->numbers[1]) + " " +
           Num(t.pict->numbers[2]) + kEnd + "dot red_dot 1 " + Num(m.dotX + 1) + " " + Num(m.dotY);
}

// The scrolling box gets a key, not the description itself; BuildMissionScreens registers the text
// under that same key.
std::string InfoScreen(const Templates& t, const DropInMission& m) {
    const std::string map = m.mapName.Text();
    return std::string("{\r\nBackground\r\n  {\r\nNone\r\n}\r\n") + Section("Sprites", PictureSprites(t, m)) +
           Section("TextBoxes", TextBoxLine(*t.missionInfo, t.missionInfo->text.Text())) +
           Section("ScrollTextBoxes", TextBoxLine(*t.infoText, "MissionInfo" + map)) + "Buttons\r\n{\r\n" +
           ButtonLine(*t.rArrow, "AdvantageMenu_" + map) + "}\r\n";
}

std::string AdvantageScreen(const Templates& t, const DropInMission& m) {
    const std::string map = m.mapName.Text();
    std::string text = "{\r\nButtons\r\n{\r\n" + ButtonLine(*t.lArrow, "info_" + map);
    // The tl and tr buttons are written only for missions with at least two entry points.
    if (m.entryPoints.size() > 1) text += ButtonLine(*t.tl) + ButtonLine(*t.tr);
    text += ButtonLine(*t.bl) + ButtonLine(*t.br) + "}\r\n";
    text += Section("TextBoxes", TextBoxLine(*t.advantage, t.advantage->text.Text()));
    text += Section("VariableTextBoxes", VariableLine(*t.entryPort) + kEnd + VariableLine(*t.stealth));
    text += Section("Sprites", PictureSprites(t, m) + kEnd + SpriteLine(*t.portal));
    return text;
}

std::string ShortScreen(const Templates& t, const DropInMission& m) {
    // The text and the transparent box behind it share these numbers, in the order top, left,
    // bottom, right, so they cover the same area.
    const std::string box =
        Num(m.shortDescTop) + " " + Num(m.shortDescLeft) + " " + Num(m.shortDescBottom) + " " + Num(m.shortDescRight);
    return std::string("{\r\nBackground\r\n{\r\nNone\r\n}\r\n") +
           Section("TextBoxes", std::string("ShortText1 ") + t.shortText->art.Text() + " " + box +
                                    " 2 0 Center shortdesc" + m.mapName.Text()) +
           Section("Sprites", std::string("ShortBorder1 ") + m.shortDescBorder.Text() + " 1 " + Num(m.picLeft) + " " +
                                  Num(m.picTop)) +
           Section("TransparentBoxes", "Transp1a 0 0 0 " + box + " 0.75");
}

} // namespace

namespace {

// Null entries stay in the list; the array versions skip them.
std::vector<DropInMission*> MissionsOf(ModManager& mods) {
    std::vector<DropInMission*> list;
    for (int32_t i = 0; i < mods.MissionCount(); ++i)
        list.push_back(mods.MissionAt(i));
    return list;
}

} // namespace

void AddMissionDots(ModManager& mods, const char* screenName, MissionMenuScreen& screen) {
    const std::vector<DropInMission*> list = MissionsOf(mods);
    AddMissionDots(list.data(), static_cast<int32_t>(list.size()), screenName, screen);
}

void BuildMissionScreens(ModManager& mods, const char* menuName, MissionMenuReader& reader) {
    const std::vector<DropInMission*> list = MissionsOf(mods);
    BuildMissionScreens(list.data(), static_cast<int32_t>(list.size()), menuName, reader);
}

void AddMissionDots(DropInMission* const* missions, int32_t count, const char* screenName, MissionMenuScreen& screen) {
    if (!screenName || std::strcmp(screenName, "Mission_Main") != 0) return;
    for (int32_t i = 0; i < count; ++i) {
        DropInMission* mission = missions[i];
        if (!mission) continue;
        const std::string map = mission->mapName.Text();
        MenuButtonFields button;
        button.name = map;
        button.sprite = "Mission_dots";
        button.numbers[0] = 3;
        button.numbers[1] = mission->dotX;
        button.numbers[2] = mission->dotY;
        button.fields[0] = "Click";
        button.fields[1] = "short_" + map;
        // These names must match the ones BuildMissionScreens gives its screens: a map "dock"
        // needs "short_dock" and "info_dock".
        button.fields[2] = "info_" + map;
        button.fields[3] = map;
        mission->mapDotId = screen.AddMenuButton(button);
    }
}

void BuildMissionScreens(DropInMission* const* missions, int32_t count, const char* menuName,
                         MissionMenuReader& reader) {
    if (count <= 0 || !menuName || std::strcmp(menuName, "Mission") != 0) return;
    const auto find = [&](const char* screen, const char* control) { return reader.FindTemplate(screen, control); };
    const Templates t{find("InfoAa", "Info1_Pict"),          find("InfoAa", "MissionInfo"),
                      find("InfoAa", "InfoText1"),           find("InfoAa", "RArrow"),
                      find("AdvantageMenuBm", "LArrow"),     find("AdvantageMenuBm", "tL_Arrow"),
                      find("AdvantageMenuBm", "tR_Arrow"),   find("AdvantageMenuBm", "bL_Arrow"),
                      find("AdvantageMenuBm", "bR_Arrow"),   find("AdvantageMenuBm", "Advantage"),
                      find("AdvantageMenuBm", "EntryPort"),  find("AdvantageMenuBm", "StealthMode"),
                      find("AdvantageMenuBm", "portalmenu"), find("Short_InfoA", "ShortText1")};
    // Without every template the menu data cannot hold these screens: none are made.
    if (!t.Complete()) return;
    for (int32_t i = 0; i < count; ++i) {
        DropInMission* m = missions[i];
        if (!m) continue;
        const std::string map = m->mapName.Text();
        // Screens are read again on every call, but a mission's texts are registered only until
        // its flag is set.
        const bool registering = !m->textsRegistered;
        // A screen that cannot be read ends the work for this mission alone. Its flag stays unset
        // if it was so before, so a later call registers the texts again.
        if (!reader.ReadScreen(("info_" + map).c_str(), InfoScreen(t, *m))) continue;
        if (registering) reader.SetMenuString(("MissionInfo" + map).c_str(), m->fullDesc.Text());
        if (!reader.ReadScreen(("AdvantageMenu_" + map).c_str(), AdvantageScreen(t, *m))) continue;
        // One of these bits is enough for a short screen; with none set the mission goes without
        // it and still gets its loading text.
        if (m->presentKeys & kShortDescKeys) {
            if (!reader.ReadScreen(("short_" + map).c_str(), ShortScreen(t, *m))) continue;
            if (registering)
                reader.SetMenuString(("shortdesc" + map).c_str(), m->shortDesc.Text());
            else
                continue;
        }
        if (registering) reader.SetGameString(("Loading_" + map).c_str(), m->loadingText.Text());
        // Reached only after every screen the mission needs has been read.
        m->textsRegistered = 1;
    }
}
