#pragma once
// The questions every subsystem asks of the running game (network game? host?
// game type? cheats? detail?), answered from the application's setup record
// and preferences so that callers never hold those objects; beside them the
// few helpers that reach into the engine for the current scene and textures.
// Game thread only. Without an installed source the answers are those of a
// freshly built setup record and default preferences.
#include <cstdint>

#include "engine/ResourceTable.h"
#include "engine/math/GVector.h"
#include "platform/types.h"

class Font;
class GameSetup;
class Preferences;
class ScenarioList;

// The parts of the application object that the queries read.
class GameStateSource {
public:
    virtual ~GameStateSource() = default;
    virtual const GameSetup& GetQuerySetup() const = 0;
    virtual const Preferences& GetQueryPrefs() const = 0;
    virtual int32_t GetDisplayDevice() const = 0; // 1 secondary, 2 primary, 3 software
    virtual bool IsChangeTrackingOn() const = 0;
    virtual bool IsCustomCampaignPlaying() const = 0;
    // The scene of the current map; 0 while none is loaded.
    virtual ResourceHandle GetQuerySceneHandle() const { return 0; }
    // The custom scenarios and the current one; null for none.
    virtual const ScenarioList* GetQueryScenarios() const { return nullptr; }
    // The application's font cache; null when the font cannot be had.
    virtual Font* GetQueryFont(const char* /*name*/) const { return nullptr; }
};

// Null: the answers of a default setup and preferences.
void SetGameStateSource(const GameStateSource* source);
const GameStateSource* GetGameStateSource();

// Game setup.
// The record the queries answer from.
const GameSetup& CurrentGameSetup();
bool IsMultiplayer();
bool IsLanGame();
bool IsHost();
bool IsSinglePlayerMode();
bool IsDeathmatchGame();     // types 1, 2, 3
bool IsCoopGameType();       // type 0, also every single-player mission
bool IsTeamGameType();       // types 0 and 2: players form sides
bool IsTeamDeathmatchGame(); // type 2
bool IsLastManStandingGame();
bool IsPaintballGame();
bool IsLifeSupportOn(); // only when the option is exactly 1
// Never null: the empty text before a map is chosen.
const char* GetMapName();
int32_t GetGameSeed(); // -1 for none
bool IsTutorial();
bool IsTutorialMsgsOn();
bool IsTutorialZappersOn(); // needs the tutorial bit as well
bool TutorialAllowsAI();    // always outside the tutorial
bool IsCustomCareer();

// Preferences and application.
int32_t GetDifficulty();
int32_t GetDetailLevel();
bool IsHighDetail();
int32_t GetBloodSetting();
bool ShowBloodEffects(); // never in the tutorial
int32_t GetShootGoodGuysSetting();
int32_t GetDisplayDialogSetting();
bool IsHardwareRendering();
bool IsChangeTrackingOn();
// Whether any bit of the mask is among the enabled cheats.
bool IsCheatOn(uint32_t mask);

// The current scene and textures. Without a scene the world tests answer 0
// and the cell bounds are left untouched.
int32_t WorldSphereTest(const GVector& centre, float radius, float& outDistanceSquared, GVector& outPoint);
int32_t WorldBoxTest(const GVector& centre, float halfWidth, float above, float below, float& outDistanceSquared,
                     GVector& outPoint);
// Cells by number from 1.
void GetCellBounds(uint32_t cell, GVector& outLower, GVector& outUpper);
// The footstep surface names 0-11; "Default" outside that range.
const char* GetSurfaceName(int32_t surface);
// A name with a "." is looked up as it is; otherwise with ".bmp", then ".tga".
bool TextureFileExists(const char* name);
// The texture of the name (created, not loaded); outExists, when given, gets
// whether its file exists as TextureFileExists decides.
ResourceHandle GetTextureFileExists(const char* name, bool* outExists = nullptr);
// With load set the source is loaded first and its colour key switched on.
int32_t CopyTexture(ResourceHandle destination, ResourceHandle source, int32_t x, int32_t y, bool load);
// Loads the texture when needed; 0 by 0 for no texture.
void GetTextureSize(ResourceHandle texture, int32_t* outWidth, int32_t* outHeight);
// The source rectangle onto the destination rectangle (stretched when their
// sizes differ), with the source's colour key when asked; both already clipped.
void CopyTextureRect(ResourceHandle destination, ResourceHandle source, const plat::Rect& to, const plat::Rect& from,
                     bool colourKey);
// A new texture "(CreateTexture%d)" of the same size holding a copy; 0 for no texture.
ResourceHandle DuplicateTexture(ResourceHandle texture);
// The text centred in a box covering the whole texture, in the named font.
void DrawTextOnTexture(ResourceHandle texture, const char* fontName, const char* text, uint32_t colour);
