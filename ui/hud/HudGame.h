#pragma once
// What the HUD asks of the running game: the engine it draws with, the scene
// and the client's objects, the console's key bindings and a few application
// settings. The application's answers are the default; tests put in a fake.
#include <cstdint>
#include <string>

#include "engine/GResource.h"
#include "engine/math/GVector.h"
#include "platform/types.h"

class CharItem;
class Font;
class GEngine;
class GameEntity;
class GRenderable;
class GMemStream;
class UIElement;

class HudGame {
public:
    virtual ~HudGame() = default;
    // Null while there is nothing to draw on.
    virtual GEngine* Engine() = 0;
    // The engine whose tables hold the sprites and sounds, also before there is a window; null without one.
    virtual GEngine* Resources();
    virtual ResourceHandle Scene() = 0;
    // The client game's render objects, at most room of them; their number.
    virtual int32_t CollectRenderObjects(GRenderable** out, int32_t room) = 0;
    // The client's cell entity that holds the point, or null.
    virtual GameEntity* FindRoomAt(const GVector& point) = 0;
    // The console's binding of the key, run as a key-down or a key-up.
    virtual void RunBinding(uint32_t key, uint32_t flags, bool down) = 0;
    virtual bool IsHandsUp() = 0;
    // The 3-D view's share of the screen, 10 to 100.
    virtual int32_t ViewPercent() = 0;
    virtual void GrowView() = 0;
    virtual void ShrinkView() = 0;
    virtual bool IsSoftwareRenderer() = 0;
    virtual bool IsDeathmatchGame() = 0;
    virtual float GameTime() = 0;
    // The engine's colour multipliers, by which the renderer scales the world's colours.
    virtual void SetColourScale(float red, float green, float blue) = 0;
    virtual int32_t ScreenWidth() = 0;
    virtual int32_t ScreenHeight() = 0;

    // What the rest of the HUD asks; the defaults are a game with nothing in it.
    // 0 co-op, 1 free-for-all, 2 team deathmatch, 3 last man standing.
    virtual int32_t GameType() { return 0; }
    // A GameServer runs on this machine.
    virtual bool IsHost() { return true; }
    // Players on other machines take part (a LAN or online game), so there is a network to measure.
    virtual bool IsNetworkGame() { return false; }
    // The game setup's stealth flag of side 0 (slots 0-4) or 1 (slots 5-9).
    virtual bool StealthOn(int32_t /*side*/) { return true; }
    virtual bool IsTutorialMsgsOn() { return false; }
    virtual bool IsCheatOn(uint32_t /*mask*/) { return false; }
    virtual bool IsPaintballGame() { return false; }
    // A file through the application's file manager; null when it is missing. The caller deletes it.
    virtual GMemStream* OpenFile(const char* name);
    // Each active mod's "moditems.dat", in mod order, opened for the visitor.
    virtual void ForEachModItemsFile(void (*visit)(GMemStream& stream, void* context), void* context) {
        (void)visit;
        (void)context;
    }
    // A font of the application's cache by name; null when there is none.
    virtual Font* GetFont(const char* /*name*/) { return nullptr; }
    // The string table's text of a key; null when the table lacks it.
    virtual const char* StringText(const char* /*key*/) { return nullptr; }
    // The display name of the key bound to a game button; "" when none.
    virtual const char* KeyLabel(int32_t /*button*/) { return ""; }
    // The mouse sensitivity and the invert-mouse preference.
    virtual float MouseSensitivity() { return 0.005f; }
    virtual bool InvertMouse() { return false; }
    // The cursor's offset from the 3-D viewport's centre, and putting it back there. The offset is
    // 0, 0 while the window has no focus and when the cursor was last centred elsewhere (the window
    // has changed size or lost its focus since): travel the view did not see is not a look.
    virtual plat::Point CursorFromViewportCentre() { return {0, 0}; }
    virtual void CentreCursor() {}
    // Grows when the cursor's travel means nothing (focus lost or won, a window resized).
    virtual uint32_t PointerBreaks() { return 0; }
    // The first entity the segment hits (null for none), with the content mask and trace flags.
    virtual GameEntity* Trace(const GVector& /*start*/, const GVector& /*end*/, uint32_t /*mask*/,
                              uint32_t /*flags*/, GameEntity* /*ignore*/) {
        return nullptr;
    }
    // The client's character in a roster slot, or null.
    virtual GameEntity* FindCharBySlot(int32_t /*slot*/) { return nullptr; }
    // The client's characters of class "VSK" and below, in list order.
    virtual int32_t OfficerCharacters(GameEntity** /*out*/, int32_t /*room*/) { return 0; }
    // Plays a dialog line; its end time on the game clock.
    virtual float PlayDialog(const char* /*speaker*/, const char* /*event*/, const char* /*variant*/,
                             int32_t /*charId*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, bool /*friendly*/) {
        return 0.0f;
    }
    virtual void ShowQuitPrompt() {}
    // The world drawn with no HUD (a hidden HUD on the host in the 3-D display mode).
    virtual bool RendersWhileHidden() { return false; }
    virtual void RenderSceneOnly() {}
    // The current room of the client game.
    virtual void SetCurrentRoom(GameEntity* /*room*/) {}

