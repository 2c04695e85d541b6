#pragma once
// Base class of the one game application object: the window, the engine's
// owned state and the reporting services (fatal errors, warnings, pauses
// around message boxes). The game derives from it and fills the pure slots.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/PtrArray.h"
#include "engine/RegisteredObject.h"
#include "engine/ResourceTable.h"
#include "platform/surface.h"
#include "platform/types.h"

class GMemStream;
class GMultitextureShader;
class GRenderContext;
class GSkeleton;
class GSkelAnim;
class GSkin;
class GSkinGrip;
class GSkinRes;
class GCamera;
class GCell;
class GDecal;
class GLight;
class GRenderable;
class GScene;
class GSolid;
class GWSolid;
struct DecalRecord;
class GSprite;
class GMovie;
class GTexture;
class GameMessage;
class GSound;
class GSoundRes;
class GSoundManager;
class DeltaLevelTable;
struct GVector;
struct SoundEnvironment;
namespace plat {
class DirectDraw;
class DirectSound;
class DSBuffer;
class DDSurface;
class DDClipper;
class Direct3D;
class Direct3DDevice;
class Direct3DViewport;
struct Guid;
} // namespace plat

// A position in game coordinates.
using GamePoint = plat::Point;
struct GameSize {
    int32_t width = 0;
    int32_t height = 0;
};

#define VESK_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

class GEngine : public RegisteredObject {
public:
    // Bytes of one debug line point (position and colour, laid out by the rasteriser).
    static constexpr size_t kDebugLinePointSize = 32;
    // Longest formatted report, terminator included; longer texts are cut.
    static constexpr size_t kReportBufferSize = 6000;

    GEngine();
    ~GEngine() override;

    // The virtual slots, in the engine's order; HandleMessage comes from the base.
    virtual uint32_t GetTime();
    virtual bool IsChecksummedFile(const char* fileName) = 0;
    // Shows the text once, deletes the object and ends the process with exit code 1.
    // A report raised while one is shown (or during destruction) only reaches Print.
    virtual void ReportFatalError(const char* text);
    // The debug print (engine/DebugPrint.h): nowhere unless VESK_DEBUG_LOG names a file.
    virtual void Print(const char* format, ...) VESK_PRINTF_LIKE(2, 3);
    virtual int OnInit() = 0;
    virtual void OnChar(uint32_t character, intptr_t keyData) = 0;
    virtual void OnKeyDown(uint32_t key, intptr_t keyData) = 0;
    virtual void OnKeyUp(uint32_t key, intptr_t keyData) = 0;
    virtual int OnSysChar(uint32_t character, intptr_t keyData) = 0;
    virtual int OnSysKeyDown(uint32_t key, intptr_t keyData) = 0;
    virtual int OnSysKeyUp(uint32_t key, intptr_t keyData) = 0;
    virtual void OnLButtonDown(const GamePoint& point) = 0;
    virtual void OnLButtonUp(const GamePoint& point) = 0;
    virtual void OnMButtonDown(const GamePoint& point) = 0;
    virtual void OnMButtonUp(const GamePoint& point) = 0;
    virtual void OnXButton2Down(const GamePoint& point) = 0;
    virtual void OnXButton2Up(const GamePoint& point) = 0;
    virtual void OnXButtonFlagsDown(const GamePoint& point) = 0;
    virtual void OnXButtonFlagsUp(const GamePoint& point) = 0;
    // Modal OK box owned by the window, the game paused around it; returns the box's answer.
    virtual int MessageBox(const char* text);
    virtual void OnMouseMove(const GamePoint& point) = 0;
    virtual void OnWheelUp(const GamePoint& point) = 0;
    virtual void OnWheelDown(const GamePoint& point) = 0;
    virtual void OutOfMemory();
    virtual void OnRButtonDown(const GamePoint& point) = 0;
    virtual void OnRButtonUp(const GamePoint& point) = 0;
    virtual void Update(uint32_t timeMs) = 0;
    // 1 when the message is consumed before the window procedure looks at it.
    virtual int MessageFilter(uint32_t message, uintptr_t wParam, intptr_t lParam);
    virtual void OnPause() = 0;
    virtual void OnResume() = 0;
    virtual void ShowProgress(int done, int total);
    virtual int SetWindowSize(int width, int height, int threeD, int force);
    // pairs: the entity's key/value list, valid only during the call.
    virtual void SpawnSceneEntity(uint32_t sceneHandle, PtrArray* pairs, int tagPlusOne, int lightPlusOne,
                                  int serverFlag);
    // Makes the back buffer visible (engine/display).
    virtual void PresentFrame();

