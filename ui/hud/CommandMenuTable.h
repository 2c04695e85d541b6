#pragma once
// The officer command menu as data: the "Menu" section of the HUD layout file
// lists every line the menu can show (its page, number key, the radio line the
// player speaks and the order it queues), followed by the player's nine custom
// chat lines. The table also keeps where the player is in the menu and which
// lines the last rebuild put on screen.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/core/TeamOrder.h"
#include "game/data/DataTable.h"
#include "ui/hud/LookTarget.h"

class GameEntity;
class UIOrderQueue;

struct CommandMenuEntry {
    uint16_t key = 0;
    // The page that holds the line; the root page is 1, page 0 is never shown.
    uint16_t menu = 0;
    int16_t button = 0;
    // 0 for a line that gives an order, else the page it opens.
    uint16_t submenu = 0;
    // Decides whether the line is offered.
    int32_t command = 1;
    // Queued when the line is chosen; 86 sends a custom chat line instead.
    int32_t sendCommand = 1;
    std::string words[3];
    // 1 stealth, 2 dynamic, 3 both.
    int32_t mode = 3;
    int32_t target = 0;
    int32_t location = 0;
    // Menu team codes: 0 red, 1 blue, 4 the player's own pair, 2 and 5 the element, 3 as before.
    int32_t team = 3;
    int32_t sendDestination = 0;
    uint8_t multiplayerOnly = 0;
    std::string label;
    std::string chatText;
    std::string chatSound;
};

// The lines of one list: entry index, candidate index, available.
struct MenuLineList {
    static constexpr int32_t kCapacity = 100;
    struct Line {
        uint16_t entry = 0xFFFF;
        int32_t candidate = -1;
        uint8_t available = 0;
        bool operator==(const Line&) const = default;
    };
    void Add(uint16_t entry, int32_t candidate, uint8_t available);
    void Clear() { count = 0; }
    bool operator==(const MenuLineList& other) const;

    Line lines[kCapacity];
    uint16_t count = 0;
};

class UICommandMenuDataTable : public DataTable {
public:
    static constexpr const char* kClassName = "UICommandMenuDataTable";
    static constexpr int32_t kBreadcrumbs = 3;
    static constexpr int32_t kMaxQueuedSpeech = 8;

    UICommandMenuDataTable();
    ~UICommandMenuDataTable() override;

    // Reads the section; a missing file or section and a bad line are fatal.
    void Load(const char* fileName, int32_t customChatPage);
    // The same from a stream already open; the name is for the messages and a later reload.
    void Load(const char* fileName, int32_t customChatPage, GMemStream& stream);
    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }
    // The same file and page again, from the root page at the next rebuild.
    void Reload();

    // False with the message when the line cannot be an entry.
    static bool ParseCommandMenuEntry(const char* line, const char*& message, uint16_t key, CommandMenuEntry& out);
    void MakeCustomChatEntry(int32_t page, int32_t slot, uint16_t key, CommandMenuEntry& out) const;
    void ResetToRootMenu();

    // Fills the page lines with the entries of the current page.
    void CollectPageLines();
    // Works out the shown lines from what the viewer looks at; true when they changed.
    bool BuildCommandMenuContext(LookInfo& look, bool dynamic, int32_t role, int32_t friendly, GameEntity* viewer);
    void ExecuteMenuLine(int32_t line, int32_t speakerId, UIOrderQueue* queue, GameEntity* player, bool dynamic);
    // The radio destination of the entry, from the destination chosen on earlier pages.
    int32_t RadioDestination(const CommandMenuEntry& entry, int32_t role) const;

    const std::vector<CommandMenuEntry>& Entries() const { return entries_; }
    const CommandMenuEntry* EntryAt(int32_t index) const;
    const std::vector<TeamOrder>& Candidates() const { return candidates_; }
    const MenuLineList& PageLines() const { return pageLines_; }
    const MenuLineList& ShownLines() const { return shownLines_; }
    const std::string& Breadcrumb(int32_t slot) const { return breadcrumb_[slot]; }

    uint16_t currentMenu = 1;
    int32_t currentTeam = 3;
    int32_t currentDestination = 1;
    uint8_t resetPending = 1;
    uint8_t executed = 0;

private:
    std::string file_;
    int32_t customChatPage_ = 0;
    std::vector<CommandMenuEntry> entries_;
    MenuLineList pageLines_;
    MenuLineList shownLines_;
    std::vector<TeamOrder> candidates_;
    std::string breadcrumb_[kBreadcrumbs];
    int32_t friendly_ = 0;
};

// The voice word of a role: "PLAYER", "RED_TEAM1", ...; other roles leave the text as it is.
void RoleVoiceWord(std::string& out, int32_t role);