    // The gun behind an item the HUD shows; an item that is no gun answers as an empty one.
    virtual int32_t GunPrimaryAmmoCount(CharItem& /*gun*/) { return 0; }
    virtual int32_t GunSecondaryAmmoCount(CharItem& /*gun*/) { return 0; }
    // kind 0 primary, 1 secondary: true when the gun takes that load.
    virtual bool GunLoadAmmoKind(CharItem& /*gun*/, int32_t /*kind*/) { return false; }
    // 1 primary, 2 secondary.
    virtual void GunSetReloadAmmoKind(CharItem& /*gun*/, int32_t /*kind*/) {}
    // Set while the gun fires its primary load.
    virtual bool GunUsesPrimary(CharItem& /*gun*/) { return true; }
    // The gun data's ammunition kinds (-1 none) and zoom (1.0 none).
    virtual int32_t GunPrimaryAmmoKind(CharItem& /*gun*/) { return -1; }
    virtual int32_t GunSecondaryAmmoKind(CharItem& /*gun*/) { return -1; }
    virtual float GunZoomFactor(CharItem& /*gun*/) { return 1.0f; }
    virtual float GunShotInterval(CharItem& /*gun*/) { return 0.0f; }
    virtual float GunLastShotTime(CharItem& /*gun*/) { return 0.0f; }
    virtual bool GunEmptyFlag(CharItem& /*gun*/) { return false; }
    virtual void GunSetEmptyFlag(CharItem& /*gun*/, bool /*empty*/) {}
    virtual void GunPlayGunshot(CharItem& /*gun*/, int32_t /*empty*/) {}
    // Char::GetItemAimState: the aim flag, with the use and exit flags.
    virtual int32_t ItemAimState(GameEntity& /*player*/, float /*heading*/, float /*pitch*/, int32_t& use,
                                 int32_t& exit) {
        use = exit = 0;
        return 0;
    }
    // Char::SendClientControl: the actions, heading and pitch to the server.
    virtual void SendActions(GameEntity& /*player*/, uint32_t /*actions*/, float /*heading*/, float /*pitch*/) {}
    // The viewer mask of a character's skins and sprite (Char::SetSkinTint) and the engine's viewer bit.
    virtual void SetSkinTint(GameEntity& /*character*/, uint32_t /*mask*/) {}
    virtual void SetViewerBit(uint32_t /*bit*/) {}
    // The lean and crouch state of the player's view offset, and its prediction on this machine.
    virtual bool IsLeaning(GameEntity& /*player*/) { return false; }
    virtual bool IsLeaningLeft(GameEntity& /*player*/) { return false; }
    virtual bool IsLeaningRight(GameEntity& /*player*/) { return false; }
    virtual void LeanLeft(GameEntity& /*player*/) {}
    virtual void LeanRight(GameEntity& /*player*/) {}
    virtual void StopLeaning(GameEntity& /*player*/) {}
    virtual void ApplyCrouchToView(GameEntity& /*player*/) {}
    virtual void ClearViewHeight(GameEntity& /*player*/) {}
    // The lean angle of the client view offset, the roll of the picture.
    virtual float LeanAngle(GameEntity& /*player*/) { return 0.0f; }
    // The held item's use is running.
    virtual bool IsUsingItem(GameEntity& /*player*/) { return false; }
    // Seconds after a respawn before a deathmatch player may use a weapon.
    virtual float PostRespawnDelay(GameEntity& /*player*/) { return 0.0f; }