    // Ends every level of the current rasteriser's open frame; the fatal path calls it before
    // its box. Set by the render layer, which the engine cannot include.
    static inline void (*closeOpenFrame)(GEngine& engine) = nullptr;

    // Fatal: formats (cut at kReportBufferSize) and hands the text to ReportFatalError.
    // Does nothing without a game object; engine null means the game object.
    static void Error(GEngine* engine, const char* format, ...) VESK_PRINTF_LIKE(2, 3);
    // Formats and shows the text in MessageBox; returns its answer (0 without a game object).
    static int Warning(GEngine* engine, const char* format, ...) VESK_PRINTF_LIKE(2, 3);
    // "Error opening %s" with the name as given; returns 0 when the error returns.
    static int ErrorOpening(GEngine* engine, const char* fileName);
    // "Error reading %s"; returns 0 when the error returns.
    static int ErrorReading(GEngine* engine, const char* fileName);

    // Finds the adapters and their modes, starts sound, then runs the game's OnInit,
    // whose result it returns (engine/display).
    int Init(plat::HWND window, uintptr_t instance);
    // The display objects and the window exist: messages reach the game's slots.
    bool IsWindowReady() const { return directDraw != nullptr && window != nullptr; }
    // Raises the pause count; the first pause stops sounds and movies and shows the cursor.
    void Pause();
    // WM_MOVING: keeps the window where it is (full-screen) or shifts the rectangle onto the screen.
    void KeepWindowOnScreen(uintptr_t edge, plat::Rect* rect);
    // WM_MOVE: windowed, the client origin and the screen rectangle follow the client area.
    void UpdateClientOrigin();
    // Sets the resource missing flag and notes "%s '%s' not found.".
    void ReportNotFound(const char* typeName, const char* name);
    // The program's string id into the buffer; absent: empty and 0.
    int LoadResString(int id, char* buffer, int size);
    // Keeps an owned copy of count points (each kDebugLinePointSize bytes).
    void SetDebugLines(const void* points, int count, int connected);
    // The frame around the current rasteriser (engine/render); frames nest.
    void BeginFrame();
    void EndFrame();
    // The debug line list through the context's line drawing.
    void DrawDebugLines(GRenderContext* context);
    // A changed value asks for lit surfaces to be rebuilt; 100 means flat lighting.
    void SetBrightness(int percent);
    // 2 plain, 3 flat, 4 lightmapped.
    void SetLightingMode(int mode) { lightingMode = mode; }
    // Keeps the name (cut to kErrorFileNameLength characters) for the game's reports; null clears it.
    void SetErrorFileName(const char* name);
    const char* ErrorFileName() const { return errorFileName; }
    // The statistics overlay (engine/render/GEngineStats.cpp): counts the frame; every
    // refresh (more than 2000 ms after the last) redraws the "__stats__" sprite with the
    // frame rate, the rasteriser's counters and the extra line (null: none). Each call
    // copies the rows drawn so far onto the screen sprite.
    void DrawStats(const char* extra);

    // The view. A rectangle outside the screen rectangle is a fatal error; the
    // camera (made by the first call) takes near, far and the field of view.
    void SetViewport(const plat::Rect& rect, float nearPlane, float farPlane, float fieldOfView);
    void GetViewportCenter(GamePoint& out) const;
    // (left, top, left + width, top + height) and the camera's projection; any out pointer may be null.
    void GetViewport(plat::Rect* outRect, float* outNear, float* outFar, float* outFieldOfView) const;
    // The viewport rectangle through the Direct3D viewport: the colour (ARGB) part and/or depth 1.0.
    void ClearViewport(uint32_t colour, int clearColour, int clearDepth);
    // Camera forwarding (GEngineCamera.cpp); nothing happens before the first viewport made the camera.
    void SetCameraYaw(float angle, bool rebuild);
    void SetCameraPitch(float angle, bool rebuild);
    void SetCameraRoll(float angle, bool rebuild);
    void SetCameraTarget(const GVector& point, bool rebuild);
    void SetCameraEye(const GVector& point);
    void SetCameraZoom(float zoom);
    // Null before the camera exists.
    const GVector* GetCameraEye() const;
    const GVector* GetCameraTarget() const;

