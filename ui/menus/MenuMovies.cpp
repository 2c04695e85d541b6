/*
 * Plays the movies of menu screens and requests their voice-overs. A fixed movie loops because
 * Update restarts it whenever it has ended. A variable movie runs in a cycle: a refresh record
 * makes it look up its name and start, Update notices when both picture and speech are done and
 * posts the end actions, and a later refresh looks up the next name. The voice-over element plays
 * nothing itself but posts a request when shown.
 */
#include "ui/menus/MenuMovies.h"

#include <cstring>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "ui/menus/MenuServices.h"
#include "ui/menus/MenuVariables.h"

namespace {
constexpr uint32_t kEscape = 27, kSpace = 32;

GEngine* Engine() {
    return gEngineGlobals->game;
}

// No sound counts as finished, so a silent movie ends with its picture. Callers check Engine()
// first.
bool SoundDone(ResourceHandle sound) {
    return !sound || Engine()->IsSoundDone(sound);
}

// The first action set wins; a later record is deleted because ownership was already handed over.
// The stored record is posted repeatedly, so it must not carry DeleteAfter 1, or the first message
// would free what the action still holds.
void SetAction(MenuAction& action, uintptr_t target, int32_t code, MenuCommand* record) {
    if (action.record) {
        delete record;
        return;
    }
    action.receiver = target;
    action.code = code;
    action.record.reset(record);
}

// The spoken citation of a medal movie; null for none.
const char* Citation(const char* movie, int32_t firstMedal, int32_t secondMedal) {
    // A second medal of 3 silences the three single-medal movies, leaving the speech to the medal1
    // movie, which goes by the first medal. With first 2 and second 3, medal3 is silent and medal1
    // speaks "STAR_CITATION".
    const bool secondIsUnit = secondMedal == 3;
    if (StrEqualNoCase(movie, "medal4_crop_final.avi")) return secondIsUnit ? nullptr : "MEDAL_VALOR";
    if (StrEqualNoCase(movie, "medal2_crop_final.avi")) return secondIsUnit ? nullptr : "POLICE_MEDAL";
    if (StrEqualNoCase(movie, "medal3_crop_final.avi")) return secondIsUnit ? nullptr : "POLICE_STAR";
    if (StrEqualNoCase(movie, "medal1_crop_final.avi"))
        return firstMedal == 0   ? "VALOR_CITATION"
               : firstMedal == 1 ? "MEDAL_CITATION"
               : firstMedal == 2 ? "STAR_CITATION"
                                 : "UNIT_CITATION";
    return nullptr;
}
} // namespace

MenuMovie::MenuMovie(const plat::Point& position, const char* movie) : UIElement(position) {
    if (Engine()) movie_ = Engine()->FindOrCreateMovie(movie, false, false);
}

MenuMovie::~MenuMovie() {
    if (Engine()) Engine()->StopMovie(movie_, 0);
}

void MenuMovie::Show() {
    stopped_ = 0;
    // A repeated Show must not restart a movie that is already on screen.
    if (visible_ || !Engine()) return;
    visible_ = 1;
    Engine()->PlayMovie(movie_, Engine()->screenSprite, {x_, y_}, 0, nullptr, 0, 0);
}

void MenuMovie::Update() {
    if (Engine() && visible_ && !stopped_ && Engine()->IsMovieDone(movie_))
        Engine()->PlayMovie(movie_, Engine()->screenSprite, {x_, y_}, 0, nullptr, 0, 0);
}

void MenuMovie::Hide() {
    if (Engine()) Engine()->StopMovie(movie_, 0);
    visible_ = 0;
}

// Unlike Hide, this leaves a mark that IsStopped reports until the next Show.
void MenuMovie::Stop() {
    stopped_ = 1;
    Hide();
}

void MenuMovie::Skip() {
    if (Engine() && !Engine()->IsMovieDone(movie_) && !stopped_) Stop();
}

int32_t MenuMovie::OnKeyDown(uint32_t key, uint32_t) {
    if (visible_ && (key == kEscape || key == kSpace)) Skip();
    // Returning 0 leaves the key unclaimed, so the screen goes on offering it to its other
    // controls.
    return 0;
}

void MenuMovie::Draw() {
    if (visible_ && Engine()) Engine()->UpdateMovie(movie_);
}

MenuVariableMovie::MenuVariableMovie(const plat::Point& position, const char* subject, const char* attribute)
    : UIElement(position), subject_(subject), attribute_(attribute) {}

MenuVariableMovie::~MenuVariableMovie() {
    // Stop uses the engine unchecked, hence the test here and in Hide.
    if (Engine()) Stop();
}

void MenuVariableMovie::SetEndAction(uintptr_t target, int32_t code, MenuCommand* record) {
    SetAction(end1_, target, code, record);
}

void MenuVariableMovie::SetEndAction2(uintptr_t target, int32_t code, MenuCommand* record) {
    SetAction(end2_, target, code, record);
}

