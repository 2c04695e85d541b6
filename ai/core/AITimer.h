#pragma once
// The small timers a brain paces itself with: free since a time, waiting for
// the answer to a posted entity message, held, or blocked until a time. The
// speech timer adds the throttle of how often a character may speak.
#include <cstdint>

class AICharacter;

class AITimer {
public:
    enum Mode : uint8_t { kIdle = 0, kFree = 1, kWaiting = 2, kHeld = 3, kBlocked = 4 };

    void Init();
    void SetFree(float time);
    void SetUntil(float time);
    // Waiting again (or while a block lasts) keeps the wait's age: since = 2 x time - until.
    void BeginWait(float time, uint32_t serial);
    // True once a block is over (strictly after its until-time); with reset the timer is then free.
    bool CheckUntil(float time, bool reset);
    bool IsOver(float time) const;

    uint8_t mode = kIdle;
    uint32_t message = 0;
    float until = 0.0f;
    float since = 0.0f;
};

// The speech timer: the last throttle check, whether the line being spoken
// was urgent, and the line counter.
class AISpeechTimer : public AITimer {
public:
    void Init();
    // The throttle: at most one check a second (a second call at the same
    // instant passes); class 0 very rare .. 4 very often; other classes never.
    bool MaySpeak(float time, int8_t frequencyClass);

    float lastCheck = -999.0f;
    uint8_t urgent = 0;
    uint16_t lineCounter = 0;
};

// Speaks a line for the brain's character (the dialog player picks it by the
// key, with the verb "RANDOM"); false when the speaker is still busy. An
// urgent line interrupts one that was not.
bool SaySpeech(AICharacter& brain, float time, const char* key, uint8_t urgent);
