/*
 * Answers the HUD's questions about the running game and carries out its requests by passing them
 * to the application, engine, client, server or player character. These objects are fetched anew
 * on each call, and where one is missing the usual answer is a neutral one such as zero, null or
 * false. TheHudGame hands out the installed implementation, or the static one defined here when
 * none is set. The state kept between calls belongs to the mouse: CentreCursor records where it
 * put the cursor, and CursorFromViewportCentre measures movement from that spot.
 */
#include "ui/hud/HudGame.h"

#include <cmath>
#include <cstring>


#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GCamera.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/render/GRasterizer.h"
#include "game/app/BriefingPromptMaker.h"
#include "game/app/GameApp.h"
#include "game/app/GameClient.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameServices.h"
#include "game/app/GameSetup.h"
#include "game/app/KeyNameTable.h"
#include "game/app/ModManager.h"
#include "game/app/PromptBase.h"
#include "game/app/PromptStack.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/GunItem.h"
#include "game/data/ConfigLookup.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/GunDataTable.h"
#include "game/data/SoundDataTable.h"
#include "game/data/StringLookup.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/Movement.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetTransport.h"
#include "game/entity/Trace.h"
#include "platform/constants.h"
#include "platform/window.h"

namespace {

// The cast gives null for an item of another class, which the callers turn into their default
// answer.
GunItem* AsGun(CharItem& item) {
    return dynamic_cast<GunItem*>(&item);
}

// Finds the gun's table data by the item's name. Callers check for null, which covers both an item
// that is no gun and a name without data.
const GunData* DataOf(CharItem& item) {
    return AsGun(item) ? GetGunData(item.GetName()) : nullptr;
}

class AppHudGame : public HudGame {
public:
    // The gun items answer for themselves; an item that is no gun keeps the empty answers.
    int32_t GunPrimaryAmmoCount(CharItem& item) override {
        GunItem* gun = AsGun(item);
        return gun ? gun->GetTotalPrimary() : 0;
    }
    int32_t GunSecondaryAmmoCount(CharItem& item) override {
        GunItem* gun = AsGun(item);
        return gun ? gun->GetTotalSecondary() : 0;
    }
    // Tells whether the gun has an ammo kind in a slot: kind 0 asks about the primary, any other
    // value about the secondary, and a negative number in the data counts as none. It changes
    // nothing on the item.
    bool GunLoadAmmoKind(CharItem& item, int32_t kind) override {
        const GunData* data = DataOf(item);
        return data && (kind == 0 ? data->primary.ammo : data->secondary.ammo) >= 0;
    }
    void GunSetReloadAmmoKind(CharItem& item, int32_t kind) override {
        if (GunItem* gun = AsGun(item)) gun->SetReloadAmmoKind(kind);
    }
    // An item that is no gun counts as using its primary, so here the fallback is true.
    bool GunUsesPrimary(CharItem& item) override {
        GunItem* gun = AsGun(item);
        return !gun || gun->mUsingPrimary.value != 0;
    }
    // The -1 for an item without gun data agrees with GunLoadAmmoKind, which takes negative kinds
    // as absent.
    int32_t GunPrimaryAmmoKind(CharItem& item) override {
        const GunData* data = DataOf(item);
        return data ? data->primary.ammo : -1;
    }
    int32_t GunSecondaryAmmoKind(CharItem& item) override {
        const GunData* data = DataOf(item);
        return data ? data->secondary.ammo : -1;
    }
    float GunLastShotTime(CharItem& item) override {
        GunItem* gun = AsGun(item);
        return gun ? gun->GetLastShotTime() : 0.0f;
    }
    float GunShotInterval(CharItem& item) override {
        GunItem* gun = AsGun(item);
        return gun ? gun->GetFireDelay() : 0.0f;
    }
    // The predicted dry click doubles as the empty flag, so an empty gun clicks once.
    bool GunEmptyFlag(CharItem& item) override {
        GunItem* gun = AsGun(item);
        return gun && gun->localDry != 0;
    }
    void GunSetEmptyFlag(CharItem& item, bool empty) override {
        if (GunItem* gun = AsGun(item)) gun->localDry = empty ? 1 : 0;
    }
    // The local player's own shot: the counter path skips his gun, so his input plays it.
    void GunPlayGunshot(CharItem& item, int32_t empty) override {
        if (GunItem* gun = AsGun(item)) gun->PlayGunshot(empty);
    }
    // Gives the application as the engine only when its window is ready and a back buffer exists,
    // so callers that need the camera or debug lines get null before that. Code that needs only
    // sounds or other resources goes through Resources, which accepts less.
    GEngine* Engine() override {
        GameApp* app = TheGameApp();
        return app && app->IsWindowReady() && app->backBuffer ? app : nullptr;
    }
    ResourceHandle Scene() override {
        GameApp* app = TheGameApp();
        return app ? app->sceneHandle : 0;
    }
    // The client game must be a GameClient for this; with another kind, or none, nothing is
    // written to out and the count is 0.
    int32_t CollectRenderObjects(GRenderable** out, int32_t room) override {
        auto* client = dynamic_cast<GameClient*>(TheClientGame());
        return client ? client->CollectRenderObjects(out, room) : 0;
    }
    GameEntity* FindRoomAt(const GVector& point) override {
        return TheClientGame() ? FindClientCellEntityAt(point) : nullptr;
    }
    // Bindings are run by the console's interpreter, so a key press is dropped while there is no
    // console.
    void RunBinding(uint32_t key, uint32_t flags, bool down) override {
        GameApp* app = TheGameApp();
        if (ConsoleWindow* console = app ? app->GetConsole() : nullptr)
            console->Interpreter().OnBoundKey(key, flags, down ? 1 : 0);
    }
    bool IsHandsUp() override {
        GameApp* app = TheGameApp();
        return app && app->handsUp != 0;
    }
    int32_t ViewPercent() override {
        GameApp* app = TheGameApp();
        return app ? app->viewPercent : 100;
    }
    void GrowView() override {
        if (GameApp* app = TheGameApp()) app->GrowView();
    }
    void ShrinkView() override {
        if (GameApp* app = TheGameApp()) app->ShrinkView();
    }
    bool IsSoftwareRenderer() override {
        GameApp* app = TheGameApp();
        return app && app->IsSoftwareRenderer();
    }
    // The leading :: reaches the free function of the same name; without it the method would call
    // itself without end. The other one-line forwards that share a name with their target depend
    // on it too.
    bool IsDeathmatchGame() override { return ::IsDeathmatchGame(); }
    float GameTime() override { return gEngineGlobals ? gEngineGlobals->gameTime : 0.0f; }
    // Writes straight into the engine's array, so the factors last until something writes them
    // again.
    void SetColourScale(float red, float green, float blue) override {
        if (!gEngineGlobals || !gEngineGlobals->game) return;
        float* scale = gEngineGlobals->game->colourScale;
        scale[0] = red;
        scale[1] = green;
        scale[2] = blue;
    }
    // HudElement computes its layout in its constructor, so a size is needed even before the
    // globals exist; 640 by 480 serves until then.
    int32_t ScreenWidth() override { return gEngineGlobals ? gEngineGlobals->gameWidth : 640; }
    int32_t ScreenHeight() override { return gEngineGlobals ? gEngineGlobals->gameHeight : 480; }

