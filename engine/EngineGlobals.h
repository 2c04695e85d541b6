#pragma once
// The one static record through which the engine reaches its singletons.
#include <cstdint>

class GEngine;
class FileManagerList;
class MessageDispatcher;
class GRasterizer;
class MachineInfo;

struct EngineGlobals {
    GEngine* game = nullptr;
    FileManagerList* fileManager = nullptr;
    MessageDispatcher* dispatcher = nullptr;
    GRasterizer* rasterizer = nullptr;
    MachineInfo* machineInfo = nullptr;

    // 16-bit display pixel format; the shifts follow from the masks (red and
    // green: 24 minus the leading zeros of the mask, blue: the negated value).
    uint32_t redMask = 0, blueMask = 0, greenMask = 0;
    int32_t redShift = 0, blueShift = 0, greenShift = 0;

    // 16-bit texture pixel format.
    uint32_t texAlphaMask = 0;
    int32_t texAlphaShift = 0;
    uint32_t texRedMask = 0, texBlueMask = 0, texGreenMask = 0;
    int32_t texRedShift = 0, texBlueShift = 0, texGreenShift = 0;

    uint32_t frameNumber = 2;
    uint32_t previousFrameNumber = 1;
    uint32_t viewPassNumber = 1;
    uint32_t mirrorPassNumber = 1;

    int32_t windowWidth = 0, windowHeight = 0;
    int32_t fullScreen = 0;
    int32_t lineSkip = 0;
    int32_t gameWidth = 640, gameHeight = 480;
    char appName[128] = {};
    // The running game's time in seconds, advanced by the application each frame.
    float gameTime = 0.0f;
    // A phase in [0, 1) that the application advances by its rate for cyclic effects.
    float cyclicPhase = 0.0f;
    float cyclicRate = 0.0f;
};

// Every engine file reaches the record through this pointer; it exists before any object is built.
extern EngineGlobals* const gEngineGlobals;

// Restores every field to its initial value (tests, and a runner started a second time).
void ResetEngineGlobals();