void MenuVariableMovie::Start() {
    Engine()->PlayMovie(movie_, Engine()->screenSprite, {x_, y_}, 0, nullptr, 0, 0);
    if (sound_) Engine()->PlaySound(sound_, 0, nullptr);
}

void MenuVariableMovie::SetMovie(const char* name) {
    GEngine* engine = Engine();
    if (!engine) return;
    if (StrEqualNoCase(name, "None")) {
        Stop();
        return;
    }
    movie_ = engine->FindOrCreateMovie(name, false, false);
    // Refreshes arrive often, so a movie or citation still running is left alone and not started
    // again.
    if (!engine->IsMovieDone(movie_) || !SoundDone(sound_)) return;
    MenuServices* services = Menus();
    Str spoken;
    if (services) {
        MenuCareer& career = services->Career();
        const int32_t downed = career.GetMissionStat(13, 68, "");
        // Two medals share one value, the first in the low 16 bits and the second in the high 16.
        // For example 0x00030001 gives first 1 and second 3.
        const uint32_t medals = static_cast<uint32_t>(career.GetMissionStat(20, 68, ""));
        const int32_t first = static_cast<int32_t>(medals & 0xFFFF), second = static_cast<int32_t>(medals >> 16);
        if (const char* citation = Citation(name, first, second)) {
            const Str line = services->DialogSound(citation, "ALL", downed > 0 ? "DEAD" : "ALIVE");
            if (!line.IsEmpty()) {
                sound_ =
                    engine->FindOrCreateSound(engine->FindOrCreateSoundRes(line.Text(), true), "[menu_movie_dialog]");
                spoken = line;
            }
        }
    }
    if (movie_) {
        visible_ = 1;
        if (engine->IsMovieDone(movie_) && SoundDone(sound_)) {
            DebugPrint("Menus: movie %s%s%s", name, spoken.IsEmpty() ? "" : " with ", spoken.Text());
            Start();
        }
    }
}

void MenuVariableMovie::HandleMessage(uint32_t, uintptr_t argument1, uintptr_t) {
    const MenuCommand* record = MenuRecordOf(argument1);
    // MenuScreen sends Action 5 to its controls ahead of every record it handles, so the name is
    // looked up again each time.
    if (record && (record->Action == 5 || record->Action == 13))
        SetMovie(TheMenuVariables().GetVariableMovie(subject_.Text(), attribute_.Text()).Text());
}

void MenuVariableMovie::Show() {
    visible_ = 1;
    if (movie_ && Engine() && Engine()->IsMovieDone(movie_) && SoundDone(sound_)) Start();
}

// The end needs both picture and sound to be done. The variables are told before the records go
// out, so a lookup those records cause comes after the update. While the finished handles stay
// set, each further Update reports again.
void MenuVariableMovie::Update() {
    if (!movie_ || !Engine() || !Engine()->IsMovieDone(movie_) || !SoundDone(sound_)) return;
    TheMenuVariables().OnVariableMovieDone(subject_.Text(), attribute_.Text());
    end1_.Post();
    end2_.Post();
}

// Clearing the handles keeps Update from reporting an end, which is the difference from Skip.
// After Hide, Show therefore has nothing to play until a refresh finds a movie again.
void MenuVariableMovie::Stop() {
    if (movie_) Engine()->StopMovie(movie_, 0);
    if (sound_) Engine()->StopSound(sound_, 0);
    movie_ = 0;
    sound_ = 0;
}

void MenuVariableMovie::Skip() {
    if (!Engine()) return;
    if ((movie_ && !Engine()->IsMovieDone(movie_)) || !SoundDone(sound_)) {
        // The handles stay, so the next update reports the end.
        Engine()->StopMovie(movie_, 0);
        if (sound_) Engine()->StopSound(sound_, 0);
    }
}

void MenuVariableMovie::Hide() {
    visible_ = 0;
    if (Engine()) Stop();
}

int32_t MenuVariableMovie::OnKeyDown(uint32_t key, uint32_t) {
    if (visible_ && (key == kEscape || key == kSpace)) Skip();
    return 0;
}

void MenuVariableMovie::Draw() {
    if (movie_ && Engine()) Engine()->UpdateMovie(movie_);
}

MenuVoiceOver::MenuVoiceOver(const char* subject, const char* attribute, uint8_t stopOnNavigation, int32_t delay)
    : subject_(subject), attribute_(attribute), stopOnNavigation_(stopOnNavigation), delay_(delay) {}

// The three texts are looked up at each showing, so the request follows the current variables.
// Without a target nothing is sent; otherwise the record goes with its message.
void MenuVoiceOver::Show() {
    if (!target_) return;
    MenuVariables& v = TheMenuVariables();
    auto* record = new MenuCommand("None", "None", 11, 0, 1);
    record->Text1 = v.GetVoiceNounText(subject_.Text(), attribute_.Text());
    record->Text2 = v.GetVoiceVerbText(subject_.Text(), attribute_.Text());
    record->Text3 = v.GetVoiceCaseText(subject_.Text(), attribute_.Text());
    record->Flag = stopOnNavigation_;
    record->Number = delay_;
    PostMenuCommand(target_, 0, record);
}
