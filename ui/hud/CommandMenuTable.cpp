/*
 * Reads the command menu's lines from a data file and walks the player through its pages. Loading
 * fills the entry list; CollectPageLines then picks the current page's entries,
 * BuildCommandMenuContext tests them against what the viewer looks at, and ExecuteMenuLine acts on
 * one of the lines that remain. The page and shown lists hold indices into the entries and
 * candidates, so the steps must run in that order, and again after each choice. A choice either
 * opens another page or ends the walk, and the next collection then starts from the root page.
 */
#include "ui/hud/CommandMenuTable.h"

#include <cstdlib>
#include <memory>

#include "ai/core/CommandTypes.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "game/data/CheckedFormat.h"
#include "game/data/DataFileReader.h"
#include "game/entity/GameEntity.h"
#include "ui/hud/CommandGame.h"
#include "ui/hud/HudDataLines.h"
#include "ui/hud/UIOrderQueue.h"

namespace {

// The index stays empty: entries are found by their running number.
IndexKey NoKey(const void*) {
    return IndexKey{};
}

// Fields a line must have; a fifteenth, the multiplayer flag, is optional.
constexpr int32_t kMenuFields = 14;
constexpr int32_t kCustomChatSlots = 9;
// Added to the custom chat page to get its menu number: chat page 2 is menu 22.
constexpr int32_t kCustomChatMenuBase = 20;

// Any other role counts as blue here, including the -1 used when there is no player.
bool OwnPairIsRed(int32_t role) {
    return role == 1 || role == 2 || role == 6 || role == 7;
}

} // namespace

void MenuLineList::Add(uint16_t entry, int32_t candidate, uint8_t available) {
    // Entries beyond the capacity are dropped without a message.
    if (count >= kCapacity) return;
    lines[count++] = {entry, candidate, available};
}

// Compares only the lines in use; what earlier builds left beyond count does not matter. A change
// of candidate or availability alone makes the lists differ.
bool MenuLineList::operator==(const MenuLineList& other) const {
    if (count != other.count) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!(lines[i] == other.lines[i])) return false;
    return true;
}

void RoleVoiceWord(std::string& out, int32_t role) {
    static const char* const kWords[5] = {"PLAYER", "RED_TEAM1", "RED_TEAM2", "BLUE_TEAM1", "BLUE_TEAM2"};
    // Both sides share the words: role 7 gives 7 % 5 = 2, "RED_TEAM2".
    if (role >= 0 && role <= 9) out = kWords[role % 5];
}

UICommandMenuDataTable::UICommandMenuDataTable() : DataTable(&NoKey, nullptr) {}

UICommandMenuDataTable::~UICommandMenuDataTable() = default;

const CommandMenuEntry* UICommandMenuDataTable::EntryAt(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(entries_.size())) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

void UICommandMenuDataTable::Load(const char* fileName, int32_t customChatPage) {
    std::unique_ptr<GMemStream> stream(OpenHudFile(fileName ? fileName : ""));
    if (!stream) return;
    Load(fileName, customChatPage, *stream);
}

void UICommandMenuDataTable::Load(const char* fileName, int32_t customChatPage, GMemStream& stream) {
    file_ = fileName ? fileName : "";
    customChatPage_ = customChatPage;
    SetFileName(file_.c_str());
    entries_.clear();
    Parse(stream, 1);
}

void UICommandMenuDataTable::Parse(GMemStream& stream, int) {
    DataFileReader reader(stream);
    // Without the section the table stays empty, and the custom chat lines are not added either.
    if (!reader.SeekSection("Menu")) {
        GEngine::Error(nullptr, "%s", "Section 'Menu' not found");
        return;
    }
    while (reader.NextLine()) {
        const char* line = reader.Line();
        if (line[0] == '{') continue;
        if (line[0] == '}') {
            // The custom chat lines come only with a closed section.
            for (int32_t slot = 1; slot <= kCustomChatSlots; ++slot) {
                CommandMenuEntry entry;
                MakeCustomChatEntry(customChatPage_, slot, static_cast<uint16_t>(entries_.size()), entry);
                entries_.push_back(std::move(entry));
            }
            return;
        }
        CommandMenuEntry entry;
        const char* message = "";
        // The key is the entry's index, since the entry is appended right after it is read.
        if (!ParseCommandMenuEntry(line, message, static_cast<uint16_t>(entries_.size()), entry)) {
            HudReadingError(file_.c_str(), reader.LineNumber(), message);
            return;
        }
        entries_.push_back(std::move(entry));
    }
    // Reached only when the text ends before the closing brace.
    HudReadingError(file_.c_str(), reader.LineNumber(), "");
}

