#pragma once
// Base class of the one game application object: the window, the engine's
// owned state and the reporting services (fatal errors, warnings, pauses
// around message boxes). The game derives from it and fills the pure slots.
#include <atomic>
#include <cstdint>

#include "engine/PtrArray.h"
#include "engine/RegisteredObject.h"
#include "platform/types.h"

// A position in game coordinates.
using GamePoint = plat::Point;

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
    virtual void Print(const char* format, ...) VESK_PRINTF_LIKE(2, 3) = 0;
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
    // Shows the finished frame. Until the display's presentation step exists
    // the game supplies it; the base shows nothing.
    virtual void PresentFrame();

    // Fatal: formats (cut at kReportBufferSize) and hands the text to ReportFatalError.
    // Does nothing without a game object; engine null means the game object.
    static void Error(GEngine* engine, const char* format, ...) VESK_PRINTF_LIKE(2, 3);
    // Formats and shows the text in MessageBox; returns its answer (0 without a game object).
    static int Warning(GEngine* engine, const char* format, ...) VESK_PRINTF_LIKE(2, 3);
    // "Error opening %s" with the name as given; returns 0 when the error returns.
    static int ErrorOpening(GEngine* engine, const char* fileName);
    // "Error reading %s"; returns 0 when the error returns.
    static int ErrorReading(GEngine* engine, const char* fileName);

    // Stores the window and instance and runs the game's OnInit, whose result it returns.
    int Init(plat::HWND window, uintptr_t instance);
    // The display objects and the window exist: messages reach the game's slots.
    bool IsWindowReady() const { return displayReady && window != nullptr; }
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
    // A changed value asks for lit surfaces to be rebuilt; 100 means flat lighting.
    void SetBrightness(int percent);

    uintptr_t instance = 0;
    plat::HWND window = nullptr;
    // Later: the ten resource tables (sprites, textures, sounds, sound data, scenes,
    // movies, skin data, skins, skeletons, skeletal animations), grow step 20 each.
    uint32_t screenSprite = 0;  // "(ScreenSprite)", the back buffer
    uint32_t primarySprite = 0; // "(PrimarySprite)"
    // Later, owned: the camera, created on the first window-size change.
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
    // Later, owned: the multitexture shader.
    int32_t lowResTextures = 0, highResTextures = 0;
    // Later, owned: the sound manager and the sound lookup table.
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
    // Stands for the DirectDraw object until the display set-up creates the real
    // objects (and the texture pixel formats); Init sets it for now.
    bool displayReady = false;

private:
    // Where the sound manager and the movies pause and resume everything.
    void PauseSoundsAndMovies() {}
    void ResumeSoundsAndMovies() {}
    // Makes the desktop surface visible so a box shows in full-screen mode.
    void FlipToGdiSurface() {}
};
