#pragma once
// The navigation debug file "AIDebug.txt" in the working directory: one
// process-wide handle, opened once, written through and flushed.
class AIDebugLog {
public:
    // Keeps the first handle when one is open.
    static void Open();
    static void Close();
    // Nothing without an open file.
    static void Write(const char* text);
    static bool IsOpen();
};