bool UICommandMenuDataTable::ParseCommandMenuEntry(const char* line, const char*& message, uint16_t key,
                                                   CommandMenuEntry& out) {
    // The fields point into this copy, which the split needs as writable text; strings are
    // therefore copied into the entry before returning.
    std::string copy = line ? line : "";
    char* f[kMenuFields + 2] = {};
    const int32_t count = SplitTabFields(copy.data(), f, kMenuFields + 1);
    if (count < kMenuFields) return message = "Too few fields", false;
    out = CommandMenuEntry{};
    out.key = key;
    out.menu = static_cast<uint16_t>(LeadingInt(f[0]));
    const int32_t button = LeadingInt(f[1]);
    out.submenu = static_cast<uint16_t>(LeadingInt(f[2]));
    // An entry without a label is still loaded, but it does not get a row on the page.
    if (!IsNoneWord(f[3]) && f[3][0]) out.label = TheCommandGame().LookupString(f[3]);
    for (int32_t i = 0; i < 3; ++i)
        out.words[i] = f[4 + i];
    out.command = FindCommandType(f[7]);
    out.sendCommand = FindCommandType(f[8]);
    out.team = LeadingInt(f[9]);
    out.mode = LeadingInt(f[10]);
    out.target = LeadingInt(f[11]);
    out.location = LeadingInt(f[12]);
    out.sendDestination = LeadingInt(f[13]);
    out.multiplayerOnly = count > kMenuFields && LeadingInt(f[kMenuFields]) > 0 ? 1 : 0;
    // BuildCommandMenuContext uses the button as an index into an array of ten, so this range must
    // hold for every entry.
    if (button < 0 || button > 9) return message = "Invalid button", false;
    out.button = static_cast<int16_t>(button);
    // A name that is not a command also reads as None, so a misspelt send command is caught here,
    // except on menu 0.
    if (out.sendCommand == Cmd::None && out.menu != 0) return message = "Invalid Send Command Type", false;
    if (out.team < 0 || out.team > 5) return message = "Invalid Team", false;
    if (out.mode < 0 || out.mode > 3) return message = "Invalid Mode", false;
    if (out.target < 0 || out.target > 6) return message = "Invalid Target", false;
    if (out.location < 0 || out.location > 3) return message = "Invalid Location", false;
    if (out.sendDestination < 0 || out.sendDestination > 8) return message = "Invalid Send Destination", false;
    return true;
}

// Target 0, location 3 and mode 3 pass every look and mode test, so only the label and the
// candidate's availability decide whether the line applies. The slot, 1 to 9, is also its number
// key.
void UICommandMenuDataTable::MakeCustomChatEntry(int32_t page, int32_t slot, uint16_t key,
                                                 CommandMenuEntry& out) const {
    CommandGame& game = TheCommandGame();
    out = CommandMenuEntry{};
    out.key = key;
    out.menu = static_cast<uint16_t>(page + kCustomChatMenuBase);
    out.button = static_cast<int16_t>(slot);
    out.submenu = 0;
    out.label = game.CustomChatName(page, slot);
    out.chatText = game.CustomChatText(page, slot);
    out.chatSound = game.CustomChatSound(page, slot);
    out.sendDestination = game.CustomChatSendTo(page, slot);
    for (std::string& word : out.words)
        word = "NONE";
    out.target = 0;
    out.command = out.sendCommand = Cmd::CustomDialog;
    out.team = 2;
    out.mode = 3;
    out.location = 3;
}

void UICommandMenuDataTable::ResetToRootMenu() {
    currentMenu = 1;
    currentTeam = 3;
    currentDestination = 1;
    // Emptying the shown lines as well makes the next build report a change as soon as it shows
    // any line.
    pageLines_.Clear();
    shownLines_.Clear();
    for (std::string& crumb : breadcrumb_)
        crumb.clear();
    // Blocks ExecuteMenuLine until a build has filled the lists again.
    executed = 1;
}

void UICommandMenuDataTable::Reload() {
    // The lists go together with the entries, because their indices would otherwise point into the
    // old ones.
    entries_.clear();
    candidates_.clear();
    pageLines_.Clear();
    shownLines_.Clear();
    Load(file_.c_str(), customChatPage_);
    resetPending = 1;
}

// Leaves the shown lines alone when no reset is due, so that the next build can compare against
// them.
void UICommandMenuDataTable::CollectPageLines() {
    if (resetPending) {
        resetPending = 0;
        ResetToRootMenu();
    } else {
        pageLines_.Clear();
    }
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].menu == currentMenu) pageLines_.Add(static_cast<uint16_t>(i), -1, 0);
}

