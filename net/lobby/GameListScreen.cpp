/*
 * Keeps and draws a table of network games and measures the ping to their hosts. Adverts and full
 * records add or refresh entries in one owned list, which is sorted by a chosen column and
 * filtered while drawing. Selection and hover are indices into that list, so sorting and removal
 * must correct them. Update has to run regularly: it delivers messages, collects ping answers,
 * drops expired entries and starts new ping passes. The LAN variant adds entry lifetimes, timed
 * pings and full host records.
 */
#include "net/lobby/GameListScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/app/LobbyClient.h"
#include "game/app/RecordBytes.h"
#include "game/data/GameFont.h"
#include "game/data/Random.h"
#include "game/data/StringLookup.h"
#include "game/data/UIElementHost.h"
#include "game/entity/NetMessage.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "platform/sockets.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/SpriteControl.h"

namespace {

// The screen built last; not owned.
GameListScreen* gCurrent = nullptr;

// Empty parts are kept, so "a,,b" gives "a", "" and "b", and empty text gives one empty part.
// ReadDefinition relies on this to find fields by position.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone has no first character to start from and becomes empty.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

int32_t Number(const std::string& text) {
    // Text that does not start with a number gives 0, and anything after the digits is ignored:
    // "12px" gives 12.
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Three numbers packed first + 256 x second + 65536 x third, each halved when asked.
uint32_t Packed(const std::string& text, bool halved) {
    // Numbers missing from the text stay 0.
    int32_t c[3] = {};
    std::sscanf(text.c_str(), "%d %d %d", &c[0], &c[1], &c[2]);
    uint32_t packed = 0;
    // Works from the third number down, so the first ends in the lowest byte: "10 20 30" gives 30
    // x 65536 + 20 x 256 + 10 = 1971210. The mask keeps each part to one byte, so 300 would become
    // 44.
    for (int i = 2; i >= 0; --i)
        packed = packed * 256 + static_cast<uint32_t>((halved ? c[i] / 2 : c[i]) & 0xFF);
    return packed;
}

GameListScreen::Cell CellOfName(const std::string& name) {
    using Cell = GameListScreen::Cell;
    static const struct {
        const char* name;
        Cell cell;
    } kinds[] = {{"status", Cell::kStatus}, {"name", Cell::kName},       {"scene", Cell::kScene},
                 {"ping", Cell::kPing},     {"players", Cell::kPlayers}, {"ipaddr", Cell::kAddress},
                 {"type", Cell::kType}};
    for (const auto& kind : kinds)
        if (strcasecmp(kind.name, name.c_str()) == 0) return kind.cell;
    // A column with an unknown name still takes up its width, but its cells stay empty and it
    // cannot be sorted by.
    return Cell::kNone;
}

int32_t Humans(const GameSetup& game) {
    // The player count includes the computer players.
    return game.playerCount - game.computerPlayerCount;
}

// The host's record (routing id 0) says it sits behind a firewall.
bool HostBehindFirewall(const GameSetup& game) {
    if (game.GetPlayerListSize() == 0) return false;
    const PlayerInfo* host = game.FindPlayerByRoutingId(0);
    return host && host->firewall;
}

// Hands the connection pings' answers, and nothing else, to the online client.
class PingAnswers final : public MessageTarget {
public:
    explicit PingAnswers(MessageTarget& client) : client_(client) {}
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override {
        if (type == kSessionServerPingResponse)
            client_.OnNetMessage(sequence, target, sender, type, payload, payloadLength, connection, port);
    }

private:
    // Held by reference: the client must outlive this object, which Update builds afresh for a
    // single pass.
    MessageTarget& client_;
};

bool ApplicationIsLan() {
    return TheSessionServices().Setup().lan != 0;
}

// Negative puts a before b; 0 leaves the two in their present order, since Sort is stable.
int32_t Compare(GameListScreen::Cell order, const ListedGame& a, const ListedGame& b) {
    const GameSetup &x = *a.setup, &y = *b.setup;
    switch (order) {
    case GameListScreen::Cell::kStatus:
        // Running games come first, then those that want a password.
        if ((x.inProgress != 0) != (y.inProgress != 0)) return x.inProgress ? -1 : 1;
        if ((x.passwordRequired != 0) != (y.passwordRequired != 0)) return x.passwordRequired ? -1 : 1;
        return 0;
    case GameListScreen::Cell::kName:
        return strcasecmp(x.gameName.Text(), y.gameName.Text());
    case GameListScreen::Cell::kScene:
        return strcasecmp(x.subTypeLabel.Text(), y.subTypeLabel.Text());
    case GameListScreen::Cell::kPlayers:
        // Reversed operands: the game with more human players comes first.
        return Humans(y) - Humans(x);
    case GameListScreen::Cell::kPing:
        // The larger ping comes first, so 300 stands above 40 and unmeasured games, at 0, come
        // last.
        return b.ping > a.ping ? 1 : b.ping < a.ping ? -1 : 0;
    case GameListScreen::Cell::kType:
        // Career games lead, then the game types from the highest number down.
        if ((x.careerGame != 0) != (y.careerGame != 0)) return x.careerGame ? -1 : 1;
        return y.gameType - x.gameType;
    default:
        return 0;
    }
}

// A listed game from a host's full record: what the list shows of it, nothing of this machine's career.
void ReadListedFullRecord(GameSetup& setup, const uint8_t* record) {
    // The entry may be an existing one being refreshed, so its old contents are cleared first. The
    // caller must have checked that the record has its full size, as the reads below are not
    // checked.
    setup.Reset();
    setup.gameType = record[2];
    setup.gameName.Assign(FieldText(record + 6, 32).c_str());
    setup.mapName.Assign(FieldText(record + 38, 32).c_str());
    setup.subTypeLabel.Assign(FieldText(record + 70, 64).c_str());
    setup.recordVersion = kFullGameInfoVersion;
    // The count is a byte from the network and may be as high as 255; the cap keeps the loop
    // within the record's player slots.
    const int32_t count = std::min<int32_t>(record[3], kRosterSlots);
    int32_t computers = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* player = new PlayerInfo();
        player->setup = &setup;
        player->SetFromRecord(record + recordbytes::kRecordPlayersAt + i * kPlayerRecordSize);
        if (player->computer) ++computers;
        setup.AddPlayer(player);
    }
    // Adding players recounts the places; the host's counts hold.
    setup.computerPlayerCount = computers;
    setup.playerCount = count;
    setup.maxPlayers = record[4];
}

} // namespace

