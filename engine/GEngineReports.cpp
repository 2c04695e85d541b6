// The reporting services of GEngine: fatal errors, warnings, message boxes and the pause around them.
#include <cstdarg>
#include <cstdio>

#include "engine/Cursor.h"
#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "platform/constants.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

// vsnprintf cuts a long text at the buffer and always terminates it.
void FormatReport(char (&buffer)[GEngine::kReportBufferSize], const char* format, va_list args) {
    buffer[0] = '\0';
    if (format) std::vsnprintf(buffer, sizeof buffer, format, args);
}

GEngine* Target(GEngine* engine) {
    return engine ? engine : gEngineGlobals->game;
}

} // namespace

void GEngine::Error(GEngine* engine, const char* format, ...) {
    if (!gEngineGlobals->game) return;
    char text[kReportBufferSize];
    va_list args;
    va_start(args, format);
    FormatReport(text, format, args);
    va_end(args);
    Target(engine)->ReportFatalError(text);
}

int GEngine::Warning(GEngine* engine, const char* format, ...) {
    GEngine* target = Target(engine);
    if (!target) return 0;
    char text[kReportBufferSize];
    va_list args;
    va_start(args, format);
    FormatReport(text, format, args);
    va_end(args);
    // The debug log keeps what the box said; a headless run has no other trace of it.
    target->Print("%s", text);
    return target->MessageBox(text);
}

int GEngine::ErrorOpening(GEngine* engine, const char* fileName) {
    Error(engine, "Error opening %s", fileName ? fileName : "");
    return 0;
}

int GEngine::ErrorReading(GEngine* engine, const char* fileName) {
    // The full path tells which of the search paths held the bad file.
    char path[300] = "";
    bool found = false;
    if (FileManagerList* files = gEngineGlobals->fileManager; files && fileName)
        found = files->Find(fileName, path, sizeof path);
    Error(engine, "Error reading %s", found && path[0] ? path : (fileName ? fileName : ""));
    return 0;
}

void GEngine::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DebugPrintV(format, args);
    va_end(args);
}

void GEngine::ReportFatalError(const char* text) {
    if (!gEngineGlobals->game) return;
    int32_t wasClosing = closing.exchange(1);
    Print("%s", text);
    if (wasClosing) return;
    // A player who started the game from a terminal sees why it ended, whatever the backend.
    plat::WriteFatalText(text);
    try {
        if (closeOpenFrame) closeOpenFrame(*this);
        if (directDraw) FlipToGdiSurface();
        MessageBox(text);
    } catch (...) {
        // Whatever went wrong while showing the box, the process still ends.
    }
    delete this;
    // A fatal error must not read as success.
    plat::ExitProcess(1);
}

int GEngine::MessageBox(const char* text) {
    GEngine* game = gEngineGlobals->game;
    if (!game) return 0;
    game->Pause();
    int answer = plat::MessageBox(window, text ? text : "", "", plat::MB_OK);
    // The box may have ended the game object (a close handled by its modal loop).
    game = gEngineGlobals->game;
    if (game && game->IsWindowReady() && game->pauseCount >= 1 && --game->pauseCount == 0) {
        ShowCursorState(false);
        game->PresentFrame();
        if (!game->closing) {
            game->ResumeSoundsAndMovies();
            game->OnResume();
        }
    }
    return answer;
}

void GEngine::Pause() {
    if (!IsWindowReady()) return;
    if (++pauseCount != 1) return;
    if (!closing) PauseSoundsAndMovies();
    ShowCursorState(true);
    if (gEngineGlobals->fullScreen && rendererKind != 3) FlipToGdiSurface();
    plat::DrawMenuBar(window);
    plat::RedrawWindow(window, plat::RDW_FRAME);
    if (!closing) OnPause();
}

void GEngine::OutOfMemory() {
    Error(this, "Out of memory");
}