    int32_t GameType() override {
        GameApp* app = TheGameApp();
        return app && app->setup ? app->setup->gameType : 0;
    }
    bool IsHost() override { return TheServerGame() != nullptr; }
    bool IsNetworkGame() override { return ::IsMultiplayer(); }
    // Side 1 reads the second entry and any other value the first, so side 255 reads entry 0 and
    // the index stays inside the array. Without an application or setup the answer is true.
    bool StealthOn(int32_t side) override {
        GameApp* app = TheGameApp();
        return !app || !app->setup || app->setup->stealth[side == 1 ? 1 : 0] != 0;
    }
    bool IsTutorialMsgsOn() override { return ::IsTutorialMsgsOn(); }
    bool IsCheatOn(uint32_t mask) override { return ::IsCheatOn(mask); }
    // Walks the active mods by rising index until GetActiveMod gives null, passing over a mod that
    // has no source or no moditems.dat. The context pointer is handed to the visitor untouched.
    void ForEachModItemsFile(void (*visit)(GMemStream&, void*), void* context) override {
        GameApp* app = TheGameApp();
        if (!app || !app->mods) return;
        for (int32_t n = 0; ModRecord* mod = app->mods->GetActiveMod(n); ++n) {
            if (!mod->source) continue;
            // The stream is deleted at the end of each round, so the visitor must not keep a
            // pointer to it.
            std::unique_ptr<GMemStream> stream{mod->source->Open("moditems.dat")};
            if (stream) visit(*stream, context);
        }
    }
    Font* GetFont(const char* name) override {
        GameApp* app = TheGameApp();
        return app ? app->GetFont(name) : nullptr;
    }
    // An index of zero or less counts as a miss and gives null, whatever text the lookup returned,
    // so a caller can tell a missing key from a real string.
    const char* StringText(const char* key) override {
        int32_t index = 0;
        const char* text = LookupString(key, &index);
        return index > 0 ? text : nullptr;
    }
    // Goes in two steps: the preferences turn the button into a key code, and the key name table
    // turns the code into a label. A code of zero or less counts as unbound and skips the table.
    // Failures give an empty string, not null, so the result can be printed as it is.
    const char* KeyLabel(int32_t button) override {
        GameApp* app = TheGameApp();
        if (!app || !app->keyNames) return "";
        const int32_t key = app->prefs.GetIndexedWord(button);
        const KeyNameEntry* entry = key > 0 ? app->keyNames->GetEntry(static_cast<uint32_t>(key)) : nullptr;
        return entry ? entry->text.Text() : "";
    }
    float MouseSensitivity() override {
        GameApp* app = TheGameApp();
        return app ? app->prefs.mouseSensitivity : 0.005f;
    }
    bool InvertMouse() override {
        GameApp* app = TheGameApp();
        return app && app->prefs.invertMouse != 0;
    }
    // Returns how far the mouse has moved since CentreCursor, in pixels. The reading counts only
    // if the window is active now and was at the last call, the cursor has been centred, and the
    // viewport centre is still where it was then. Otherwise the answer is zero and stays so until
    // CentreCursor runs again, which keeps a focus change or a moved window from jerking the view.
    plat::Point CursorFromViewportCentre() override {
        plat::Point cursor{}, centre = ViewportCentre();
        const GEngine* engine = gEngineGlobals->game;
        const bool active = !engine || engine->active;
        const bool fresh = active && wasActive_ && centred_ && centre.x == centredAt_.x && centre.y == centredAt_.y;
        // Must come after fresh is worked out, or the first call after the focus returns would
        // pass for an unbroken one.
        wasActive_ = active;
        if (!fresh) {
            centred_ = false;
            return {0, 0};
        }
        if (!plat::GetCursorPos(&cursor)) return {0, 0};
        // With the centre at (400, 300) and the cursor at (412, 295) this gives (12, -5).
        return {cursor.x - centre.x, cursor.y - centre.y};
    }
    // Call this after each reading of the cursor; otherwise the next reading contains the same
    // movement again. The centre is recorded so that a later reading can notice that the viewport
    // has moved.
    void CentreCursor() override {
        const plat::Point centre = ViewportCentre();
        plat::SetCursorPos(centre.x, centre.y);
        centredAt_ = centre;
        centred_ = true;
    }
    uint32_t PointerBreaks() override { return plat::PointerBreaks(); }
    // Passes on the hit entity alone, so null can mean a miss or a hit on something that is no
    // entity. TraceHit tells the two apart by its return value.
    GameEntity* Trace(const GVector& start, const GVector& end, uint32_t mask, uint32_t flags,
                      GameEntity* ignore) override {
        TraceResult result;
        TraceSurface(result, start, end, ignore, mask, flags);
        return result.hitEntity;
    }
    GameEntity* FindCharBySlot(int32_t slot) override {
        EntityClientGame* client = TheClientGame();
        return client ? client->FindCharBySlot(slot) : nullptr;
    }
    // Collects client entities of class VSK, with room as the capacity of the array. The cursor
    // handle steps to the next match on each call, so the walk ends at the first null or when the
    // array is full, and further matches are left out.
    int32_t OfficerCharacters(GameEntity** out, int32_t room) override {
        EntityHandle cursor;
        int32_t n = 0;
        while (n < room) {
            GameEntity* entity = cursor.NextClientActorOfClass("VSK");
            if (!entity) break;
            out[n++] = entity;
        }
        return n;
    }
    // interrupt and audience are narrowed to one byte, so only 0 to 255 arrive unchanged; 256
    // would arrive as 0.
    float PlayDialog(const char* speaker, const char* event, const char* variant, int32_t charId, int32_t,
                     int32_t interrupt, int32_t audience, bool friendly) override {
        return ::PlayDialog(speaker, event, variant, static_cast<uint32_t>(charId), nullptr,
                            static_cast<uint8_t>(interrupt), static_cast<uint8_t>(audience), friendly ? 1 : 0);
    }
    void ShowQuitPrompt() override {
        if (GameApp* app = TheGameApp()) app->ShowQuitPrompt();
    }
    // The same mask goes to each skin as its part mask and to the sprite as its render flags, so
    // its bits must suit both uses. An entity that is no Char is left alone.
    void SetSkinTint(GameEntity& character, uint32_t mask) override {
        if (Char* c = AsChar(&character)) {
            for (int32_t i = 0; i < c->mSkins.Count(); ++i)
                c->mSkins[i].SetPartMask(mask);
            c->mSprite.SetRenderFlags(mask);
        }
    }
    // Assigns the whole mask instead of adding to it, so a bit set earlier does not remain.
    void SetViewerBit(uint32_t bit) override {
        if (gEngineGlobals && gEngineGlobals->game) gEngineGlobals->game->objectClassMask = bit;
    }
    // One inventory check gives three answers: its return value is the aim state, its generic flag
    // goes to use and its trigger flag to exit. The outputs are zeroed first, so a player that is
    // no Char yields zero for all three.
    int32_t ItemAimState(GameEntity& player, float heading, float pitch, int32_t& use, int32_t& exit) override {
        use = exit = 0;
        Char* c = AsChar(&player);
        int generic = 0, trigger = 0;
        const int aim = c ? c->Inventory().CheckUseTarget(heading, pitch, &generic, &trigger) : 0;
        use = generic;
        exit = trigger;
        return aim;
    }
    bool IsUsingItem(GameEntity& player) override {
        Char* c = AsChar(&player);
        return c && c->Inventory().mState.value == kInvUsing;
    }
    float PostRespawnDelay(GameEntity& player) override {
        Char* c = AsChar(&player);
        return c ? c->invincibleTime : 0.0f;
    }
    // AsChar gives null for an entity that is no character. This method and the leaning and view
    // methods after it then do nothing, or answer false or zero.
    void SendActions(GameEntity& player, uint32_t actions, float heading, float pitch) override {
        if (Char* c = AsChar(&player)) c->SendClientControl(actions, heading, pitch);
    }
    bool IsLeaning(GameEntity& player) override {
        Char* c = AsChar(&player);
        return c && c->IsLeaning();
    }
    bool IsLeaningLeft(GameEntity& player) override {
        Char* c = AsChar(&player);
        return c && c->IsLeaningLeft();
    }
    bool IsLeaningRight(GameEntity& player) override {
        Char* c = AsChar(&player);
        return c && c->IsLeaningRight();
    }
    void LeanLeft(GameEntity& player) override {
        if (Char* c = AsChar(&player)) c->LeanLeft();
    }
    void LeanRight(GameEntity& player) override {
        if (Char* c = AsChar(&player)) c->LeanRight();
    }
    void StopLeaning(GameEntity& player) override {
        if (Char* c = AsChar(&player)) c->StopLeaning();
    }
    void ApplyCrouchToView(GameEntity& player) override {
        if (Char* c = AsChar(&player)) c->ApplyCrouchToView();
    }
    void ClearViewHeight(GameEntity& player) override {
        if (Char* c = AsChar(&player)) c->ClearViewHeight();
    }
    // The lean is read from the z component of the client's view offset.
    float LeanAngle(GameEntity& player) override {
        Char* c = AsChar(&player);
        return c ? c->mClientViewOffset.value.z : 0.0f;
    }