GameListScreen::GameListScreen(const char* definition, const plat::Rect* area) : inbox_(*this) {
    // Must come before the row count, because the line height is taken from the font the
    // definition names.
    ReadDefinition(definition ? definition : "");
    // Only whole lines count: an area 100 high with lines of 16 holds 6 rows.
    if (area) rows_ = lineHeight_ > 0 ? (area->bottom - area->top) / lineHeight_ : 0;
    gCurrent = this;
    visible_ = 1;
}

GameListScreen::~GameListScreen() {
    // A newer screen may have taken the place already, and must not be cleared by an older one
    // going away.
    if (gCurrent == this) gCurrent = nullptr;
}

GameListScreen* GameListScreen::Current() {
    return gCurrent;
}

void GameListScreen::ReadDefinition(const char* definition) {
    // Six fields separated by colons: font names, selection colour, hover colour, inset, spacing
    // and columns. Columns are separated by semicolons, each as name, width and an optional extra
    // part, for example "name,120;ping,40".
    const std::vector<std::string> fields = Split(definition, ':');
    // A field that is absent reads as empty, so a short definition gives zeros and no columns
    // instead of reading past the end.
    const auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    char names[3][64] = {};
    // Up to three names: the normal row font, the one for running games and the one for games
    // whose content does not match. The width of 63 leaves room for the terminator.
    std::sscanf(field(0).c_str(), "%63s %63s %63s", names[0], names[1], names[2]);
    if (UIElementHost* host = GetUIElementHost())
        for (int i = 0; i < 3; ++i)
            if (names[i][0]) fonts_[i] = host->GetFont(names[i]);
    if (fonts_[0]) lineHeight_ = fonts_[0]->GetSpriteHeight();
    selectedColour_ = Packed(field(1), false);
    hoverColour_ = Packed(field(2), false);
    // The grid reuses the hover colour at half strength: "200 100 50" gives a grid of 100, 50, 25.
    gridColour_ = Packed(field(2), true);
    inset_ = Number(field(3));
    spacing_ = Number(field(4));
    const std::string list = Trimmed(field(5));
    if (list.empty()) return;
    for (const std::string& spec : Split(list, ';')) {
        // Columns beyond the limit are dropped.
        if (columns_.size() >= static_cast<size_t>(kGameListColumns)) break;
        Column column;
        const size_t comma = spec.find(',');
        // Without a comma the whole text is the name.
        column.name = Trimmed(spec.substr(0, comma)).substr(0, 31);
        if (comma != std::string::npos) {
            const size_t second = spec.find(',', comma + 1);
            // With no second comma the length computed here is still huge, so the rest of the text
            // is taken. A negative width becomes 0, which hides the column.
            column.width = std::max(0, Number(spec.substr(comma + 1, second - comma - 1)));
            // Everything after the second comma is kept together, so the extra part may itself
            // hold a comma-separated list; Draw splits it for the status sprites.
            if (second != std::string::npos) column.extra = spec.substr(second + 1, 255);
        }
        column.cell = CellOfName(column.name);
        columns_.push_back(std::move(column));
    }
    int32_t visible = 0;
    for (const Column& column : columns_)
        if (column.width > 0) {
            totalWidth_ += column.width;
            ++visible;
        }
    // Spacing lies between visible columns only: widths 100, 50 and 30 with spacing 2 make 184.
    if (visible > 1) totalWidth_ += (visible - 1) * spacing_;
}

