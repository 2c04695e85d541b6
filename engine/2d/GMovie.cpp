/*
 * Plays a movie by decoding into a sample surface and copying that surface into a sprite or
 * texture. Open ties a stream to a bitmap over its sample; Play restarts the stream and runs one
 * Update, and later Updates decode, draw and deal with the end, through Stop and, for a loop, a
 * fresh Play. Play takes one resource lock and Stop gives it back, so a paused movie still holds
 * it. The target is kept as a handle and resolved again at each draw.
 */
#include "engine/2d/GMovie.h"

#include <string>

#include "engine/2d/GSprite.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "platform/movie.h"

namespace {

// Find's buffer for the movie's path.
constexpr uint32_t kPathSize = 300;

// A Play from inside a Play (a looping movie that ends at once) stops the recursion.
bool gPlayRunning = false;

// Made only after Play has tested the flag, so an inner Play never clears it for the outer one;
// the destructor clears it on every way out.
struct PlayGuard {
    PlayGuard() { gPlayRunning = true; }
    ~PlayGuard() { gPlayRunning = false; }
};

bool FindFile(const char* name, char* path) {
    path[0] = '\0';
    FileManagerList* files = gEngineGlobals->fileManager;
    return files && files->Find(name, path, kPathSize) && path[0] != '\0';
}

// A message with the same target, code and arguments; an owned copy of data is copied again.
std::unique_ptr<GameMessage> CopyMessage(const GameMessage& m) {
    return std::make_unique<GameMessage>(m.targetIndex, m.targetSerial, m.code, m.argument1, m.argument2, m.copy);
}

void Post(std::unique_ptr<GameMessage> message) {
    // Without a dispatcher the message is deleted here as the pointer goes out of scope.
    if (MessageDispatcher* dispatcher = gEngineGlobals->dispatcher) dispatcher->PostObjectMessage(message.release());
}

// The resource of the handle when its serial still matches.
GResource* Resolve(const ResourceTable& table, ResourceHandle handle) {
    GResource* r = table.AtHandle(handle);
    return r && r->serial == HandleSerial(handle) ? r : nullptr;
}

} // namespace

MovieTextureHooks& GetMovieTextureHooks() {
    static MovieTextureHooks hooks;
    return hooks;
}

GMovie::GMovie(const char* name, bool noSound) : GResource(name), flags(noSound ? kNoSound : 0) {}

GMovie::~GMovie() {
    ReleaseForDestruction();
}

void GMovie::Load() {
    Open(true);
}

bool GMovie::TryLoad() {
    return Open(false);
}

bool GMovie::Open(bool fatal) {
    // If ErrorOpening returns, the movie is left marked loaded without a stream, so a second call
    // answers false here and does not search again.
    if (IsLoaded()) return stream != nullptr;
    GEngine* engine = gEngineGlobals->game;
    const auto fail = [&](const char* what) {
        if (fatal) {
            GResource::Load();
            GEngine::ErrorOpening(engine, what);
        } else if (engine) {
            engine->Print("Error opening %s", what);
        }
        return false;
    };
    char path[kPathSize];
    if (!FindFile(name, path)) {
        // Only a missing file is replaced; one that is found but does not open fails below.
        if (!engine || !(engine->textureOptionFlags & GEngine::kDefaultFileFallback)) return fail(name);
        engine->ReportNotFound(TypeName(), name);
        if (!FindFile("default.avi", path)) return fail(name);
    }
    std::string why;
    auto opened = plat::MovieStream::Open(engine ? engine->directDraw : nullptr, path, !(flags & kNoSound), &why);
    if (!opened) {
        if (engine) engine->Print("%s: %s", path, why.c_str());
        return fail(path);
    }
    GResource::Load();
    stream = std::move(opened);
    frame = std::make_unique<GBitmap>();
    frame->Attach(stream->Sample());
    return true;
}

void GMovie::Unload() {
    if (!IsLoaded()) return;
    // frame lies over the stream's sample surface, so it goes first.
    frame.reset();
    stream.reset();
    target = 0;
    flags &= ~(kPlaying | kPaused);
    endMessage.reset();
    GResource::Unload();
}