    uint32_t PollGameEvent() override { return ::PollGameEvent(); }
    bool IsMultiplayer() override { return ::IsMultiplayer(); }
    bool IsTutorial() override { return ::IsTutorial(); }
    bool IsSinglePlayerMode() override { return ::IsSinglePlayerMode(); }
    bool IsLifeSupportOn() override { return ::IsLifeSupportOn(); }
    float ConfigFloat(const char* key, float fallback) override { return GetConfigFloat(key, fallback); }
    int32_t ConfigInt(const char* key, int32_t fallback) override { return GetConfigInt(key, fallback); }
    int32_t MissionResult() override { return CurrentMissionResult(); }
    bool CheckMatchOver() override {
        GameApp* app = TheGameApp();
        return app && app->setup && app->setup->CheckMatchOver() != 0;
    }
    // GetMatchResult insists on three flags to fill; they are dropped here, since any non-zero
    // result means that the match is over.
    bool IsMatchOver() override {
        bool kills = false, time = false, one = false;
        GameApp* app = TheGameApp();
        return app && app->setup && app->setup->GetMatchResult(kills, time, one) != 0;
    }
    // Here the return value is ignored and the time flag is the answer. It starts as false, which
    // is also the answer when there is no setup to ask.
    bool MatchTimeRanOut() override {
        bool kills = false, time = false, one = false;
        GameApp* app = TheGameApp();
        if (app && app->setup) app->setup->GetMatchResult(kills, time, one);
        return time;
    }
    int32_t RespawnLimit() override {
        GameApp* app = TheGameApp();
        return app && app->setup ? app->setup->respawnLimit : -1;
    }
    void PostAppEvent(uint32_t code) override {
        if (GameApp* app = TheGameApp()) app->PostAppEvent(code);
    }
    // The inner call finds or makes the sound resource from data, and the outer one makes the
    // named instance that plays it. A zero handle means there is nothing to play.
    void PlayNamedSound(const char* instance, const char* data) override {
        GEngine* engine = Resources();
        if (!engine) return;
        const ResourceHandle sound = engine->FindOrCreateSound(engine->FindOrCreateSoundRes(data, true), instance);
        if (sound) engine->PlaySound(sound, 0, nullptr);
    }
    // Acts only where this process runs a GameServer; on a pure client TheServerGame gives null
    // and the call does nothing.
    void BroadcastScores() override {
        if (auto* server = dynamic_cast<GameServer*>(TheServerGame())) server->BroadcastScores();
    }
    void RequestMissionText() override {
        if (auto* client = dynamic_cast<GameClient*>(TheClientGame())) client->RequestStats();
    }
    void RunConsoleScript(const char* fileName) override {
        GameApp* app = TheGameApp();
        if (ConsoleWindow* console = app ? app->GetConsole() : nullptr) console->Interpreter().RunConsoleScript(fileName);
    }
    // The text is copied into a string that the caller owns, so it does not depend on how long the
    // builder's result lives.
    std::string MissionText(const uint8_t* header, const uint8_t* summaries, uint32_t count, bool final) override {
        return BuildMissionPageText(header, summaries, count, final).Text();
    }
    void OpenObjectivesPrompt(const char* text) override { Push(MakeObjectivesPrompt(text)); }
    void OpenResultPrompt(uint32_t result, const char* text, bool host, bool networkGame) override {
        Push(MakeResultPrompt(result, text, host, networkGame));
    }