void GameListScreen::SetFilter(Filter filter, uintptr_t argument) {
    filter_ = filter;
    // The argument is handed back to the filter untouched; whatever it refers to must stay valid
    // while the filter is set.
    filterArgument_ = argument;
}

bool GameListScreen::IsShown(const ListedGame& game) const {
    // A game stays hidden until its mod list is complete, though it is already in the list. List
    // indices and screen rows are therefore different numbers, converted by RowOf and GameAtPoint.
    return game.setup->modListComplete && (!filter_ || filter_(*game.setup, filterArgument_));
}

int32_t GameListScreen::ShownCount() const {
    int32_t n = 0;
    for (const auto& game : games_)
        if (IsShown(*game)) ++n;
    return n;
}

ListedGame* GameListScreen::Selected() {
    // The pointer survives sorting, which moves the owning pointers and not the games, but not the
    // game's removal.
    return selected_ >= 0 && selected_ < GameCount() ? games_[static_cast<size_t>(selected_)].get() : nullptr;
}

ListedGame* GameListScreen::FindByAddress(uint32_t address) {
    for (auto& game : games_)
        if (game->setup->hostAddress == address) return game.get();
    return nullptr;
}

// ---- order and removal ----

void GameListScreen::Sort() {
    // Both marks are remembered as games, since their indices mean nothing once the order changes.
    const ListedGame* selected = Selected();
    const ListedGame* hovered =
        hover_ >= 0 && hover_ < GameCount() ? games_[static_cast<size_t>(hover_)].get() : nullptr;
    const Cell order = order_;
    // Stable, so games that compare equal do not swap places from one sort to the next.
    std::stable_sort(games_.begin(), games_.end(),
                     [order](const auto& a, const auto& b) { return Compare(order, *a, *b) < 0; });
    // A mark that was unset is a null pointer here, matches no entry and stays -1.
    selected_ = hover_ = -1;
    for (int32_t i = 0; i < GameCount(); ++i) {
        if (games_[static_cast<size_t>(i)].get() == selected) selected_ = i;
        if (games_[static_cast<size_t>(i)].get() == hovered) hover_ = i;
    }
}

void GameListScreen::SortBy(const char* column) {
    const Cell cell = CellOfName(column ? column : "");
    // The address column and unknown names leave the order as it was.
    if (cell == Cell::kNone || cell == Cell::kAddress) return;
    order_ = cell;
    Sort();
}

ListedGame& GameListScreen::AddGame() {
    games_.push_back(std::make_unique<ListedGame>());
    // Taken before the sort, after which the new game need no longer be the last.
    ListedGame* added = games_.back().get();
    Sort();
    return *added;
}

void GameListScreen::RemoveAt(int32_t index) {
    // An index outside the list is ignored, so the callers can pass on a -1 from IndexOf or an
    // empty selection.
    if (index < 0 || index >= GameCount()) return;
    games_.erase(games_.begin() + index);
    // A mark on the removed game is cleared and one behind it moves up: with game 2 removed, a
    // selection of 5 becomes 4.
    for (int32_t* mark : {&selected_, &hover_}) {
        if (*mark == index)
            *mark = -1;
        else if (*mark > index)
            --*mark;
    }
    // No movement, just the clamp: the shorter list may no longer reach the old scroll position.
    ScrollBy(0);
}

