/*
 * Keeps a progress dialog as plain state: one mutex-guarded record holds the open handle, its
 * caption and position, and a log of steps. Opening hands out a new handle; caption, position and
 * close calls act only while their handle is the open one, and log a step with the state at that
 * moment. The headless functions copy out or clear that log.
 */
#include <algorithm>
#include <mutex>

#include "platform/progress.h"

namespace plat {

namespace {
struct ProgressState {
    std::mutex mutex;
    ProgressDialog open = 0;
    ProgressDialog last = 0;
    std::string caption;
    int position = 0;
    std::vector<headless::ProgressStep> steps;

    // Call with the mutex held and after the fields are updated, since it copies their present
    // values.
    void Record(headless::ProgressStep::Kind kind) { steps.push_back({kind, caption, position}); }
};

ProgressState& State() {
    static ProgressState state;
    return state;
}
} // namespace

ProgressDialog OpenProgressDialog(HWND, const char* caption) {
    ProgressState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Replaces a dialog that is still open; its old handle is ignored from here on.
    s.open = ++s.last;
    s.caption = caption ? caption : "";
    s.position = 0;
    s.Record(headless::ProgressStep::Open);
    return s.open;
}

void SetProgressCaption(ProgressDialog dialog, const char* caption) {
    ProgressState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (dialog == 0 || dialog != s.open) return;
    s.caption = caption ? caption : "";
    s.Record(headless::ProgressStep::Caption);
}

void SetProgressPosition(ProgressDialog dialog, int position) {
    ProgressState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (dialog == 0 || dialog != s.open) return;
    // 150 becomes 100; a value that changes nothing after clamping is not logged.
    position = std::clamp(position, 0, 100);
    if (position == s.position) return;
    s.position = position;
    s.Record(headless::ProgressStep::Position);
}

void CloseProgressDialog(ProgressDialog dialog) {
    ProgressState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (dialog == 0 || dialog != s.open) return;
    s.open = 0;
    s.Record(headless::ProgressStep::Close);
}

ProgressDialog OpenedProgressDialog() {
    ProgressState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.open;
}

namespace headless {
std::vector<ProgressStep> ProgressSteps() {
    ProgressState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.steps;
}
void ClearProgressSteps() {
    ProgressState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.steps.clear();
}
} // namespace headless

} // namespace plat
