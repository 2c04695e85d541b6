#pragma once
// The small modeless dialog a program shows while it loads: a caption and one
// progress bar from 0 to 100. The headless backend records every step; the
// SDL backend keeps the state and draws nothing of its own (the loading runs
// before the first frame and is short).
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// 0 when none is open.
using ProgressDialog = int;

// Opens the dialog at position 0 with the caption; one dialog at a time, a second open replaces the first.
ProgressDialog OpenProgressDialog(HWND owner, const char* caption);
// Both ignore a dialog that is not the open one.
void SetProgressCaption(ProgressDialog dialog, const char* caption);
// Kept within 0..100; repaints at once.
void SetProgressPosition(ProgressDialog dialog, int position);
void CloseProgressDialog(ProgressDialog dialog);
// The open dialog, or 0.
ProgressDialog OpenedProgressDialog();

namespace headless {
struct ProgressStep {
    enum Kind { Open, Caption, Position, Close } kind;
    std::string caption; // the caption after the step
    int position;        // the bar after the step
};
// The steps since the last clear; a position equal to the last one is no step.
std::vector<ProgressStep> ProgressSteps();
void ClearProgressSteps();
} // namespace headless

} // namespace plat