int32_t GameListScreen::IndexOf(const ListedGame* game) const {
    for (int32_t i = 0; i < GameCount(); ++i)
        if (games_[static_cast<size_t>(i)].get() == game) return i;
    return -1;
}

void GameListScreen::RemoveByAddress(uint32_t address) {
    // Stops at the first match, as the indices have shifted after a removal.
    for (int32_t i = 0; i < GameCount(); ++i)
        if (games_[static_cast<size_t>(i)]->setup->hostAddress == address) return RemoveAt(i);
}

void GameListScreen::RemoveByName(const char* name) {
    for (int32_t i = 0; i < GameCount(); ++i)
        if (std::strcmp(games_[static_cast<size_t>(i)]->setup->gameName.Text(), name ? name : "") == 0)
            return RemoveAt(i);
}

void GameListScreen::RemoveSelected() {
    // Copied first, because the selection is cleared before the removal.
    const int32_t index = selected_;
    selected_ = -1;
    RemoveAt(index);
}

// ---- cells, drawing and input ----

std::string GameListScreen::CellText(const Column& column, const ListedGame& listed) const {
    const GameSetup& game = *listed.setup;
    char text[160];
    switch (column.cell) {
    case Cell::kStatus:
        return game.inProgress ? LookupString("GameInProgress") : "";
    case Cell::kName:
        // Online, a host behind a firewall has a tag in braces put before its name; on a LAN the
        // name stands alone.
        if (!ApplicationIsLan() && HostBehindFirewall(game))
            return std::string("{") + LookupString("FirewallTag") + "}" + game.gameName.Text();
        return game.gameName.Text();
    case Cell::kScene:
        return game.subTypeLabel.Text();
    case Cell::kPing:
        // 0 stands for no measurement and leaves the cell empty.
        if (listed.ping == 0) return "";
        if (listed.ping >= 10000) return LookupString("PingNotAvailable");
        // Shows three quarters of the measured value: a ping of 200 reads 150.
        std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(int64_t{listed.ping} * 3 / 4));
        return text;
    case Cell::kPlayers:
        // Humans against all places: 6 players of whom 2 are computers, with a maximum of 8, read
        // "4 / 8".
        std::snprintf(text, sizeof text, "%d / %d", Humans(game), game.maxPlayers);
        return text;
    case Cell::kAddress: {
        plat::in_addr in{};
        // The address is already in network byte order, so it goes in unconverted.
        in.s_addr = game.hostAddress;
        return plat::inet_ntoa(in);
    }
    case Cell::kType: {
        static const char* const kTypes[] = {"GAMETYPE_COOP", "GAMETYPE_FFA", "GAMETYPE_TEAMDM", "GAMETYPE_LMS"};
        // A career game is labelled as such whatever its type. Other types index the table, and a
        // value outside 0 to 3 gives an empty cell.
        if (game.careerGame) return LookupString("GAMETYPE_CAREER");
        return game.gameType >= 0 && game.gameType < 4 ? LookupString(kTypes[game.gameType]) : "";
    }
    default:
        return "";
    }
}

Font* GameListScreen::RowFont(const ListedGame& game) const {
    // Running games are tested first, so a mismatch shows only on games still waiting. A missing
    // special font falls back to the normal one.
    if (game.setup->inProgress && fonts_[1]) return fonts_[1];
    if (!game.setup->inProgress && game.setup->contentMismatch && fonts_[2]) return fonts_[2];
    return fonts_[0];
}

int32_t GameListScreen::RowOf(int32_t index) const {
    // Gives -1 for an entry that is scrolled away, filtered out or unset; DrawRowCells draws
    // nothing for that value.
    if (index < firstShown_ || index >= GameCount()) return -1;
    int32_t row = 0;
    for (int32_t i = firstShown_; i < GameCount() && row < rows_; ++i) {
        if (!IsShown(*games_[static_cast<size_t>(i)])) continue;
        if (i == index) return row;
        ++row;
    }
    return -1;
}

int32_t GameListScreen::GameAtPoint(const plat::Point& point) const {
    // The line height test also guards the division below.
    if (lineHeight_ <= 0 || point.x < x_ || point.x >= x_ + totalWidth_ || point.y < y_) return -1;
    // With the list at y 10 and lines of 16, a point at y 45 falls in row 2, the third game shown.
    const int32_t wanted = (point.y - y_) / lineHeight_;
    if (wanted >= rows_) return -1;
    int32_t row = 0;
    for (int32_t i = std::max(firstShown_, 0); i < GameCount(); ++i) {
        if (!IsShown(*games_[static_cast<size_t>(i)])) continue;
        if (row == wanted) return i;
        ++row;
    }
    return -1;
}