void GMovie::Play(ResourceHandle targetHandle, const plat::Point& position, bool loop, GameMessage* message,
                  bool stretch, bool texture) {
    // Owns the message from the start, so the early return below deletes it.
    std::unique_ptr<GameMessage> given(message);
    EnsureLoaded();
    Touch();
    if (gPlayRunning) return;
    const PlayGuard guard;
    // Gives back the lock of a run still in progress and deletes its message, so the Lock below
    // leaves just one held for playback.
    Stop(0);
    if (stream) stream->Seek(0);
    Lock();
    flags = (flags & ~(kPaused | kStretch | kLoop | kTextureTarget)) | kPlaying;
    if (stretch) flags |= kStretch;
    if (loop) flags |= kLoop;
    posX = position.x;
    posY = position.y;
    target = targetHandle;
    if (texture) {
        flags |= kTextureTarget;
        GEngine* engine = gEngineGlobals->game;
        GResource* t = engine ? Resolve(engine->textures, target) : nullptr;
        if (t && GetMovieTextureHooks().dropMipLevels) GetMovieTextureHooks().dropMipLevels(t);
    }
    endMessage = std::move(given);
    if (stream) stream->Run();
    Update();
}

void GMovie::Stop(int notify) {
    if (!IsLoaded()) return;
    if (!notify) endMessage.reset();
    if (stream) stream->Stop();
    if (endMessage) Post(std::move(endMessage));
    if (flags & (kPlaying | kPaused)) {
        Unlock();
        flags &= ~(kPlaying | kPaused);
    }
}

void GMovie::Pause() {
    if (!IsPlaying()) return;
    flags = (flags & ~kPlaying) | kPaused;
    if (!stream) return;
    stream->Stop();
    ShowFrame(stream->Position());
}

void GMovie::Resume() {
    if (!IsPaused()) return;
    flags = (flags & ~kPaused) | kPlaying;
    if (stream) stream->Run();
}

void GMovie::SetPosition(int64_t frameNumber) {
    if (!stream) return;
    stream->Seek(frameNumber);
    if (IsPaused()) ShowFrame(frameNumber);
}

// Runs the stream just long enough for one Update to decode the frame, then seeks again so that
// Resume continues from frameNumber.
void GMovie::ShowFrame(int64_t frameNumber) {
    stream->Seek(frameNumber);
    stream->Run();
    stream->Update();
    stream->Stop();
    stream->Seek(frameNumber);
}

void GMovie::Update() {
    if (!(flags & (kPlaying | kPaused))) return;
    EnsureLoaded();
    Touch();
    if (IsPlaying() && (!stream || stream->Update() != plat::MovieResult::Ok)) {
        const bool again = (flags & kLoop) != 0;
        // Stop gives the end message away, so a loop copies it first and each pass posts its own.
        // If the new run also ends at once, the Update inside Play gets here again, its Play is
        // refused by gPlayRunning, and the movie stays stopped.
        std::unique_ptr<GameMessage> copy = again && endMessage ? CopyMessage(*endMessage) : nullptr;
        const plat::Point position{posX, posY};
        const ResourceHandle sameTarget = target;
        Stop(1);
        if (again)
            Play(sameTarget, position, true, copy.release(), (flags & kStretch) != 0, (flags & kTextureTarget) != 0);
    }
    Draw();
}

int64_t GMovie::CurrentFrame() const {
    return stream ? stream->Position() : -1;
}

GSurface* GMovie::TargetSurface() const {
    GEngine* engine = gEngineGlobals->game;
    if (!engine) return nullptr;
    if (flags & kTextureTarget) {
        GResource* texture = Resolve(engine->textures, target);
        return texture && GetMovieTextureHooks().firstLevel ? GetMovieTextureHooks().firstLevel(texture) : nullptr;
    }
    // Handle 0 means the screen sprite here only; a texture target has no such default.
    auto* sprite = static_cast<GSprite*>(Resolve(engine->sprites, target ? target : engine->screenSprite));
    return sprite ? sprite->GetSurface() : nullptr;
}

void GMovie::Draw() {
    GSurface* to = TargetSurface();
    if (!to || !to->surface || !frame || !frame->surface) return;
    if (flags & kStretch) {
        // Both rectangles are whole surfaces, so nothing needs clipping; the other branch relies
        // on GSurface::Blit to clip.
        const uint32_t key = (frame->flags & GSurface::kColorKeyOn) ? plat::DDBLT_KEYSRC : 0;
        BltWithRetry(to->surface, nullptr, frame->surface, nullptr, plat::DDBLT_WAIT | key);
    } else {
        const plat::Point at{posX, posY};
        to->Blit(frame.get(), &at, nullptr);
    }
}