    // Display and device set-up and presentation (engine/display). Renderer
    // kinds: 0 automatic, 1 secondary 3-D adapter, 2 primary 3-D adapter, 3 software.
    int SelectRenderer(int kind);
    // Kind 3 is looked up as 2; with threeD set the mode must work in 3-D too.
    bool HasDisplayMode(int width, int height, int threeD, int kind) const;
    // Appends a mode record (the game restores its saved list so before Init); its index.
    int AddDisplayMode(int width, int height, int kind, int threeD);
    void SetPrimary3DName(const char* text);
    void SetSecondary3DName(const char* text);
    void InitSound();
    // Colour 0x00BBGGRR; null rectangles fill the whole back buffer.
    void FillScreenRects(uint32_t colour, const plat::Rect* rects, int count);
    // Whether a lost surface was restored.
    bool RestoreLostSurfaces();
    void GetScreenRect(plat::Rect* out) const;
    void GetScreenSize(GameSize* out) const;
    // The steps of Init and SetWindowSize.
    void ProbeDisplayModes(int kind, const plat::Guid* driver, bool test);
    void ReleaseSurfaces();
    void SetViewSize(int width, int height);
    int SetDisplayMode();
    int CreateSurfaces();
    void CreateScreenSprites();
    // The 3-D device on the back buffer, and its release (Direct3D device set-up).
    int Create3DDevice();
    int CreateZBuffer();
    void SetUpTextureStages();
    void Release3DDevice();
    void EvictManagedTextures();
    // The destructor's display steps: the desktop's mode back, the DirectX objects released.
    void ReleaseDisplayObjects();

    // The resource family every type shares (GEngineResources.cpp). A type adds
    // its FindOrCreateX and GetX over these with the constructor of its class.
    using ResourceMaker = std::function<GResource*(const char* name)>;
    // Texture option bit that lets a missing resource file fall back to "default<extension>".
    static constexpr uint32_t kDefaultFileFallback = 8;

    // The named resource of the table, or a new one from make (which gets the
    // name) entered into its lowest free slot; loaded when load is set. A full
    // table is a fatal error; 0 should that return.
    ResourceHandle FindOrCreateResource(ResourceTable& table, const char* name, bool load, const ResourceMaker& make);
    // Enters the resource without looking its name up and locks it once; the table takes it.
    ResourceHandle CreateResource(ResourceTable& table, GResource* resource);
    // Null for a handle of no resource of the table (noted on the debug output).
    GResource* GetResource(const ResourceTable& table, ResourceHandle h);
    // The new lock count; 0 for a bad handle.
    int32_t LockResource(ResourceTable& table, ResourceHandle h);
    int32_t UnlockResource(ResourceTable& table, ResourceHandle h);
    // A locked resource is skipped silently.
    void UnloadResource(ResourceTable& table, ResourceHandle h);
    // Locked resources stay loaded and are logged. With emptyTable every
    // resource is deleted afterwards, locked ones too, and the type's handles die.
    void UnloadAllResources(ResourceTable& table, bool emptyTable = false);
    // Unloads the least recently used resources, unlocked and unused for more
    // than 100 frames, until the table's bytes are within the limit or none is left.
    void TrimResourceTable(ResourceTable& table, uint64_t byteLimit);
    // A resource file through the file manager list; a missing one goes to OpenDefaultFile.
    std::unique_ptr<GMemStream> OpenResourceFile(const char* typeName, const char* fileName, const char* extension);
    // After a loader found none of its names (lastTried the last): reports it
    // not found and opens "default<extension>" when the fallback bit is set;
    // otherwise, or when that is missing too, "Error opening %s" with the last
    // name tried, and null should that return.
    std::unique_ptr<GMemStream> OpenDefaultFile(const char* typeName, const char* lastTried, const char* extension);