void GameListScreen::ScrollBy(int32_t delta) {
    // With 30 games shown in 10 rows the position stays within 0 and 20; when all of them fit it
    // is 0.
    firstShown_ = std::clamp(firstShown_ + delta, 0, std::max(0, ShownCount() - rows_));
}

int32_t GameListScreen::OnMouseMove(const plat::Point* point) {
    if (point) hover_ = GameAtPoint(*point);
    return 0;
}

int32_t GameListScreen::OnLButtonDown(const plat::Point* point) {
    if (!point || !IsVisible()) return 0;
    if (point->x < x_ || point->x >= x_ + totalWidth_ || point->y < y_ || point->y >= y_ + rows_ * lineHeight_)
        return 0;
    OnMouseMove(point);
    // A click on a row without a game hovers nothing, so it also clears the selection, and still
    // counts as handled.
    selected_ = hover_;
    return 1;
}

int32_t GameListScreen::OnKeyDown(uint32_t key, uint32_t) {
    if (!takesKeys_ || !IsVisible()) return 0;
    switch (key) {
    case plat::VK_PRIOR:
        // Page keys move by a full screen of rows, arrow keys by one.
        ScrollBy(-rows_);
        return 1;
    case plat::VK_NEXT:
        ScrollBy(rows_);
        return 1;
    case plat::VK_UP:
        ScrollBy(-1);
        return 1;
    case plat::VK_DOWN:
        ScrollBy(1);
        return 1;
    default:
        return 0;
    }
}

// The sort message carries the address of the column name and its length; if either is zero it is
// ignored. The scroll messages use neither argument.
void GameListScreen::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kGameListScrollUp) {
        ScrollBy(-1);
    } else if (code == kGameListScrollDown) {
        ScrollBy(1);
    } else if (code == kGameListSortBy && argument1 && argument2) {
        // The column name is data of its own length, not necessarily terminated.
        const std::string name(reinterpret_cast<const char*>(argument1), std::min<uintptr_t>(argument2, 32));
        SortBy(name.c_str());
    }
}

void GameListScreen::DrawRowCells(int32_t row, uint32_t colour, bool fill) const {
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    UIElementHost* host = GetUIElementHost();
    if (!engine || !host || row < 0) return;
    const ResourceHandle screen = host->GetScreenSprite();
    int32_t left = x_;
    for (const Column& column : columns_) {
        // A hidden column takes neither width nor spacing, matching the total width used for hit
        // tests.
        if (column.width <= 0) continue;
        // The bottom reaches one pixel into the next row, so the frames of neighbouring rows share
        // a line instead of doubling it.
        const plat::Rect cell{left, y_ + row * lineHeight_, left + column.width, y_ + (row + 1) * lineHeight_ + 1};
        if (fill)
            engine->FillSprite(screen, colour, &cell, 1.0f);
        else
            engine->FrameSpriteRect(screen, colour, &cell);
        left += column.width + spacing_;
    }
}

