// Scripted runs of a whole program under the headless backend, set from the
// environment: VESK_HEADLESS_FRAMES=N ends the run after N frames,
// VESK_HEADLESS_KEYS="FRAME:KEY,..." presses keys before numbered frames, and
// VESK_HEADLESS_SHOT=FILE writes the last frame as a PNG when the backend
// stops, and VESK_HEADLESS_SHOTS="N,..." also frame N as FILE with "-N" before
// its extension. With any of them set the clock is frozen at 0 and moves one frame's
// time before each frame, so a run draws the same frames every time.
// VESK_HEADLESS_ORDERS lists team orders that the player gives by frame.
// VESK_HEADLESS_QUIT_FILE=PATH also ends the run, as its frames would, once that
// file exists: a test ends a program when it has seen what it waits for.
// Key items that wait for a note read the notes from the file VESK_DEBUG_LOG names, as they come.
// VESK_HEADLESS_PACE=MS makes each such frame last at least MS real milliseconds:
// two games talking over a real network see each other's replies within a
// few of their frames, instead of thousands of frames later.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/constants.h"
#include "platform/detail/Core.h"
#include "platform/headless/HeadlessService.h"
#include "platform/keyscript.h"
#include "platform/window.h"

namespace plat::headless {

namespace {

const char* Setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// A whole positive number, or 0.
int FrameCount(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value <= 100000000 ? static_cast<int>(value) : 0;
}

bool FileFound(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// The lines a file gains, read as they are written; a line still being written waits for its end.
class LineTail {
public:
    explicit LineTail(std::string path) : path_(std::move(path)) {}
    template <class Each> void ReadNew(Each each) {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        // Made afresh (the log of a new run): from its start.
        if (size < offset_) offset_ = 0, partial_.clear();
        if (size <= offset_) return;
        in.seekg(offset_);
        std::string chunk(static_cast<size_t>(size - offset_), '\0');
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.resize(static_cast<size_t>(in.gcount()));
        offset_ += static_cast<std::streamoff>(chunk.size());
        partial_ += chunk;
        size_t start = 0;
        for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
            each(partial_.substr(start, end - start));
        partial_.erase(0, start);
    }

private:
    std::string path_;
    std::streamoff offset_ = 0;
    std::string partial_;
};

} // namespace

void HeadlessService::ApplyRunSettings() {
    const char* frames = Setting("VESK_HEADLESS_FRAMES");
    const char* keys = Setting("VESK_HEADLESS_KEYS");
    shotPath_ = Setting("VESK_HEADLESS_SHOT") ? Setting("VESK_HEADLESS_SHOT") : "";
    if (!frames && !keys && shotPath_.empty()) return;
    auto script = std::make_shared<KeyScript>();
    std::string error;
    if (keys && !script->Parse(keys, error))
        std::fprintf(stderr, "VESK_HEADLESS_KEYS: %s; no keys pressed\n", error.c_str());
    const int limit = frames ? FrameCount(frames) : 0;
    if (frames && limit == 0) std::fprintf(stderr, "VESK_HEADLESS_FRAMES: '%s' is no frame count; ignored\n", frames);
    std::vector<int> shots;
    if (const char* list = Setting("VESK_HEADLESS_SHOTS")) {
        std::string text = list;
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            if (const int n = FrameCount(text.substr(start, end - start).c_str())) shots.push_back(n);
            start = end + 1;
        }
    }
    const std::string quitFile = Setting("VESK_HEADLESS_QUIT_FILE") ? Setting("VESK_HEADLESS_QUIT_FILE") : "";
    const char* paceText = Setting("VESK_HEADLESS_PACE");
    const int pace = paceText ? FrameCount(paceText) : 0;
    if (paceText && pace == 0) std::fprintf(stderr, "VESK_HEADLESS_PACE: '%s' is no frame time; ignored\n", paceText);
    std::shared_ptr<LineTail> notes;
    if (script->WaitsForNotes()) {
        if (const char* log = Setting("VESK_DEBUG_LOG"))
            notes = std::make_shared<LineTail>(log);
        else
            std::fprintf(stderr, "VESK_HEADLESS_KEYS: items wait for notes, but VESK_DEBUG_LOG names no file\n");
    }
    Freeze(0);
    // Held apart: the idle source is called through copies of itself.
    auto frameStart = std::make_shared<Clock::time_point>(Clock::now());
    SetIdle([this, script, notes, limit, shots, pace, quitFile, frameStart, lastFrame = 0,
             quitPosted = false]() mutable {
        const int frame = Presents() + 1;
        if (frame == lastFrame) return;
        lastFrame = frame;
        // The last frame drawn beside the run's shot, its name told by a suffix.
        const auto shoot = [this](const std::string& suffix, const char* setting) {
            if (shotPath_.empty()) return;
            std::string path = shotPath_;
            const size_t dot = path.rfind('.');
            path.insert(dot == std::string::npos ? path.size() : dot, "-" + suffix);
            if (!SaveLastFramePng(path)) std::fprintf(stderr, "%s: cannot write %s\n", setting, path.c_str());
        };
        if (std::find(shots.begin(), shots.end(), frame - 1) != shots.end())
            shoot(std::to_string(frame - 1), "VESK_HEADLESS_SHOTS");
        if ((limit > 0 && frame > limit) || (!quitFile.empty() && FileFound(quitFile)) || quitPosted) {
            if (!quitPosted) PostQuitMessage(0);
            quitPosted = true;
            return;
        }
        if (pace > 0) {
            std::this_thread::sleep_until(*frameStart + std::chrono::milliseconds(pace));
            *frameStart = Clock::now();
        }
        Advance(kRunFrameMs);
        if (notes) notes->ReadNew([&](const std::string& line) { script->Hear(line, frame); });
        for (const std::string& file : script->AwaitedFiles())
            if (FileFound(file)) script->FileFound(file, frame);
        for (const KeyPress& item : script->TakeDueItems(frame)) {
            if (item.kind == KeyPress::kQuit) {
                if (!quitPosted) PostQuitMessage(0);
                quitPosted = true;
            } else if (item.kind == KeyPress::kShot) {
                shoot(item.text, "VESK_HEADLESS_KEYS");
            } else if (item.kind == KeyPress::kKey) {
                // As a keyboard gives it: the press, its character for the keys that have one, the release.
                KeyDown(item.key);
                if (const unsigned char c = detail::ControlCharOf(item.key)) Char(c);
                KeyUp(item.key);
            } else if (item.kind == KeyPress::kType) {
                for (const char c : item.text)
                    Char(static_cast<unsigned char>(c));
            } else if (item.kind == KeyPress::kAlt) {
                KeyDown(VK_MENU);
                Char(static_cast<unsigned char>(item.text[0]));
                KeyUp(VK_MENU);
            } else if (item.kind == KeyPress::kHold) {
                KeyDown(item.key);
                if (const unsigned char c = detail::ControlCharOf(item.key)) Char(c);
            } else if (item.kind == KeyPress::kRelease) {
                KeyUp(item.key);
            } else {
                MouseMove(item.x, item.y);
                if (item.kind == KeyPress::kClick) {
                    MouseButton(WM_LBUTTONDOWN, item.x, item.y);
                    MouseButton(WM_LBUTTONUP, item.x, item.y);
                } else if (item.kind == KeyPress::kRightClick) {
                    MouseButton(WM_RBUTTONDOWN, item.x, item.y);
                    MouseButton(WM_RBUTTONUP, item.x, item.y);
                }
            }
        }
    });
}

void HeadlessService::FinishRunSettings() {
    if (shotPath_.empty()) return;
    if (!SaveLastFramePng(shotPath_))
        std::fprintf(stderr, "VESK_HEADLESS_SHOT: no frame to write to %s\n", shotPath_.c_str());
    shotPath_.clear();
}

std::string JoinSetting() {
    const char* value = Setting("VESK_HEADLESS_JOIN");
    return value ? value : "";
}

std::string OrdersSetting() {
    const char* value = Current() ? Setting("VESK_HEADLESS_ORDERS") : nullptr;
    return value ? value : "";
}

} // namespace plat::headless
