/*
 * Plays one movie and reports its end a single time. The constructor loads the movie and keeps its
 * handle, Show starts it with a message addressed to this prompt, and that message, a skip key or
 * an unplayable movie lead into HandleMessage. There the movie is stopped, the application is
 * asked to pop the prompt and the owner is sent the code. A handle of 0 stands for no movie, and
 * the destructor takes back the cursor and music changes.
 */
#include "game/app/MoviePrompt.h"

#include "engine/2d/GMovie.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GameMessage.h"
#include "game/app/CursorElement.h"
#include "game/app/GameApp.h"
#include "game/app/PromptMusic.h"
#include "platform/constants.h"

namespace {

// The size of the movie screens' display mode, with a few pixels spare.
constexpr GameSize kMovieSize{648, 480};

GEngine* Engine() {
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}

} // namespace

MoviePrompt::MoviePrompt(const char* movie, const RegisteredObject* owner, uint32_t doneCode, uint32_t skipCode)
    : PromptBase(nullptr, 0, nullptr, kMovieSize, 0, 1), movie_(movie), owner_(owner), doneCode_(doneCode),
      skipCode_(skipCode) {
    GEngine* engine = Engine();
    FileManagerList* files = gEngineGlobals ? gEngineGlobals->fileManager : nullptr;
    // A missing, empty or broken movie is no reason to end the game: it simply ends.
    if (engine && files && files->Find(movie_.Text(), nullptr, 0)) {
        handle_ = engine->FindOrCreateMovie(movie_.Text(), false, false);
        GMovie* loaded = engine->GetMovie(handle_);
        // A movie that fails to load is given up here and the handle zeroed, so the destructor
        // does not unload it again and Show ends at once.
        if (!loaded || !loaded->TryLoad()) {
            engine->UnloadMovie(handle_);
            handle_ = 0;
        }
    }
    // The two hides are matched by two shows in the destructor; the counts have to change
    // together.
    HideCursorElement();
    HideCursorElement();
    // No prompt music over a movie: its own sound plays.
    SetPromptMusic(nullptr, this);
}

MoviePrompt::~MoviePrompt() {
    ShowCursorElement();
    ShowCursorElement();
    if (GEngine* engine = Engine(); engine && handle_) {
        engine->StopMovie(handle_, 0);
        engine->UnloadMovie(handle_);
    }
    RemovePromptMusic(this);
}

void MoviePrompt::Show() {
    if (IsVisible()) return;
    PromptBase::Show();
    GEngine* engine = Engine();
    if (!engine || !handle_) {
        HandleMessage(doneCode_, 0, 0);
        return;
    }
    auto* end = new GameMessage(RegistryIndex(), Serial(), doneCode_, 0, 0, 0);
    engine->PlayMovie(handle_, 0, plat::Point{0, 0}, 0, end, 0, 0);
    // A movie already over right after its start ends here; should its end message arrive as well,
    // finished_ makes it harmless.
    if (engine->IsMovieDone(handle_)) HandleMessage(doneCode_, 0, 0);
}

void MoviePrompt::Hide() {
    if (!IsVisible()) return;
    PromptBase::Hide();
    if (GEngine* engine = Engine(); engine && handle_) engine->StopMovie(handle_, 0);
}

void MoviePrompt::HandleMessage(uint32_t code, uintptr_t, uintptr_t) {
    if (finished_) return;
    // Set before the calls below, so a code they might send back here returns at the top.
    finished_ = true;
    if (GEngine* engine = Engine(); engine && handle_) engine->StopMovie(handle_, 0);
    if (GameApp* app = TheGameApp()) app->PostAppEvent(kEventPopPrompt);
    PostTo(owner_, code);
}

int32_t MoviePrompt::OnLButtonDown(const plat::Point*) {
    return IsVisible() ? 1 : 0;
}

int32_t MoviePrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (!IsVisible()) return 0;
    if (key == plat::VK_ESCAPE || key == plat::VK_SPACE) HandleMessage(skipCode_, 0, 0);
    return 1;
}

void MoviePrompt::Draw() {
    GEngine* engine = Engine();
    if (!engine) return;
    // The movie covers only part of the screen; the rest stays black.
    engine->FillScreenRects(0, nullptr, 0);
    if (handle_ && !finished_) engine->UpdateMovie(handle_);
}