void GameListScreen::Draw() {
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !engine || !host) return;
    const ResourceHandle screen = host->GetScreenSprite();
    // The order matters: grid, filled selection, hover frame and then text, so the fill does not
    // cover the words.
    for (int32_t row = 0; row < rows_; ++row)
        DrawRowCells(row, gridColour_, false);
    DrawRowCells(RowOf(selected_), selectedColour_, true);
    DrawRowCells(RowOf(hover_), hoverColour_, false);
    int32_t row = 0;
    for (int32_t i = firstShown_; i < GameCount() && row < rows_; ++i) {
        const ListedGame& game = *games_[static_cast<size_t>(i)];
        if (!IsShown(game)) continue;
        Font* font = RowFont(game);
        int32_t left = x_;
        for (const Column& column : columns_) {
            if (column.width <= 0) continue;
            const plat::Rect cell{left, y_ + row * lineHeight_, left + column.width, y_ + (row + 1) * lineHeight_};
            left += column.width + spacing_;
            // A waiting game with a password shows a sprite in place of the status text.
            if (column.cell == Cell::kStatus && !game.setup->inProgress && game.setup->passwordRequired) {
                if (!column.spritesLoaded) {
                    // Set before loading, so names that yield no sprite are not looked up again
                    // with each frame.
                    column.spritesLoaded = true;
                    for (const std::string& name : Split(column.extra, ','))
                        if (column.sprites.size() < 10 && !Trimmed(name).empty())
                            column.sprites.push_back(engine->FindOrCreateSprite(Trimmed(name).c_str(), true));
                }
                GameSize size{};
                // Without a usable sprite the cell stays blank; the column position has already
                // moved on.
                if (column.sprites.empty() || !engine->GetSpriteSize(column.sprites[0], &size)) continue;
                // Centres the sprite: in a cell from 100 to 140, one 16 wide starts at (240 - 16)
                // / 2 = 112.
                const plat::Point at{(cell.left + cell.right - size.width) / 2,
                                     (cell.top + cell.bottom - size.height) / 2};
                engine->BlitSprite(screen, column.sprites[0], &at, nullptr);
                continue;
            }
            const std::string text = CellText(column, game);
            if (text.empty() || !font) continue;
            const plat::Rect box{cell.left + inset_, cell.top, cell.right, cell.bottom};
            const plat::Point origin{0, 0};
            font->DrawTextBox(text.c_str(), screen, &origin, &box, Font::kLeft, 0, Font::kCutLine, nullptr);
        }
        // Advances for shown games only, keeping the text in step with RowOf.
        ++row;
    }
}

// ---- adverts and answers ----

void GameListScreen::OnShortGameInfo(const uint8_t* record, uint32_t size, uint32_t address, uint32_t secondAddress,
                                     int32_t lanFlag) {
    // The size test comes before any read, since the offsets below are fixed.
    if (!record || size < kShortGameInfoSize) return;
    const int32_t version = GetU16(record);
    if (version != kShortGameInfoVersion) {
        DebugPrint("Ignoring invalid game version: received=%d, expected=%d", version, kShortGameInfoVersion);
        return;
    }
    // One byte longer than the fields and zeroed, so a name that fills its field is still
    // terminated.
    char name[65] = {}, map[33] = {};
    std::memcpy(name, record + 2, 64);
    std::memcpy(map, record + 66, 32);
    ListedGame* game = nullptr;
    // Online, or with no usable address, a game is known by its name. On a LAN the address
    // decides.
    if (address == 0xFFFFFFFFu || !ApplicationIsLan()) {
        for (auto& listed : games_)
            if (strcasecmp(listed->setup->gameName.Text(), name) == 0) {
                game = listed.get();
                break;
            }
    } else if (ListedGame* same = FindByAddress(address)) {
        // A different name or map from the same address means another game there, so the old entry
        // goes and a new one is made instead of keeping its ping and mod state.
        if (strcasecmp(same->setup->gameName.Text(), name) == 0 && std::strcmp(same->setup->mapName.Text(), map) == 0)
            game = same;
        else
            RemoveAt(IndexOf(same));
    }
    const bool added = !game;
    if (added) game = &AddGame();
    GameSetup& setup = *game->setup;
    const bool extended = size > kShortGameInfoSize;
    if (!setup.LoadFromGameInfo(record, size, address, secondAddress, lanFlag, extended)) {
        // A new entry that cannot be read is taken out again; one that was listed before stays.
        if (added) RemoveAt(IndexOf(game));
        return;
    }
    // A LAN advert never carries the mod list: it is asked for until it has all come.
    const int32_t modCount = static_cast<int32_t>(GetU32(record + 214));
    // Read as signed, so a count field of all ones compares equal to -1; no other count leads to a
    // request.
    if (!extended && !setup.modListComplete && modCount == -1) setup.RequestModList();
    setup.host = 0;
    setup.multiplayer = 1;
    // Each accepted advert renews the lifetime, so an entry goes once its host has been silent
    // that long.
    if (entryLifetime_) game->expiry = plat::timeGetTime() + entryLifetime_;
}

void GameListScreen::OnModInfoResponse(const uint8_t* datagram, uint32_t size, uint32_t address) {
    ListedGame* game = FindByAddress(address);
    if (!game) return;
    // Noted before reading, so the line below is printed when the list becomes complete and not
    // for later repeats.
    const bool complete = game->setup->modListComplete != 0;
    game->setup->ReadModList(datagram, size);
    if (!complete && game->setup->modListComplete)
        DebugPrint("Listed game '%.63s'%s", game->setup->gameName.Text(),
                   game->setup->contentMismatch ? " (not matching)" : "");
}