    // The mission's course: game events, results, prompts and the application.
    // The next changed entry of the client's game-event list; 0 when there is none.
    virtual uint32_t PollGameEvent() { return 0; }
    virtual bool IsMultiplayer() { return false; }
    virtual bool IsTutorial() { return false; }
    // A career or a custom mission.
    virtual bool IsSinglePlayerMode() { return false; }
    virtual bool IsLifeSupportOn() { return false; }
    // The configuration's values, or the defaults.
    virtual float ConfigFloat(const char* /*key*/, float fallback) { return fallback; }
    virtual int32_t ConfigInt(const char* /*key*/, int32_t fallback) { return fallback; }
    // On the host: the current mission's result, 0 undecided, 1 success, 2 failure.
    virtual int32_t MissionResult() { return 0; }
    // The deathmatch end test (on the host it also sets the match-over byte) and its result.
    virtual bool CheckMatchOver() { return false; }
    virtual bool IsMatchOver() { return false; }
    virtual bool MatchTimeRanOut() { return false; }
    // -1 for unlimited respawns.
    virtual int32_t RespawnLimit() { return -1; }
    // Posts an application event (1 ends the mission).
    virtual void PostAppEvent(uint32_t /*code*/) {}
    // A sound of the engine's, not positioned, played once.
    virtual void PlayNamedSound(const char* /*instance*/, const char* /*data*/) {}
    // On the host: the score table to every client (message 24).
    virtual void BroadcastScores() {}
    // Asks the server for the mission text (message 17).
    virtual void RequestMissionText() {}
    virtual void RunConsoleScript(const char* /*fileName*/) {}
    // The objectives page of the mission text: its summary header and the objectives' summaries.
    virtual std::string MissionText(const uint8_t* /*header*/, const uint8_t* /*summaries*/, uint32_t /*count*/,
                                    bool /*final*/) {
        return {};
    }
    // The briefing prompt's two forms, pushed on the prompt stack.
    virtual void OpenObjectivesPrompt(const char* /*text*/) {}
    virtual void OpenResultPrompt(uint32_t /*result*/, const char* /*text*/, bool /*host*/, bool /*networkGame*/) {}

    // Chat: the typing box as a layer of the application, message 26 and the host's kick.
    virtual void AddLayer(UIElement* /*element*/) {}
    virtual void RemoveLayer(UIElement* /*element*/) {}
    // Message 26 to the server: the 51-byte header, then the text with its NUL.
    virtual void SendChatMessage(const uint8_t* /*header*/, const char* /*text*/) {}
    // Co-op and team deathmatch.
    virtual bool IsTeamGameType() { return true; }
    virtual bool IsShiftDown() { return false; }
    // Kicks the player of that name (case ignored); false when there is none.
    virtual bool KickPlayer(const char* /*name*/) { return false; }
    // Flips the displaydialog preference and saves the preferences.
    virtual void ToggleDisplayDialog() {}

    // Sounds of the meters and cameras by name, not positioned; 0 when none could start.
    virtual uint32_t StartSound(const char* /*name*/, bool /*looped*/, int32_t /*volume*/) { return 0; }
    virtual void StopSound(uint32_t /*sound*/) {}
    virtual void SetSoundVolume(uint32_t /*sound*/, int32_t /*volume*/) {}

