#pragma once
// What the display set-up needs of the layers above it (sprites, rasterisers,
// sound). Each layer installs its hooks at start-up; a hook not installed is
// skipped, so the display works on its own (tests, tools).
class GEngine;

struct DisplayHooks {
    // Wraps the primary surface and the back buffer in "(PrimarySprite)" and
    // "(ScreenSprite)" (made and entered in the sprite table on the first call,
    // given the new surfaces later), storing their handles in the engine.
    void (*attachScreenSprites)(GEngine& engine) = nullptr;
    // The two screen sprites let go of their surfaces.
    void (*releaseScreenSprites)(GEngine& engine) = nullptr;
    // Deletes the current rasteriser (engine globals) and makes the one of the
    // renderer kind: software for 3, Direct3D otherwise.
    void (*replaceRasterizer)(GEngine& engine, int rendererKind) = nullptr;
    // The sound manager, the sound lookup table and the DirectSound start.
    void (*initSound)(GEngine& engine) = nullptr;
};

DisplayHooks& GetDisplayHooks();
