// The options screen's steppers and value texts, and the resolution and adapter steps.
#include <algorithm>
#include <cstdio>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/display/DisplayMode.h"
#include "game/app/Preferences.h"
#include "game/data/StringLookup.h"

namespace {

// Steps the option values up and down and turns them into text for display. Volumes are passed to
// the engine as soon as they change, while detail, difficulty, blood, brightness, mouse and AI
// times change only the member. Adapter and resolution are tied together: the adapter decides
// which display modes count as usable, so StepAdapter ends by running StepResolution. The engine
// pointer may be null, and the callers test for it, but gEngineGlobals itself must already be set.
GEngine* Engine() {
    return gEngineGlobals->game;
}

// Steps that run past either end come round to the other (0..2).
int32_t Wrap3(int32_t value) {
    // Detail 2 stepped up gives 3 and becomes 0; 0 stepped down gives -1 and becomes 2.
    return value > 2 ? 0 : value < 0 ? 2 : value;
}

// The format must take the number first and the text second. A format with only the number ignores
// the extra argument, and a result over 299 characters is cut.
Str Formatted(const char* format, int32_t value, const char* text = "") {
    char buffer[300];
    std::snprintf(buffer, sizeof buffer, format, value, text);
    return Str(buffer);
}

} // namespace

void Preferences::IncreaseOption(int32_t option) {
    GEngine* engine = Engine();
    switch (option) {
    case kOptResolution:
        StepResolution(+1);
        break;
    case kOptAdapter:
        StepAdapter(+1);
        break;
    case kOptDetail:
        detail = Wrap3(detail + 1);
        break;
    case kOptSoundVolume:
        // The clamp also catches values off the grid of five: 98 goes to 103 and is held at 100.
        soundVolume = std::clamp(soundVolume + 5, 0, 100);
        if (engine) engine->SetSoundCategoryVolume(0, soundVolume);
        break;
    case kOptMusicVolume:
        musicVolume = std::clamp(musicVolume + 5, 0, 100);
        if (engine) engine->SetSoundCategoryVolume(1, musicVolume);
        break;
    case kOptDialogVolume:
        dialogVolume = std::clamp(dialogVolume + 5, 0, 100);
        // One dialog setting drives two sound categories, 2 and 3, which must get the same value
        // to stay level.
        if (engine) {
            engine->SetSoundCategoryVolume(2, dialogVolume);
            engine->SetSoundCategoryVolume(3, dialogVolume);
        }
        break;
    case kOptDifficulty:
        difficulty = Wrap3(difficulty + 1);
        break;
    case kOptBlood:
        blood = !blood;
        break;
    case kOptBrightness:
        brightness = std::clamp(brightness + 5, 0, 100);
        break;
    case kOptInvertMouse:
        invertMouse = !invertMouse;
        break;
    case kOptMouseSensitivity:
        mouseSensitivity += 0.0005f;
        // The limit sits above 0.01 so that rounding gathered over many steps doesn't trip it
        // early. The value set is a hair over 0.01 because GetOptionText cuts off the fraction:
        // 0.010001 shows as 100, where 0.01f would show as 99.
        if (mouseSensitivity > 0.0101f) mouseSensitivity = 0.010001f;
        if (mouseSensitivity < 0.0005f) mouseSensitivity = 0.0005f;
        break;
    case kOptAIOfficerTime:
        aiOfficerTime = std::clamp(aiOfficerTime + 1, 1, 20);
        break;
    case kOptAISuspectTime:
        aiSuspectTime = std::clamp(aiSuspectTime + 1, 1, 20);
        break;
    default:
        break;
    }
}

void Preferences::DecreaseOption(int32_t option) {
    GEngine* engine = Engine();
    switch (option) {
    case kOptResolution:
        StepResolution(-1);
        break;
    case kOptAdapter:
        StepAdapter(-1);
        break;
    case kOptDetail:
        detail = Wrap3(detail - 1);
        break;
    case kOptSoundVolume:
        soundVolume = std::clamp(soundVolume - 5, 0, 100);
        if (engine) engine->SetSoundCategoryVolume(0, soundVolume);
        break;
    case kOptMusicVolume:
        musicVolume = std::clamp(musicVolume - 5, 0, 100);
        if (engine) engine->SetSoundCategoryVolume(1, musicVolume);
        break;
    case kOptDialogVolume:
        dialogVolume = std::clamp(dialogVolume - 5, 0, 100);
        if (engine) {
            engine->SetSoundCategoryVolume(2, dialogVolume);
            engine->SetSoundCategoryVolume(3, dialogVolume);
        }
        break;
    case kOptDifficulty:
        difficulty = Wrap3(difficulty - 1);
        break;
    // A switch has two states, so stepping down does the same as stepping up.
    case kOptBlood:
        blood = !blood;
        break;
    case kOptBrightness:
        brightness = std::clamp(brightness - 5, 0, 100);
        break;
    case kOptInvertMouse:
        invertMouse = !invertMouse;
        break;
    case kOptMouseSensitivity:
        mouseSensitivity -= 0.0005f;
        if (mouseSensitivity > 0.0101f) mouseSensitivity = 0.010001f;
        // From 0.0005 a step down lands near zero and is brought back, so the lowest value shown
        // is 5.
        if (mouseSensitivity < 0.0005f) mouseSensitivity = 0.0005f;
        break;
    case kOptAIOfficerTime:
        aiOfficerTime = std::clamp(aiOfficerTime - 1, 1, 20);
        break;
    case kOptAISuspectTime:
        aiSuspectTime = std::clamp(aiSuspectTime - 1, 1, 20);
        break;
    default:
        break;
    }
}