    // The death view's camera: traces with their hit, the world's push-out, the body and its attacker.
    // True on a hit, with its point, surface normal and entity (null for the world).
    virtual bool TraceHit(const GVector& /*start*/, const GVector& /*end*/, uint32_t /*mask*/, GameEntity* /*ignore*/,
                          GVector& /*point*/, GVector& /*normal*/, GameEntity*& hit) {
        hit = nullptr;
        return false;
    }
    // True when the segment starts inside the world's solid: a line from there is not clear, whatever
    // the trace says of it.
    virtual bool StartsInSolid(const GVector& /*start*/, const GVector& /*end*/, uint32_t /*mask*/,
                               GameEntity* /*ignore*/) {
        return false;
    }
    // True on contact, with the pushed-out centre.
    virtual bool PushSphereOut(const GVector& /*centre*/, float /*radius*/, GVector& /*out*/) { return false; }
    // The centre of the character's skin bounds.
    virtual GVector BodyCentre(GameEntity& character);
    // The client entity that last hit the player; null for none.
    virtual GameEntity* Attacker(GameEntity& /*player*/) { return nullptr; }
    // A prompt is on the application's stack.
    virtual bool IsPromptOpen() { return false; }

    // The current camera, for marks drawn over the world: a world point in its view space (false
    // before there is a camera) and the projection of view space onto the screen.
    struct ScreenProjection {
        float centreX = 0, centreY = 0, scaleX = 1, scaleY = 1, depthScale = 1, depthOffset = 0;
    };
    virtual bool ToCameraSpace(const GVector& /*world*/, GVector& out) {
        out = {0, 0, 0};
        return false;
    }
    virtual ScreenProjection CameraProjection() { return {}; }
    // Replaces the engine's debug lines: count points of 32 bytes, drawn as separate segments.
    virtual void SetDebugLines(const void* /*points*/, int32_t /*count*/) {}
    // The normalised world direction from the camera through a screen point; false without a camera.
    virtual bool AimRayThrough(float /*x*/, float /*y*/, GVector& direction) {
        direction = {0, 0, 1};
        return false;
    }
    // The application's own 3-D viewport again, after a picture in a smaller one.
    virtual void RestoreViewport() {}

    // Room music: the sound table's entries and the engine's sound instances.
    struct SoundEntry {
        std::string name;
        int32_t volume = 100;
        float fadeIn = -1.0f, fadeOut = -1.0f; // negative: none given
        ResourceHandle data = 0;
    };
    // False for index 0 or an index the table lacks.
    virtual bool FindSoundEntry(int32_t /*index*/, SoundEntry& /*out*/) { return false; }
    // The instance of that name bound to the sound data.
    virtual uint32_t BindSound(ResourceHandle /*data*/, const char* /*name*/) { return 0; }
    virtual bool IsSoundPlaying(uint32_t /*sound*/) { return false; }
    // 0 for a sound that does not play.
    virtual int32_t SoundVolumeIfPlaying(uint32_t /*sound*/) { return 0; }
    // Looped, not positioned, in the volume category (0 effects, 1 music).
    virtual void PlayLooped(uint32_t /*sound*/, int32_t /*category*/, int32_t /*volume*/) {}
    // The music left playing from before the mission (the loading screen's) and its track, handed over once;
    // false when there is none.
    virtual bool TakePendingMusic(uint32_t& /*sound*/, int32_t& /*track*/) { return false; }
    virtual void SetSoundCategory(uint32_t /*sound*/, int32_t /*category*/) {}
};

// A game with nothing in it, on a 640x480 screen: what benchmarks and fuzz
// targets stand on; override only what matters.
class NullHudGame : public HudGame {
public:
    GEngine* Engine() override { return nullptr; }
    ResourceHandle Scene() override { return 0; }
    int32_t CollectRenderObjects(GRenderable**, int32_t) override { return 0; }
    GameEntity* FindRoomAt(const GVector&) override { return nullptr; }
    void RunBinding(uint32_t, uint32_t, bool) override {}
    bool IsHandsUp() override { return false; }
    int32_t ViewPercent() override { return 100; }
    void GrowView() override {}
    void ShrinkView() override {}
    bool IsSoftwareRenderer() override { return false; }
    bool IsDeathmatchGame() override { return false; }
    float GameTime() override { return 1.0f; }
    void SetColourScale(float, float, float) override {}
    int32_t ScreenWidth() override { return 640; }
    int32_t ScreenHeight() override { return 480; }
};

// Null puts the application's answers back.
void SetHudGame(HudGame* game);
// Never null.
HudGame& TheHudGame();