void GameListScreen::OnServerPingResponse(uint32_t stamp, uint32_t address) {
    // Done even if no listed game matches, which closes the matter for a game removed in the
    // meantime.
    DropPendingPings(address);
    for (auto& game : games_)
        if (game->setup->hostAddress == address || game->setup->hostPort == address) {
            // The stamp is the host's echo of ours: one from the future is no round trip.
            const auto ping = static_cast<int32_t>(plat::timeGetTime() - stamp);
            // A negative difference becomes 0, and the top limit keeps late answers from exceeding
            // the unreachable mark.
            game->ping = std::clamp(ping, 0, kPingUnreachable);
            return;
        }
}

void GameListScreen::OnPingResult(int32_t status, int32_t roundTrip, const char* addressText) {
    for (auto& game : games_) {
        const GameSetup& setup = *game->setup;
        // Goes on after a match, so several games on one address all receive the result.
        if (std::strcmp(setup.hostAddressText.Text(), addressText ? addressText : "") != 0) continue;
        // Any status but 0 is a failure and leaves the game unmeasured.
        int32_t ping = status != 0 ? 0 : std::clamp(roundTrip, 0, kPingUnreachable);
        // Running and mismatched games show no ping, in line with PingAll, which skips them.
        // Values above 10 are varied by -10 to +9, so 11 can fall to 1 but not to 0, which would
        // read as unmeasured.
        if (setup.inProgress || setup.contentMismatch)
            ping = 0;
        else if (ping > 10)
            ping += GameRand() % 20 - 10;
        game->ping = ping;
    }
}

void GameListScreen::PingAll() {
    for (size_t i = 0; i < games_.size(); ++i) {
        GameSetup& setup = *games_[i]->setup;
        if (setup.inProgress || setup.contentMismatch) continue;
        // Three routes: an online host is reached by a connection, a LAN host by its setup's own
        // ping, and an online host behind a firewall through the lobby service.
        if (!setup.lan && !HostBehindFirewall(setup)) {
            // Despite its name this field is used as a second address, preferred when set; 0 and
            // all ones mean there is none.
            const uint32_t second = setup.hostPort;
            PingHostByConnection(second != 0xFFFFFFFFu && second != 0 ? second : setup.hostAddress);
        } else if (setup.lan) {
            setup.SendPing();
        } else if (auto* client = dynamic_cast<lobby::LobbyClient*>(TheLobbyClient())) {
            // A host behind a firewall takes no connection: the service pings its address, and the
            // answer comes back through OnPingResult.
            client->PingServerAsync(setup.hostAddressText.Text());
        }
    }
}

void GameListScreen::DropPendingPings(uint32_t address) {
    // Erasing an entry lets go of its link and reader together.
    pendingPings_.erase(std::remove_if(pendingPings_.begin(), pendingPings_.end(),
                                       [address](const PendingPing& ping) { return ping.address == address; }),
                        pendingPings_.end());
}

void GameListScreen::PingHostByConnection(uint32_t address) {
    // At most one ping is pending for an address, so an old unanswered one gives way.
    DropPendingPings(address);
    SessionServices& services = TheSessionServices();
    const uint32_t start = plat::timeGetTime();
    // The connection is opened within this call with a wait of 3 seconds, so a pass over several
    // silent hosts can hold up the caller for that long at each.
    TransportRef<NetTransport> link =
        TransportRef<NetTransport>::Adopt(services.OpenClientLink(address, services.GamePort(), 3));
    if (!link) {
        const int32_t took = static_cast<int32_t>(plat::timeGetTime() - start);
        for (auto& game : games_)
            if (game->setup->hostAddress == address || game->setup->hostPort == address) {
                // The time spent is added to the unreachable mark, so a failed host never ranks
                // below the highest answered ping.
                game->ping = kPingUnreachable + took;
                break;
            }
        return;
    }
    uint8_t stamp[4];
    // Stamped after the link is open, so the time taken to connect is not part of the round trip.
    PutU32(stamp, plat::timeGetTime());
    NetMessage message;
    message.Set(1, kSessionHostId, kSessionNoId, kSessionServerPingRequest, stamp, sizeof stamp);
    link->Send(message, kSendStream);
    TransportRef<NetTransport> reader = TransportRef<NetTransport>::Adopt(services.OpenLinkReader(*link, address));
    // The link is kept beside its reader until the answer comes. The reader may be null; Update
    // then discards the entry.
    pendingPings_.push_back({std::move(link), std::move(reader), address});
}