    // The members of the family by type.
    int32_t LockSprite(ResourceHandle h) { return LockResource(sprites, h); }
    int32_t UnlockSprite(ResourceHandle h) { return UnlockResource(sprites, h); }
    void UnloadSprite(ResourceHandle h) { UnloadResource(sprites, h); }
    void UnloadAllSprites() { UnloadAllResources(sprites); }
    int32_t LockTexture(ResourceHandle h) { return LockResource(textures, h); }
    int32_t UnlockTexture(ResourceHandle h) { return UnlockResource(textures, h); }
    void UnloadAllTextures() { UnloadAllResources(textures); }
    int32_t LockSound(ResourceHandle h) { return LockResource(sounds, h); }
    int32_t UnlockSound(ResourceHandle h) { return UnlockResource(sounds, h); }
    void UnloadAllSounds() { UnloadAllResources(sounds); }
    int32_t UnlockSoundRes(ResourceHandle h) { return UnlockResource(soundData, h); }
    void UnloadAllSoundRes() { UnloadAllResources(soundData); }
    int32_t LockScene(ResourceHandle h) { return LockResource(scenes, h); }
    int32_t UnlockScene(ResourceHandle h) { return UnlockResource(scenes, h); }
    void UnloadScene(ResourceHandle h) { UnloadResource(scenes, h); }
    void UnloadAllScenes() { UnloadAllResources(scenes); }
    void UnloadMovie(ResourceHandle h) { UnloadResource(movies, h); }
    int32_t LockSkinRes(ResourceHandle h) { return LockResource(skinData, h); }
    int32_t UnlockSkinRes(ResourceHandle h) { return UnlockResource(skinData, h); }
    void UnloadAllSkinRes() { UnloadAllResources(skinData); }
    int32_t LockSkin(ResourceHandle h) { return LockResource(skins, h); }
    int32_t UnlockSkin(ResourceHandle h) { return UnlockResource(skins, h); }
    void UnloadAllSkins(bool emptyTable) { UnloadAllResources(skins, emptyTable); }
    int32_t LockSkeleton(ResourceHandle h) { return LockResource(skeletons, h); }
    int32_t UnlockSkeleton(ResourceHandle h) { return UnlockResource(skeletons, h); }
    void UnloadAllSkeletons(bool emptyTable) { UnloadAllResources(skeletons, emptyTable); }
    int32_t LockSkelAnim(ResourceHandle h) { return LockResource(skelAnims, h); }
    int32_t UnlockSkelAnim(ResourceHandle h) { return UnlockResource(skelAnims, h); }
    void UnloadAllSkelAnims() { UnloadAllResources(skelAnims); }

    // Skeletons, skeletal animations, skin data and skins (engine/anim/GEngineAnim.cpp).
    // A skeleton is made as a copy of the skeleton of the skin data of the handle.
    ResourceHandle FindOrCreateSkeleton(const char* name, ResourceHandle skinData);
    GSkeleton* GetSkeleton(ResourceHandle h);
    ResourceHandle FindOrCreateSkelAnim(const char* name, bool load);
    GSkelAnim* GetSkelAnim(ResourceHandle h);
    // The clip length in ms at that speed.
    int32_t GetSkelAnimDuration(ResourceHandle h, float speed);
    ResourceHandle FindOrCreateSkinRes(const char* name, bool load);
    GSkinRes* GetSkinRes(ResourceHandle h);
    // Skeleton 0: the skin data's own skeleton.
    ResourceHandle FindOrCreateSkin(const char* name, ResourceHandle scene, ResourceHandle skinData,
                                    ResourceHandle skeleton);
    GSkin* GetSkin(ResourceHandle h);
    // Hands the decal to the skin (nothing for a bad handle).
    void AddSkinDecal(ResourceHandle skin, GDecal& decal);
    // Hangs the attached skeleton on the holder's bone named by the gripper record.
    void AttachToGrip(ResourceHandle attached, const GSkinGrip& grip, ResourceHandle holder, const GSkinGrip& gripper);