Str Preferences::GetOptionText(int32_t option) const {
    switch (option) {
    case kOptResolution: {
        char buffer[40];
        // Two numbers of at most 11 characters and the separator take 25, so the buffer can't cut
        // the text.
        std::snprintf(buffer, sizeof buffer, "%d X %d", resWidth, resHeight);
        return Str(buffer);
    }
    case kOptAdapter: {
        GEngine* engine = Engine();
        // The names belong to the engine. Without one, or with an adapter outside 1 to 3, Str is
        // built from null.
        if (adapter == 1) return Str(engine ? engine->secondary3DName : nullptr);
        if (adapter == 2) return Str(engine ? engine->primary3DName : nullptr);
        return Str(adapter == 3 ? LookupString("pref_adapter_software") : nullptr);
    }
    case kOptDetail:
        // Any value other than 0 and 1 reads as high; the difficulty text below treats its last
        // case the same way.
        return Str(LookupString(detail == 0   ? "pref_detail_low"
                                : detail == 1 ? "pref_detail_med"
                                              : "pref_detail_high"));
    case kOptSoundVolume:
        return Formatted("%d%%", soundVolume);
    case kOptMusicVolume:
        return Formatted("%d%%", musicVolume);
    case kOptDialogVolume:
        return Formatted("%d%%", dialogVolume);
    case kOptBrightness:
        return Formatted("%d%%", brightness);
    case kOptDifficulty:
        return Str(LookupString(difficulty == 0   ? "pref_diff_easy"
                                : difficulty == 1 ? "pref_diff_med"
                                                  : "pref_diff_hard"));
    case kOptBlood:
        return Str(LookupString(blood ? "pref_blood_on" : "pref_blood_off"));
    case kOptInvertMouse:
        return Str(LookupString(invertMouse ? "pref_inv_mouse_on" : "pref_inv_mouse_off"));
    case kOptMouseSensitivity:
        // In double, as the value is shown: 0.005f is a hair under 0.005 and shows as 49.
        return Formatted("%d", static_cast<int32_t>(static_cast<double>(mouseSensitivity) * 10000.0));
    case kOptAIOfficerTime:
        return Formatted("%d %s", aiOfficerTime, LookupString("pref_milliseconds"));
    case kOptAISuspectTime:
        return Formatted("%d %s", aiSuspectTime, LookupString("pref_milliseconds"));
    default:
        return Str();
    }
}

void Preferences::StepResolution(int32_t direction) {
    GEngine* engine = Engine();
    const PtrArray* modes = engine ? &engine->displayModes : nullptr;
    const int32_t count = modes ? modes->Count() : 0;
    // Adapters 1 and 2 match display modes of the same kind number, while software (3) shares kind
    // 2 with the primary adapter.
    const uint32_t kind = adapter == 3 ? 2u : static_cast<uint32_t>(adapter);
    const auto usable = [&](int32_t i) {
        const auto* mode = static_cast<const DisplayMode*>(modes->At(i));
        return mode && mode->kind == kind && mode->threeD;
    };
    int32_t at = -1;
    // Finds the first usable mode of the current size. Without an engine the count is 0, so the
    // null list is never touched.
    for (int32_t i = 0; i < count && at < 0; ++i) {
        const auto* mode = static_cast<const DisplayMode*>(modes->At(i));
        if (usable(i) && static_cast<int32_t>(mode->width) == resWidth &&
            static_cast<int32_t>(mode->height) == resHeight)
            at = i;
    }
    // Leaving here also guarantees that the count below is above 0, which the remainder needs.
    if (at < 0) {
        resWidth = 640;
        resHeight = 480;
        return;
    }
    const int32_t step = direction < 0 ? -1 : 1;
    int32_t i = at;
    do {
        // Adding the count keeps the index from going negative: with 5 modes, stepping down from 0
        // gives (0 - 1 + 5) % 5 = 4.
        i = (i + step + count) % count;
    } while (i != at && !usable(i));
    const auto* mode = static_cast<const DisplayMode*>(modes->At(i));
    resWidth = static_cast<int32_t>(mode->width);
    resHeight = static_cast<int32_t>(mode->height);
}

void Preferences::StepAdapter(int32_t direction) {
    GEngine* engine = Engine();
    const bool primary = engine && engine->primary3DName;
    const bool secondary = engine && engine->secondary3DName;
    const bool forward = direction > 0;
    // Forward runs 3, 2, 1 and back to 3; backward runs the other way. A hardware adapter whose
    // name the engine lacks is passed over, and software is what remains when neither has one. An
    // adapter still at 0 is not stepped and does not count as chosen.
    switch (adapter) {
    case 1:
        adapter = forward ? 3 : primary ? 2 : 3;
        break;
    case 2:
        adapter = forward ? (secondary ? 1 : 3) : 3;
        break;
    case 3:
        if (forward)
            adapter = primary ? 2 : secondary ? 1 : 3;
        else
            adapter = secondary ? 1 : primary ? 2 : 3;
        break;
    default:
        return;
    }
    adapterChosen = true;
    if (engine) engine->SelectRenderer(adapter);
    // Must come after the adapter has changed, since StepResolution filters the modes by it. With
    // usable widths 640, 800 and 1024 and 800 current, the first call goes to 1024 and the second
    // returns to 800.
    StepResolution(+1);
    StepResolution(-1);
}
