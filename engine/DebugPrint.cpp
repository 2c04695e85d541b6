#include "engine/DebugPrint.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct DebugState {
    std::mutex mutex;
    DebugSink sink;
    std::FILE* file = nullptr;
    bool fileChosen = false;
};

// Built on first use and never destroyed: registrations print before main, and
// sound workers may print while the process ends.
DebugState& State() {
    static DebugState* state = new DebugState;
    return *state;
}

std::FILE* File(DebugState& s) {
    if (!s.fileChosen) {
        s.fileChosen = true;
        const char* path = std::getenv("VESK_DEBUG_LOG");
        if (path && *path) s.file = std::fopen(path, "w");
    }
    return s.file;
}

// Whether a line would go somewhere: -1 not known since the last change of sink or file.
// Kept apart from the lock because hot paths (every shot) note things nobody reads.
std::atomic<int> gListened{-1};

// True when a line would go somewhere; a note nobody takes is not formatted.
bool Listened() {
    const int known = gListened.load(std::memory_order_acquire);
    if (known >= 0) return known != 0;
    DebugState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool listened = s.sink || File(s);
    gListened.store(listened ? 1 : 0, std::memory_order_release);
    return listened;
}

} // namespace

bool DebugNotesListened() { return Listened(); }

void DebugPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DebugPrintV(format, args);
    va_end(args);
}

void DebugPrintV(const char* format, va_list args) {
    if (!format || !Listened()) return;
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    DebugPrintLine(text.c_str());
}

void DebugPrintLine(const char* text) {
    if (!text) return;
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n') --length;
    if (length > 0 && text[length - 1] == '\r') --length;
    DebugState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.sink) {
        // Called unlocked, so a sink may print in turn.
        DebugSink sink = s.sink;
        lock.unlock();
        sink(std::string(text, length).c_str());
        return;
    }
    std::FILE* file = File(s);
    if (!file) return;
    std::fwrite(text, 1, length, file);
    std::fputc('\n', file);
    std::fflush(file);
}

void SetDebugSink(DebugSink sink) {
    DebugState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = std::move(sink);
    gListened.store(-1, std::memory_order_release);
}

void ReopenDebugLog() {
    DebugState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.fileChosen = false;
    gListened.store(-1, std::memory_order_release);
}