    // Sprites (engine/2d/GEngineSprites.cpp). A bad handle does nothing and
    // answers 0 (or false); points and rectangles outside a sprite are clipped.
    ResourceHandle FindOrCreateSprite(const char* name, bool load);
    // Always a new entry, loaded with empty pixels and locked once.
    ResourceHandle CreateSprite(const char* name, int width, int height);
    GSprite* GetSprite(ResourceHandle h);
    // Null point: the rectangle's own place, or (0, 0); null rectangle: the whole source.
    void BlitSprite(ResourceHandle destination, ResourceHandle source, const plat::Point* point,
                    const plat::Rect* rect);
    // Null rectangles are the whole sprites.
    void StretchBlitSprite(ResourceHandle destination, ResourceHandle source, const plat::Rect* destinationRect,
                           const plat::Rect* sourceRect);
    // Returns the height.
    int32_t GetSpriteSize(ResourceHandle h, GameSize* out);
    void SetSpriteColorKey(ResourceHandle h, bool on);
    bool SpriteHitTest(ResourceHandle h, const plat::Point& point);
    // 16-bit pixels in the display format; the pitch in bytes when asked.
    uint16_t* LockSpritePixels(ResourceHandle h, int32_t* outPitch);
    void UnlockSpritePixels(ResourceHandle h);
    // A 24-bit BMP; 1, or 0 when it could not be written.
    int SaveSpriteBMP(ResourceHandle h, const char* fileName);
    int DrawSpriteText(ResourceHandle h, const char* text, const plat::Point* point, uint32_t textColour,
                       uint32_t backgroundColour);
    void GetSpriteName(ResourceHandle h, char* buffer, int size);
    // 0x00BBGGRR; 0 outside the sprite.
    uint32_t GetSpritePixel(ResourceHandle h, int x, int y);
    // Null rectangle: the whole sprite; alpha 1.0 or more fills, below blends.
    void FillSprite(ResourceHandle h, uint32_t colour, const plat::Rect* rect, float alpha);
    // A one-pixel outline; null rectangle: the whole sprite.
    void FrameSpriteRect(ResourceHandle h, uint32_t colour, const plat::Rect* rect);

    // Movies (engine/2d/GEngineMovies.cpp). A bad handle does nothing (IsMovieDone: true).
    ResourceHandle FindOrCreateMovie(const char* name, bool load, bool noSound);
    GMovie* GetMovie(ResourceHandle h);
    // target: a texture handle with texture set, else a sprite handle (0: the screen sprite). Takes the end message.
    void PlayMovie(ResourceHandle h, ResourceHandle target, const plat::Point& position, int loop,
                   GameMessage* endMessage, int stretch, int texture);
    // Stops (notify 0 deletes the end message, else posts it) and rewinds to frame 0.
    void StopMovie(ResourceHandle h, int notify);
    // Neither playing nor paused.
    bool IsMovieDone(ResourceHandle h);
    // Once a frame for each movie shown.
    void UpdateMovie(ResourceHandle h);
    void PauseAllMovies();
    void ResumeAllMovies();

    // Textures (engine/render/GEngineTextures.cpp), as the sprites.
    ResourceHandle FindOrCreateTexture(const char* name, bool load);
    // Always a new entry: an empty opaque texture of that size, locked once.
    ResourceHandle CreateTexture(const char* name, int width, int height);
    GTexture* GetTexture(ResourceHandle h);
    void GetTextureName(ResourceHandle h, char* buffer, int size);
    // Level 0 onto level 0; both textures lose their mip levels.
    void BlitTexture(ResourceHandle destination, ResourceHandle source, const plat::Point* point,
                     const plat::Rect* rect);
    void StretchBlitTexture(ResourceHandle destination, ResourceHandle source, const plat::Rect* destinationRect,
                            const plat::Rect* sourceRect);
    // Clears the usage table and switches the counting on or off.
    void BeginTextureStats(int flag);
    // Level 0 of the source onto the destination at (x, y), both loaded when needed; with keySource
    // set the source's colour key is turned on first, so its key-coloured texels are skipped.
    void CopyTexture(ResourceHandle destination, ResourceHandle source, int x, int y, int keySource);