    void AddLayer(UIElement* element) override {
        if (GameApp* app = TheGameApp()) app->AddLayer(element);
    }
    void RemoveLayer(UIElement* element) override {
        if (GameApp* app = TheGameApp()) app->RemoveLayer(element);
    }
    // The length includes the closing zero, so the text hi goes out as three bytes. No size comes
    // with the header, which must therefore hold at least kChatHeaderSize bytes. A null text sends
    // nothing.
    void SendChatMessage(const uint8_t* header, const char* text) override {
        auto* client = dynamic_cast<GameClient*>(TheClientGame());
        if (client && text)
            client->SendMessage(kMsgChat, header, kChatHeaderSize, text, static_cast<uint32_t>(std::strlen(text) + 1),
                                kSendStream);
    }
    bool IsTeamGameType() override { return ::IsTeamGameType(); }
    // The high bit says that the key is down; the low bit holds the toggle state and is masked
    // off.
    bool IsShiftDown() override { return (plat::GetKeyState(plat::VK_SHIFT) & 0x8000) != 0; }
    // A null or empty name counts as no player. True means that the kick was handed to the server,
    // false that this process is no host or that nobody has that name.
    bool KickPlayer(const char* name) override {
        GameApp* app = TheGameApp();
        auto* server = dynamic_cast<GameServer*>(TheServerGame());
        PlayerInfo* player = app && app->setup && name && name[0] ? app->setup->FindPlayerByName(name) : nullptr;
        if (!server || !player) return false;
        server->KickClient(*player);
        return true;
    }
    // Any non-zero setting becomes 0 and zero becomes 1. Saving at once keeps the choice even if
    // the game ends without another save.
    void ToggleDisplayDialog() override {
        GameApp* app = TheGameApp();
        if (!app) return;
        app->prefs.displayDialog = app->prefs.displayDialog ? 0 : 1;
        app->prefs.Save();
    }