// The plain list takes nothing from its inbox; the LAN list overrides this for full records.
void GameListScreen::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t, uintptr_t,
                                  uint32_t) {}

void GameListScreen::Update() {
    // Waiting messages are handled first, so a record that has already arrived renews its game
    // before the expiry check.
    inbox_.Dispatch();
    if (auto* client = dynamic_cast<lobby::LobbyClient*>(TheLobbyClient())) {
        // The online client reads the answers; a ping it cannot read, or whose connection failed, is
        // given up. Only the ping answers reach it: the hosts are unauthenticated.
        PingAnswers answers(*client);
        // Separate from the screen's own inbox, so what the ping connections deliver never reaches
        // OnNetMessage here.
        NetInbox inbox(answers);
        pendingPings_.erase(std::remove_if(pendingPings_.begin(), pendingPings_.end(),
                                           [&inbox](const PendingPing& ping) {
                                               return !ping.reader || ping.reader->Poll(inbox) == 0;
                                           }),
                            pendingPings_.end());
        // After the pass: an answer drops its pending ping.
        inbox.Dispatch();
    }
    const uint32_t now = plat::timeGetTime();
    // Runs from the end to the start, since RemoveAt shifts the later games down. An expiry of 0
    // means the entry does not expire.
    if (entryLifetime_)
        for (int32_t i = GameCount(); i-- > 0;) {
            const uint32_t expiry = games_[static_cast<size_t>(i)]->expiry;
            // Signed difference: the clock wraps.
            if (expiry && static_cast<int32_t>(now - expiry) > 0) RemoveAt(i);
        }
    // Unsigned subtraction gives the right interval across a wrap of the clock; an interval of 0
    // turns timed pings off.
    if (pingInterval_ && now - lastPingPass_ > pingInterval_) {
        PingAll();
        // Uses the time from before the pass, so time spent waiting for hosts counts towards the
        // next interval.
        lastPingPass_ = now;
    }
}

// ---- the LAN list ----

LanGameListScreen::LanGameListScreen(const char* definition, const plat::Rect* area)
    : GameListScreen(definition, area) {
    // Set after the base constructor has run, replacing the values the plain list works with.
    entryLifetime_ = kLifetimeMs;
    pingInterval_ = kPingIntervalMs;
    takesKeys_ = false;
}

void LanGameListScreen::OnFullRecord(const uint8_t* record, uint32_t size, uint32_t address) {
    if (!record || size < kFullGameInfoSize) return;
    const int32_t version = GetU16(record);
    if (version != kFullGameInfoVersion) {
        DebugPrint("Ignoring invalid game version: received=%d, expected=%d", version, kFullGameInfoVersion);
        return;
    }
    ListedGame* game = FindByAddress(address);
    // Unlike a short advert, a full record overwrites the entry at its address even if the name or
    // map has changed.
    if (!game) game = &AddGame();
    GameSetup& setup = *game->setup;
    ReadListedFullRecord(setup, record);
    // These follow the read because it resets the setup, which would wipe them.
    setup.hostAddress = address;
    // All ones marks that there is no second address, the value PingAll tests for.
    setup.hostPort = 0xFFFFFFFFu;
    setup.host = 0;
    setup.multiplayer = 1;
    game->expiry = plat::timeGetTime() + kLifetimeMs;
}

void LanGameListScreen::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* payload,
                                     uint32_t payloadLength, uintptr_t connection, uint32_t) {
    // The size must match exactly, and the connection argument is taken as the host's address.
    if (type == 15 && payloadLength == kFullGameInfoSize)
        OnFullRecord(payload, payloadLength, static_cast<uint32_t>(connection));
}

// Ties the two container kinds to their screens. The parameter becomes the definition and the
// container's rectangle the area, so the row count is fixed when the screen is built.
void RegisterGameLists() {
    RegisterContainerType("qengamelist", [](SpriteControl& container, const char* parameter) -> UIElement* {
        return new GameListScreen(parameter, &container.rect);
    });
    RegisterContainerType("langamelist", [](SpriteControl& container, const char* parameter) -> UIElement* {
        return new LanGameListScreen(parameter, &container.rect);
    });
}