    // Scenes (engine/scene/GEngineScene.cpp). A bad handle does nothing and answers 0 or null.
    // Mode 1 loads the scene (extra: its server flag); mode 2 unlocks and unloads it first, then loads it again.
    ResourceHandle FindOrCreateScene(const char* name, int mode, int extra);
    GScene* GetScene(ResourceHandle h);
    // One view through the camera: placed objects inside the visible cells, overlay objects after the world.
    void RenderScene(ResourceHandle h, GRenderable** placed, int32_t placedCount, GRenderable** overlay,
                     int32_t overlayCount);
    // A dynamic light (on, dynamic, switchable) that the game owns; aim null: the position.
    GLight* AddSceneLight(ResourceHandle h, const GVector& position, const float colour[3], float range,
                          const GVector* aim);
    // Solids and cells by number from 1; cell numbers 0 for none.
    GSolid* GetSceneSolid(ResourceHandle h, int32_t n);
    GWSolid* GetSceneWorld(ResourceHandle h);
    GCell* GetSceneCellObject(ResourceHandle h, uint32_t n);
    uint32_t FindSceneCell(ResourceHandle h, const GVector& point);
    uint32_t GetSceneCellNumber(ResourceHandle h, const GCell* cell);
    // Decal records of the scene's registry; a stale decal handle finds nothing.
    uint32_t AddSceneDecal(ResourceHandle h, ResourceHandle texture, int kind, int value, int keep);
    void RemoveSceneDecal(ResourceHandle h, uint32_t decal);
    DecalRecord* GetSceneDecal(ResourceHandle h, uint32_t decal);
    void SetSceneDecalTexture(ResourceHandle h, uint32_t decal, ResourceHandle texture);
    // id: (cell << 16) | portal, both from 1.
    void SetScenePortalOpen(ResourceHandle h, uint32_t portalId, int open);

    // Sounds and sound data (engine/sound). A bad handle does nothing (IsSoundDone: true).
    ResourceHandle FindOrCreateSoundRes(const char* name, bool load);
    GSoundRes* GetSoundRes(ResourceHandle h);
    // A new sound plays the data of the handle; an existing one is bound to it.
    ResourceHandle FindOrCreateSound(ResourceHandle soundRes, const char* name);
    GSound* GetSound(ResourceHandle h);
    float GetSoundResLength(ResourceHandle h);
    void CacheSoundRes(ResourceHandle h);
    // Loads the sound data now unless it is loaded already.
    void PreloadSoundRes(ResourceHandle h);
    // Takes the end message.
    void PlaySound(ResourceHandle h, int loop, GameMessage* endMessage);
    void SetSoundPosition(ResourceHandle h, const GVector& point);
    void SetSoundRange(ResourceHandle h, float inner, float outer);
    void SetSoundVolume(ResourceHandle h, int percent);
    int GetSoundVolume(ResourceHandle h);
    void SetSoundCategoryVolume(int category, int percent);
    void StopSound(ResourceHandle h, int notify);
    void StopAllSounds();
    void PauseAllSounds();
    void ResumeAllSounds();
    void SetListener(const GVector& position, const GVector& orientation, uint32_t word);
    void SetSoundPositional(ResourceHandle h, int positional);
    bool IsSoundDone(ResourceHandle h);
    void SetSoundEnvironment(ResourceHandle h, const SoundEnvironment& environment);
    void SetSoundCategory(ResourceHandle h, int category);

