#pragma once
// An AVI movie resource: the platform's movie stream decodes frames into a
// sample surface, which each Update copies into the target (a sprite, by
// default the screen sprite, or the first level of a texture), at a position
// or stretched over the whole target. The game drives it by handle through
// GEngine: play with an optional end message, update once a frame, pause,
// resume, stop.
#include <cstdint>
#include <memory>

#include "engine/2d/GBitmap.h"
#include "engine/GResource.h"
#include "platform/types.h"

class GameMessage;
class GSurface;
namespace plat {
class MovieStream;
}

// What a movie needs of textures, which live in the layer above; installed
// by the texture code. Without them a texture target shows nothing.
struct MovieTextureHooks {
    // The texture's first level, or null.
    GSurface* (*firstLevel)(GResource* texture) = nullptr;
    void (*dropMipLevels)(GResource* texture) = nullptr;
};
MovieTextureHooks& GetMovieTextureHooks();

class GMovie : public GResource {
public:
    static constexpr uint32_t kPlaying = 1;
    static constexpr uint32_t kPaused = 2;
    static constexpr uint32_t kNoSound = 4;
    static constexpr uint32_t kLoop = 8;
    static constexpr uint32_t kTextureTarget = 0x20;
    static constexpr uint32_t kStretch = 0x40;

    GMovie(const char* name, bool noSound);
    ~GMovie() override;

    // A missing file falls back to "default.avi" when the engine allows it;
    // otherwise, or when the stream cannot open it, "Error opening %s".
    void Load() override;
    // Load without the fatal error: false, the reason in the debug print and
    // nothing loaded, when the movie cannot be found or opened.
    bool TryLoad();
    void Unload() override;
    const char* TypeName() const override { return "movie"; }

    // target: a sprite handle, or with texture set a texture handle; 0 is the
    // screen sprite. Takes the end message. Restarts from frame 0.
    void Play(ResourceHandle target, const plat::Point& position, bool loop, GameMessage* message, bool stretch,
              bool texture);
    // notify 0 deletes the end message, else it is posted.
    void Stop(int notify);
    void Pause();
    void Resume();
    void SetPosition(int64_t frameNumber);
    // Decodes the next frame (when playing) and draws it (also when paused or just ended).
    void Update();

    bool IsPlaying() const { return (flags & kPlaying) != 0; }
    bool IsPaused() const { return (flags & kPaused) != 0; }
    // The frame the sample holds; -1 while unloaded.
    int64_t CurrentFrame() const;

    std::unique_ptr<plat::MovieStream> stream; // null while unloaded
    int32_t posX = 0, posY = 0;
    // The target by handle, looked up at each draw: a sprite or texture removed
    // meanwhile is then simply not drawn.
    ResourceHandle target = 0;
    std::unique_ptr<GBitmap> frame;          // over the sample's surface
    std::unique_ptr<GameMessage> endMessage; // posted when the movie ends
    uint32_t flags = 0;

private:
    bool Open(bool fatal);
    // Leaves the sample holding that frame, the stream stopped at it.
    void ShowFrame(int64_t frameNumber);
    void Draw();
    // The surface the frame goes to; null when the target is gone.
    GSurface* TargetSurface() const;
};