// Needs CollectPageLines first: candidate i belongs to page line i, and the shown lines carry that
// i along for ExecuteMenuLine.
bool UICommandMenuDataTable::BuildCommandMenuContext(LookInfo& look, bool dynamic, int32_t role, int32_t friendly,
                                                     GameEntity* viewer) {
    const MenuLineList old = shownLines_;
    shownLines_.Clear();
    // The candidates are kept from rebuild to rebuild; only new ones are made.
    candidates_.resize(pageLines_.count);
    for (int32_t i = 0; i < pageLines_.count; ++i) {
        TeamOrder& candidate = candidates_[static_cast<size_t>(i)];
        candidate.command = entries_[pageLines_.lines[i].entry].command;
        candidate.ClearResults();
    }
    // Limits the look to the side chosen on earlier pages; without such a choice both sides are
    // asked for.
    switch (currentTeam) {
    case 0: look.red = 1, look.blue = 0; break;
    case 1: look.red = 0, look.blue = 1; break;
    case 4:
        look.red = OwnPairIsRed(role) ? 1 : 0;
        look.blue = 1 - look.red;
        break;
    default: look.red = look.blue = 1; break;
    }
    look.friendly = friendly;
    friendly_ = friendly;
    // Must come before the loop below, which reads the availability and target kinds from the
    // candidates just cleared.
    PickLookTarget(candidates_, look, viewer);

    const int32_t mode = dynamic ? 2 : 1;
    const bool multiplayer = TheCommandGame().IsMultiplayer();
    bool taken[10] = {};
    // Starting at 1 keeps the first key's row when nothing on the page applies.
    int32_t highestTaken = 1, highestApplicable = 1;
    for (int32_t i = 0; i < pageLines_.count; ++i) {
        const uint16_t index = pageLines_.lines[i].entry;
        const CommandMenuEntry& e = entries_[index];
        if (e.multiplayerOnly && !multiplayer) continue;
        const TeamOrder& c = candidates_[static_cast<size_t>(i)];
        // The first labelled entry for a key claims its row even if it cannot be given now, so the
        // key keeps its place on the page.
        if (!taken[e.button] && !e.label.empty()) {
            taken[e.button] = true;
            highestTaken = std::max<int32_t>(highestTaken, e.button);
            shownLines_.Add(index, i, c.available);
        }
        // 0 and 3 fit anywhere, 1 needs a look that is not outside-in, 2 one that is.
        bool location = e.location == 0 || e.location == 3 || (e.location == 1 && !look.outsideIn) ||
                        (e.location == 2 && look.outsideIn);
        bool target = false;
        switch (e.target) {
        case 0: target = true; break;
        case 1: target = look.armed && c.targetKind == 3; break;
        case 2: target = look.unarmed && c.targetKind == 3; break;
        case 3: target = c.targetKind == 4; break;
        case 4: target = c.targetKind == 2; break;
        case 5: target = c.targetKind == 1; break;
        case 6: target = c.targetFlag != 0; break;
        default: break;
        }
        const bool applicable = e.command != Cmd::Invalid && c.available && !e.label.empty() &&
                                (e.mode == mode || e.mode == 3) && location && target;
        if (!applicable) continue;
        highestApplicable = std::max<int32_t>(highestApplicable, e.button);
        // Several entries may share a key, and the last one that applies takes the row. If the
        // first entry for key 2 does not fit but the second does, the second overwrites it. Only
        // the latest row is replaced, so entries for one key must stand together in the file.
        if (shownLines_.count > 0) shownLines_.lines[shownLines_.count - 1] = {index, i, c.available};
    }
    // Keys above the last one that can be given are left off the page.
    if (highestTaken > highestApplicable) {
        // The number of rows to drop is a difference of key numbers: with keys 1 to 6 filled and 4
        // the highest that applies, 6 - 4 = 2 rows go from the end.
        const int32_t drop = std::min<int32_t>(highestTaken - highestApplicable, shownLines_.count);
        shownLines_.count = static_cast<uint16_t>(shownLines_.count - drop);
    }
    // The rebuilt page accepts one choice again.
    executed = 0;
    return !(shownLines_ == old);
}

// Either the destination chosen earlier or the entry's own can decide, and the order of the tests
// settles conflicts: 3 wins over 4, then 5, 6 and 2. With destination 3 and team 1 the code is 4,
// and a player in role 6 gets 4 + 5 = 9. Code 1 is the same for both sides.
int32_t UICommandMenuDataTable::RadioDestination(const CommandMenuEntry& entry, int32_t role) const {
    const int32_t cd = currentDestination, ed = entry.sendDestination;
    auto either = [&](int32_t v) { return cd == v || ed == v; };
    int32_t code = 1;
    if (either(3))
        code = (currentTeam == 0 || entry.team == 0) ? 3 : (currentTeam == 1 || entry.team == 1) ? 4 : 5;
    else if (either(4))
        code = 5;
    else if (either(5))
        code = 3;
    else if (either(6))
        code = 4;
    else if (either(2))
        code = 2;
    // The second side's players talk on their own channels.
    if (role >= 5 && code >= 2 && code <= 5) code += 5;
    return code;
}