    uintptr_t instance = 0;
    plat::HWND window = nullptr;
    // The ten resource tables; each owns its resources.
    ResourceTable sprites{"sprite"};
    ResourceTable textures{"texture"};
    ResourceTable sounds{"sound"};
    ResourceTable soundData{"soundres"};
    ResourceTable scenes{"scene"};
    ResourceTable movies{"movie"};
    ResourceTable skinData{"skinres"};
    ResourceTable skins{"skin"};
    ResourceTable skeletons{"skeleton"};
    ResourceTable skelAnims{"skeletal anim"};
    uint32_t screenSprite = 0;  // "(ScreenSprite)", the back buffer
    uint32_t primarySprite = 0; // "(PrimarySprite)"
    // Made by the first SetViewport (the first window-size change).
    std::unique_ptr<GCamera> camera;
    plat::Rect screenRect;
    plat::Point clientOrigin;
    // Set while the object is destroyed or a fatal error is reported; sound workers read it.
    std::atomic<int32_t> closing{0};
    int32_t viewportWidth = 0, viewportHeight = 0, viewportLeft = 0, viewportTop = 0;
    uint32_t objectClassMask = 1;
    int32_t pageFlip = 0;
    int32_t pauseCount = 0;
    int32_t active = 1;
    int32_t lightingMode = 3;       // 2 plain, 3 flat, 4 lightmapped
    int32_t rendererKind = 0;       // 1 secondary 3-D adapter, 2 primary, 3 software
    uint32_t* rowOffsets = nullptr; // owned (TrackedNew), game height + 1 entries
    uint32_t textureOptionFlags = 1;
    int32_t resourceMissing = 0;
    int32_t alphaBlending = 0, colourModulation = 0, monoLightmaps = 0, squareTexturesOnly = 0;
    int32_t multitextureAllowed = 1;
    int32_t mirrorsOn = 1;
    GMultitextureShader* multitextureShader = nullptr; // owned; chosen by the device set-up
    int32_t lowResTextures = 0, highResTextures = 0;
    // The console's texture statistics: one byte per texture slot.
    uint8_t textureUsage[256] = {};
    int32_t textureStatsOn = 0;
    // Owned; made by InitSound and released through the sound hooks (engine/sound).
    GSoundManager* soundManager = nullptr;
    DeltaLevelTable* soundTable = nullptr;
    float colourScale[3] = {1.0f, 1.0f, 1.0f}; // red, green, blue
    void* debugLines = nullptr;                // owned (TrackedNew)
    int32_t debugLineCount = 0;
    int32_t debugLinesConnected = 1;
    float textureFlowOffset = 0.0f;
    float textureFlowRate = 1.0f;
    BlockPtrArray displayModes{20};
    int32_t threeDMode = -1;
    char* primary3DName = nullptr;   // owned (TrackedNew)
    char* secondary3DName = nullptr; // owned (TrackedNew)
    uint8_t primaryAdapterId[16] = {};
    uint8_t secondaryAdapterId[16] = {};
    uint32_t lightmapBudget = 0x200000;
    int32_t brightness = 0;
    int32_t rebuildLighting = 0;
    static constexpr int kErrorFileNameLength = 300;
    char errorFileName[kErrorFileNameLength + 1] = {};
    // The statistics overlay's state between calls.
    struct StatsOverlay {
        uint32_t frames = 0;
        uint32_t refreshTime = 0; // 0: none yet
        uint32_t sprite = 0;      // 0: not made yet
        int32_t lineY = 0;        // rows drawn
        float fps = 0.0f;
    } stats;
    // The DirectX objects (one reference each), released by ReleaseDisplayObjects.
    plat::DirectDraw* directDraw = nullptr;
    plat::DDSurface* primarySurface = nullptr;
    plat::DDSurface* backBuffer = nullptr;
    plat::DDSurface* zBuffer = nullptr;
    plat::DDClipper* clipper = nullptr;
    plat::Direct3D* direct3D = nullptr;
    plat::Direct3DViewport* viewport3D = nullptr;
    plat::Direct3DDevice* device3D = nullptr;
    // The texture formats chosen for the device.
    plat::PixelFormat opaqueTextureFormat, alphaTextureFormat;
    plat::DirectSound* directSound = nullptr;
    plat::DSBuffer* primarySoundBuffer = nullptr;

private:
    // Where the sound manager and the movies pause and resume everything.
    void PauseSoundsAndMovies();
    void ResumeSoundsAndMovies();
    // Makes the desktop surface visible so a box shows in full-screen mode.
    void FlipToGdiSurface() {}
};