    // One name serves both to find the resource and to name the playing sound. The result is the
    // handle that StopSound and SetSoundVolume take, or 0 when there is no engine or resource.
    uint32_t StartSound(const char* name, bool looped, int32_t volume) override {
        GEngine* engine = Resources();
        const ResourceHandle data = engine ? engine->FindOrCreateSoundRes(name, true) : 0;
        return data ? PlaySoundAt(name, data, nullptr, 0.0f, 0.0f, looped ? 1 : 0, volume, true) : 0;
    }
    void StopSound(uint32_t sound) override { ::StopSound(sound); }
    void SetSoundVolume(uint32_t sound, int32_t volume) override { ::SetSoundVolume(sound, volume); }

    // The outputs are written on a miss as well, so check the return value before using them. A
    // true result with a null hit means that the trace struck something that is no entity.
    bool TraceHit(const GVector& start, const GVector& end, uint32_t mask, GameEntity* ignore, GVector& point,
                  GVector& normal, GameEntity*& hit) override {
        TraceResult result;
        TraceSurface(result, start, end, ignore, mask, 0);
        hit = result.hitEntity;
        point = result.point;
        normal = result.normal;
        return result.IsHit();
    }
    // Needs a hit without an entity and with surface0 set, so touching a character or another
    // entity does not count.
    bool StartsInSolid(const GVector& start, const GVector& end, uint32_t mask, GameEntity* ignore) override {
        TraceResult result;
        TraceSurface(result, start, end, ignore, mask, 0);
        return result.IsHit() && !result.hitEntity && result.surface0 != 0;
    }
    // Hands over a pending sound once: the values are copied out and then cleared, so the next
    // call returns false until a new sound is set. On false the outputs keep their old values.
    bool TakePendingMusic(uint32_t& sound, int32_t& track) override {
        GameApp* app = TheGameApp();
        if (!app || !app->GetSetup().pendingMissionSound) return false;
        GameSetup& setup = app->GetSetup();
        sound = setup.pendingMissionSound;
        track = setup.pendingMissionSoundParam;
        setup.pendingMissionSound = 0;
        setup.pendingMissionSoundParam = 0;
        return true;
    }
    void SetSoundCategory(uint32_t sound, int32_t category) override {
        if (GEngine* engine = Resources()) engine->SetSoundCategory(sound, category);
    }
    bool PushSphereOut(const GVector& centre, float radius, GVector& out) override {
        return ::PushSphereOutOfWorld(centre, radius, out) != 0;
    }
    // Takes the middle of the character's bounds: a min.z of 0 and a max.z of 72 give z 36. Empty
    // bounds have no middle, so they fall back to the base version, which returns the entity's
    // position, as does an entity that is no Char.
    GVector BodyCentre(GameEntity& character) override {
        if (Char* c = AsChar(&character)) {
            const GBounds b = c->GetBounds();
            if (!b.IsEmpty()) return {(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
        }
        return HudGame::BodyCentre(character);
    }
    GameEntity* Attacker(GameEntity& player) override {
        Char* c = AsChar(&player);
        return c ? c->mAttacker.GetClientEntity() : nullptr;
    }
    bool IsPromptOpen() override {
        GameApp* app = TheGameApp();
        return app && app->GetPromptStack() && app->GetPromptStack()->Top();
    }
    // Needs a camera whose view matrix has been set. Otherwise out is zeroed and the result is
    // false, so a caller must not take that zero for a real point.
    bool ToCameraSpace(const GVector& world, GVector& out) override {
        GEngine* engine = Engine();
        if (!engine || !engine->camera || engine->camera->view.IsUnset()) {
            out = {0, 0, 0};
            return false;
        }
        engine->camera->view.TransformPoint(out, world);
        return true;
    }
    ScreenProjection CameraProjection() override {
        ScreenProjection p;
        // The values fill the structure by position, so their order must follow its fields.
        // Without a rasterizer p keeps its initial values.
        if (const GRasterizer* r = CurrentRasterizer())
            p = {r->centreX, r->centreY, r->halfWidthF, r->halfHeightF, r->zScale, r->zOffset};
        return p;
    }
    void SetDebugLines(const void* points, int32_t count) override {
        if (GEngine* engine = Engine()) engine->SetDebugLines(points, count, 0);
    }
    // Runs the projection backwards: the screen point becomes a point at depth 1 before the
    // camera, the inverse view carries it into the world, and the line from the eye to it, scaled
    // to length 1, is the direction. The half sizes are divisors, so zero is refused.
    bool AimRayThrough(float x, float y, GVector& direction) override {
        GEngine* engine = Engine();
        const GRasterizer* r = CurrentRasterizer();
        if (!engine || !engine->camera || engine->camera->inverseView.IsUnset() || !r || r->halfWidthF == 0.0f ||
            r->halfHeightF == 0.0f)
            return false;
        // The sign of y is turned because screen rows grow downwards. With centre (320, 240),
        // halfWidthF 320 and halfHeightF 240, the pixel (480, 120) becomes (0.5, 0.5, 1).
        const GVector view{(x - r->centreX) / r->halfWidthF, -(y - r->centreY) / r->halfHeightF, 1.0f};
        GVector world;
        engine->camera->inverseView.TransformPoint(world, view);
        const GVector& eye = engine->camera->eye;
        GVector d{world.x - eye.x, world.y - eye.y, world.z - eye.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A zero length cannot be scaled to 1; direction keeps its old value, as in the earlier
        // failure.
        if (length <= 0.0f) return false;
        direction = {d.x / length, d.y / length, d.z / length};
        return true;
    }
    void RestoreViewport() override {
        if (GameApp* app = TheGameApp()) app->UpdateViewport();
    }

    // Indices of zero or less mean no sound and leave out untouched.
    bool FindSoundEntry(int32_t index, SoundEntry& out) override {
        const SoundData* entry = index > 0 ? GetSoundDataByIndex(index) : nullptr;
        if (!entry) return false;
        GEngine* engine = Resources();
        out.name = entry->name.Text();
        out.volume = entry->volume;
        out.fadeIn = entry->value7;
        out.fadeOut = entry->value8;
        // A handle already held by the entry is used first; only without one is the resource
        // looked up by name. With no engine either, data is 0 although the result is still true,
        // and BindSound then answers 0 for it.
        out.data = entry->handle ? entry->handle
                                 : (engine ? engine->FindOrCreateSoundRes(entry->resource.Text(), true) : 0);
        return true;
    }
    uint32_t BindSound(ResourceHandle data, const char* name) override {
        GEngine* engine = Resources();
        return engine && data ? engine->FindOrCreateSound(data, name) : 0;
    }
    bool IsSoundPlaying(uint32_t sound) override { return ::IsSoundPlaying(sound); }
    int32_t SoundVolumeIfPlaying(uint32_t sound) override { return GetSoundVolumeIfPlaying(sound); }
    // The category is set first, so the sound is already in it when it starts.
    void PlayLooped(uint32_t sound, int32_t category, int32_t volume) override {
        if (GEngine* engine = Resources()) engine->SetSoundCategory(sound, category);
        PlaySoundInstance(sound, nullptr, 0.0f, 0.0f, 1, static_cast<float>(volume), true);
    }

private:
    // Takes ownership of the prompt: it goes to the application or, when there is none, is deleted
    // here so that it does not leak. Deleting null does nothing, so a maker may return null.
    static void Push(PromptBase* prompt) {
        GameApp* app = TheGameApp();
        if (app && prompt)
            app->PushPrompt(prompt);
        else
            delete prompt;
    }
    // ClientToScreen turns the window's own coordinates into those of the whole screen, which
    // GetCursorPos and SetCursorPos work in. A centre of (320, 240) in a client area that starts
    // at (100, 50) becomes (420, 290).
    static plat::Point ViewportCentre() {
        GameApp* app = TheGameApp();
        GamePoint centre{};
        if (app) app->GetViewportCenter(centre);
        plat::Point p{centre.x, centre.y};
        if (app && app->window) plat::ClientToScreen(app->window, &p);
        return p;
    }

    // Where the cursor was last put, and whether the window had the focus on the last look.
    plat::Point centredAt_{0, 0};
    // False at the start, so no movement is reported before the first CentreCursor.
    bool centred_ = false;
    bool wasActive_ = true;
};

AppHudGame sAppGame;
HudGame* sGame = nullptr;

} // namespace

// The pointer is stored without taking ownership, so the object must live until it is replaced.
// Null brings the application's version back.
void SetHudGame(HudGame* game) {
    sGame = game;
}

// Ask again at each use; a kept reference would still name the old object after SetHudGame.
HudGame& TheHudGame() {
    return sGame ? *sGame : sAppGame;
}

// Null can mean that there is no file manager yet, as well as that the file did not open.
GMemStream* HudGame::OpenFile(const char* name) {
    return gEngineGlobals && gEngineGlobals->fileManager ? gEngineGlobals->fileManager->Open(name) : nullptr;
}

// Engine is virtual, so an installed implementation is asked first. The global engine pointer is
// the second choice, which lets sounds be prepared while the window is not ready for drawing.
GEngine* HudGame::Resources() {
    if (GEngine* engine = Engine()) return engine;
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}

GVector HudGame::BodyCentre(GameEntity& character) {
    return character.GetPos();
}