void UICommandMenuDataTable::ExecuteMenuLine(int32_t line, int32_t speakerId, UIOrderQueue* queue,
                                             GameEntity* player, bool dynamic) {
    CommandGame& game = TheCommandGame();
    if (line < 0 || line >= MenuLineList::kCapacity || line >= shownLines_.count) return;
    const MenuLineList::Line& shown = shownLines_.lines[line];
    // One choice per build: after it the current page may have moved on while the lists still
    // describe the old one.
    if (!shown.available || executed) return;
    // Refused only above the limit, so eight waiting lines still pass. Nothing has changed yet,
    // and the same line can be chosen again later.
    if (player && game.QueuedSpeechLines(*player) > kMaxQueuedSpeech) return;
    const CommandMenuEntry& e = entries_[shown.entry];
    const TeamOrder& candidate = candidates_[static_cast<size_t>(shown.candidate)];
    const int32_t role = player ? player->GetCurCharRole() : -1;

    std::string first = e.words[0];
    if (StrEqualNoCase(first.c_str(), "Default")) {
        // Team 3 in the entry takes the team from earlier pages. If that is 3 as well, no team was
        // chosen, and the word falls to the player's own pair.
        const int32_t team = e.team == 3 ? currentTeam : e.team;
        if (team == 0)
            first = "RED_TEAM";
        else if (team == 1)
            first = "BLUE_TEAM";
        else if (team == 4 || team == 3)
            first = OwnPairIsRed(role) ? "RED_TEAM" : "BLUE_TEAM";
        else
            first = "ELEMENT";
    } else if (StrEqualNoCase(first.c_str(), "Player") && game.IsTeamGameType()) {
        RoleVoiceWord(first, role);
    }
    std::string second = e.words[1];
    if (player) {
        // The word comes from the data: it may only use the one number it is given.
        char formatted[256];
        CheckedFormat(formatted, sizeof formatted, e.words[1].c_str(), {game.ComplianceLevel(*player)});
        second = formatted;
        // Comes after the formatting, so the spoken word uses the level from before this call.
        if (e.command == Cmd::Compliance) game.RaiseCompliance(*player);
    }
    std::string third = e.words[2];
    if (StrEqualNoCase(third.c_str(), "mode")) third = dynamic ? "DYNAMIC" : "STEALTH";

    int32_t slot = 0;
    // Stops at the last slot, so choices after the third overwrite it until the reset clears them
    // all.
    while (slot < kBreadcrumbs - 1 && !breadcrumb_[slot].empty())
        ++slot;
    breadcrumb_[slot] = e.label;

    float due = 0.0f;
    if (e.sendCommand == Cmd::CustomDialog) {
        // Sent where the player set the line to go.
        game.SendChatLine(e.chatText.c_str(), e.chatSound.c_str(), e.sendDestination);
    } else {
        // Worked out before the team and destination are updated below, so it combines the earlier
        // pages' choice with this entry's.
        due = game.PlayDialog(first.c_str(), second.c_str(), third.c_str(), speakerId, RadioDestination(e, role),
                              friendly_);
    }

    // No submenu means the walk ends here with an order or a chat line.
    if (e.submenu == 0) {
        // Both flags stay set unless one side is singled out. With the own pair chosen, role 8
        // clears red and leaves blue; a role in neither pair keeps both.
        uint8_t red = 1, blue = 1;
        if (currentTeam == 0 || e.team == 0)
            blue = 0;
        else if (currentTeam == 1 || e.team == 1)
            red = 0;
        else if (currentTeam == 4) {
            if (OwnPairIsRed(role))
                blue = 0;
            else if (role == 3 || role == 4 || role == 8 || role == 9)
                red = 0;
        }
        // The value PlayDialog returned goes along with the order; a chat line queues nothing.
        if (e.sendCommand != Cmd::CustomDialog && queue)
            queue->QueueOrder(e.sendCommand, candidate.target, candidate.door, candidate.point, red, blue, due);
        // Only marks the reset; CollectPageLines carries it out.
        resetPending = 1;
    } else {
        currentMenu = e.submenu;
        // Team 3 and destination 0 keep the earlier choice. A root line with team 0 thus makes
        // later lines with team 3 apply to red.
        if (e.team != 3) currentTeam = e.team;
        if (e.sendDestination != 0) currentDestination = e.sendDestination;
    }
    executed = 1;
}
