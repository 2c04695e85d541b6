#pragma once
// The game browser: a table of joinable games, one row per listed game with
// the columns its definition asks for (status, name, scene, players, ping,
// address, type). Hosts' adverts and answers add, refresh, ping and drop the
// rows; a row shows once the host's mod list has arrived in full. The online
// list ("qengamelist") keeps its games until they are removed and scrolls by
// keys; the LAN list ("langamelist") forgets a game 30 s after its last
// advert, pings its hosts every 3 s and also takes full game records.
// At most one list exists at a time: the newest is the application's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ResourceTable.h"
#include "game/app/GameSetup.h"
#include "game/data/UIElement.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetTransport.h"

class Font;

// Codes the list takes: scroll up, scroll down, order by the column named in the text.
inline constexpr uint32_t kGameListScrollUp = 15004;
inline constexpr uint32_t kGameListScrollDown = 15005;
inline constexpr uint32_t kGameListSortBy = 15006;

inline constexpr int32_t kGameListColumns = 10;
// A ping of this or more is a host that could not be reached.
inline constexpr int32_t kPingUnreachable = 9999999;

// One listed game and what the list keeps beside it.
struct ListedGame {
    std::unique_ptr<GameSetup> setup = std::make_unique<GameSetup>();
    int32_t ping = 0;     // ms; 0 none yet
    uint32_t expiry = 0;  // timer value; 0 none
    int32_t fullInfo = 0; // the host's summary arrived
};

class GameListScreen : public UIElement {
public:
    enum class Cell { kNone, kStatus, kName, kScene, kPing, kPlayers, kAddress, kType };
    struct Column {
        std::string name;
        int32_t width = 0; // 0: hidden
        Cell cell = Cell::kNone;
        std::string extra;
        mutable std::vector<ResourceHandle> sprites; // the status column's, loaded on first drawing
        mutable bool spritesLoaded = false;
    };
    using Filter = bool (*)(const GameSetup& game, uintptr_t argument);

    // The definition text: "fonts : r g b : r g b : inset : spacing : name,width[,extra];..."; the area
    // (null: none) gives the rows.
    GameListScreen(const char* definition, const plat::Rect* area);
    ~GameListScreen() override;
    GameListScreen(const GameListScreen&) = delete;
    GameListScreen& operator=(const GameListScreen&) = delete;

    static GameListScreen* Current();

    // Adverts and answers of the hosts; addresses in network order.
    void OnShortGameInfo(const uint8_t* record, uint32_t size, uint32_t address, uint32_t secondAddress,
                         int32_t lanFlag);
    void OnModInfoResponse(const uint8_t* datagram, uint32_t size, uint32_t address);
    void OnServerPingResponse(uint32_t stamp, uint32_t address);
    void OnPingResult(int32_t status, int32_t roundTrip, const char* addressText);
    void RemoveByAddress(uint32_t address);
    void RemoveByName(const char* name);
    void RemoveSelected();
    ListedGame* FindByAddress(uint32_t address);
    void PingAll();
    void PingHostByConnection(uint32_t address);
    // Orders the games by the column of that name; "ipaddr" and unknown names change nothing.
    void SortBy(const char* column);
    void SetFilter(Filter filter, uintptr_t argument);

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override;
    void Draw() override;

    // The text a cell of the game shows (empty for none and for the status column's sprite).
    std::string CellText(const Column& column, const ListedGame& game) const;
    bool IsShown(const ListedGame& game) const;
    void ScrollBy(int32_t delta);

    int32_t GameCount() const { return static_cast<int32_t>(games_.size()); }
    ListedGame& GameAt(int32_t index) { return *games_[static_cast<size_t>(index)]; }
    ListedGame* Selected();
    int32_t SelectedIndex() const { return selected_; }
    int32_t HoverIndex() const { return hover_; }
    int32_t FirstShown() const { return firstShown_; }
    int32_t Rows() const { return rows_; }
    int32_t LineHeight() const { return lineHeight_; }
    int32_t TotalWidth() const { return totalWidth_; }
    int32_t ColumnCount() const { return static_cast<int32_t>(columns_.size()); }
    const Column& ColumnAt(int32_t index) const { return columns_[static_cast<size_t>(index)]; }
    uint32_t SelectedColour() const { return selectedColour_; }
    uint32_t HoverColour() const { return hoverColour_; }
    uint32_t GridColour() const { return gridColour_; }
    int32_t PendingPings() const { return static_cast<int32_t>(pendingPings_.size()); }

protected:
    // The LAN list's lifetime and ping interval; 0 for none.
    uint32_t entryLifetime_ = 0;
    uint32_t pingInterval_ = 0;
    bool takesKeys_ = true;
    // Appends a new empty game, sorts (the selection kept) and answers it.
    ListedGame& AddGame();
    void RemoveAt(int32_t index);
    int32_t IndexOf(const ListedGame* game) const;
    NetInbox inbox_;

private:
    struct PendingPing {
        TransportRef<NetTransport> link;
        TransportRef<NetTransport> reader;
        uint32_t address = 0;
    };
    void ReadDefinition(const char* definition);
    void Sort();
    void DropPendingPings(uint32_t address);
    // The shown game at the row position under the point, or -1.
    int32_t GameAtPoint(const plat::Point& point) const;
    // The row position a game is drawn at, or -1 when it is not drawn.
    int32_t RowOf(int32_t index) const;
    int32_t ShownCount() const;
    Font* RowFont(const ListedGame& game) const;
    void DrawRowCells(int32_t row, uint32_t colour, bool fill) const;

    std::vector<std::unique_ptr<ListedGame>> games_;
    std::vector<Column> columns_;
    std::vector<PendingPing> pendingPings_;
    int32_t selected_ = -1, hover_ = -1, firstShown_ = 0;
    int32_t rows_ = 10;
    int32_t lineHeight_ = 0;
    int32_t inset_ = 0, spacing_ = 0, totalWidth_ = 0;
    Font* fonts_[3] = {};
    uint32_t selectedColour_ = 0, hoverColour_ = 0, gridColour_ = 0;
    Cell order_ = Cell::kName;
    Filter filter_ = nullptr;
    uintptr_t filterArgument_ = 0;
    uint32_t lastPingPass_ = 0;
};

class LanGameListScreen : public GameListScreen {
public:
    static constexpr uint32_t kLifetimeMs = 30000;
    static constexpr uint32_t kPingIntervalMs = 3000;

    LanGameListScreen(const char* definition, const plat::Rect* area);
    // A host's full record (1058 bytes, version 109), adding the game when it is new.
    void OnFullRecord(const uint8_t* record, uint32_t size, uint32_t address);
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
};

// The container kinds "qengamelist" and "langamelist".
void RegisterGameLists();
