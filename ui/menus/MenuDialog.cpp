/*
 * Runs the front end as a set of screens, one slot per definition in the menu table, with at most
 * one current. HandleMessage carries out the commands that change the screen, the music or the
 * voice-over and passes other commands to the current screen. Input, Update and Draw reach that
 * screen only while the dialog is visible. A voice-over is queued first and started by a later
 * Update; voiceName_ names the line, and setting it to "None" cancels a waiting line or lets the
 * same one be queued again.
 */
#include "ui/menus/MenuDialog.h"

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "platform/clock.h"
#include "ui/menus/ControlDataTable.h"
#include "ui/menus/MenuServices.h"

namespace {
GEngine* Engine() {
    return gEngineGlobals->game;
}
} // namespace

// With no table or an empty one there are no screens and current_ stays -1, for which
// CurrentScreen gives null. The slots are sized once, so a screen's index equals its definition's.
MenuDialog::MenuDialog(const char* fileName) : fileName_(fileName), voiceName_("None") {
    table_ = MenuTable(fileName);
    if (!table_) return;
    screens_.resize(static_cast<size_t>(table_->DefinitionCount()));
    if (table_->DefinitionCount() == 0) return;
    EnsureScreen(table_->Definition(0)->name.Text());
    current_ = 0;
    if (MenuScreen* s = Screen(0)) s->Show();
}

MenuDialog::~MenuDialog() {
    if (voiceSound_ && Engine()) Engine()->StopSound(voiceSound_, 0);
    // The screens were given a pointer to handler_. As screens_ is declared before it, they would
    // otherwise be destroyed after the handler.
    screens_.clear();
}

void MenuDialog::EnsureScreen(const char* name) {
    const int32_t i = table_ ? table_->FindDefinition(name) : -1;
    // A name outside the table makes no screen.
    if (i < 0 || i >= static_cast<int32_t>(screens_.size())) return;
    if (!screens_[static_cast<size_t>(i)])
        screens_[static_cast<size_t>(i)] = std::make_unique<MenuScreen>(fileName_.Text(), name, this, &handler_);
}

// Does not hide the screen shown so far; HandleMessage does that before calling. An index without
// a definition changes nothing.
void MenuDialog::SwitchScreen(int32_t index) {
    MenuDefinition* d = table_ ? table_->Definition(index) : nullptr;
    if (!d) return;
    EnsureScreen(d->name.Text());
    current_ = index;
    DebugPrint("Menus: screen %s", d->name.Text());
    if (MenuScreen* s = Screen(index)) s->Show();
}

void MenuDialog::PlayMusic(const char* track) {
    if (Menus()) Menus()->SetPromptMusic(track, this);
}

// The navigation flag is taken over even when no sound is queued. A line whose name is still held
// is not restarted; a different one stops the current sound and replaces any line that is waiting.
// Number is a delay in milliseconds: queued at 5000 with 250, the line is due at 5250 and starts
// in the first Update that reads 5251 or later.
void MenuDialog::QueueVoiceOver(const MenuCommand& record) {
    stopOnNavigation_ = record.Flag;
    const Str sound =
        Menus() ? Menus()->DialogSound(record.Text1.Text(), record.Text2.Text(), record.Text3.Text()) : Str();
    if (sound.IsEmpty() || StrEqualNoCase(sound.Text(), voiceName_.Text())) return;
    if (voiceSound_ && Engine()) Engine()->StopSound(voiceSound_, 0);
    voiceName_ = sound;
    voicePending_ = 1;
    voiceDue_ = plat::timeGetTime() + static_cast<uint32_t>(record.Number);
}

void MenuDialog::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    MenuCommand* record = MenuRecordOf(argument1);
    if (!record) return;
    MenuScreen* screen = CurrentScreen();
    switch (record->Action) {
    case 1: {
        // Dropping the name also cancels a line that is still waiting, since Update plays nothing
        // under "None".
        if (stopOnNavigation_) {
            if (voiceSound_ && Engine()) Engine()->StopSound(voiceSound_, 0);
            voiceName_.Assign("None");
        }
        if (!table_) break;
        table_->ClearCurrent();
        const int32_t found = table_->FindDefinition(record->Command.Text());
        if (found < 0) {
            // The name is no top-level definition: the table's current entry, cleared above, is
            // put back and the shown screen gets the command instead.
            table_->SetCurrent(current_);
            if (screen) screen->HandleMessage(code, argument1, argument2);
        } else {
            if (screen) screen->Hide();
            SwitchScreen(found);
        }
        break;
    }
    case 8:
        // Returns to the first definition's screen, building it if needed.
        if (screen) screen->Hide();
        if (table_ && table_->DefinitionCount() > 0) {
            EnsureScreen(table_->Definition(0)->name.Text());
            current_ = 0;
            if (MenuScreen* s = Screen(0)) s->Show();
        }
        break;
    case 10:
        PlayMusic(record->Command.Text());
        break;
    case 11:
        QueueVoiceOver(*record);
        break;
    case 12:
        if (voiceSound_ && Engine()) Engine()->StopSound(voiceSound_, 0);
        voiceName_.Assign("None");
        break;
    default:
        if (screen) screen->HandleMessage(code, argument1, argument2);
        break;
    }
    // A DeleteAfter record goes with the message that carried it.
}

// While visible this returns 1 whatever the screen answered, even with no screen; while hidden it
// returns 0 and passes nothing on. The other input methods follow the same rule.
int32_t MenuDialog::OnLButtonDown(const plat::Point* point) {
    if (!visible_) return 0;
    if (MenuScreen* s = CurrentScreen()) s->OnLButtonDown(point);
    return 1;
}
int32_t MenuDialog::OnMouseMove(const plat::Point* point) {
    if (!visible_) return 0;
    if (MenuScreen* s = CurrentScreen()) s->OnMouseMove(point);
    return 1;
}
int32_t MenuDialog::OnLButtonUp(const plat::Point* point) {
    if (!visible_) return 0;
    if (MenuScreen* s = CurrentScreen()) s->OnLButtonUp(point);
    return 1;
}
// The name is dropped even while the dialog is hidden.
int32_t MenuDialog::OnKeyDown(uint32_t key, uint32_t flags) {
    // A key press forgets the line's name; the sound goes on.
    voiceName_.Assign("None");
    if (!visible_) return 0;
    if (MenuScreen* s = CurrentScreen()) s->OnKeyDown(key, flags);
    return 1;
}
int32_t MenuDialog::OnKeyUp(uint32_t key, uint32_t flags) {
    if (!visible_) return 0;
    if (MenuScreen* s = CurrentScreen()) s->OnKeyUp(key, flags);
    return 1;
}
int32_t MenuDialog::OnChar(uint32_t character, uint32_t flags) {
    if (!visible_) return 0;
    if (MenuScreen* s = CurrentScreen()) s->OnChar(character, flags);
    return 1;
}

void MenuDialog::Update() {
    GEngine* engine = Engine();
    const uint32_t now = plat::timeGetTime();
    // The signed difference survives the clock's wrap: due at 0xFFFFFFF0 and read at 0x10, it is
    // 32 and the line starts. While a line waits, the finished check below is skipped; otherwise
    // the old sound, already stopped, could reset the new line's name to "None" and cancel it.
    if (voicePending_) {
        // Strictly past the due time, as a wrapping difference.
        if (engine && static_cast<int32_t>(now - voiceDue_) > 0) {
            voicePending_ = 0;
            // A key pressed while the line waited forgot its name: there is nothing to play.
            if (!StrEqualNoCase(voiceName_.Text(), "None")) {
                voiceRes_ = engine->FindOrCreateSoundRes(voiceName_.Text(), true);
                voiceSound_ = engine->FindOrCreateSound(voiceRes_, "MenuDialog");
                engine->SetSoundCategory(voiceSound_, 2);
                engine->PlaySound(voiceSound_, 0, nullptr);
            }
        }
    } else if (voiceSound_ && engine && engine->IsSoundDone(voiceSound_)) {
        voiceName_.Assign("None");
    }
    if (visible_)
        if (MenuScreen* s = CurrentScreen()) s->Update();
}

// The visibility checks here and in Show keep the open prompt count balanced: showing twice raises
// it once, and hiding a hidden dialog does not lower it.
void MenuDialog::Hide() {
    if (!visible_) return;
    if (Menus()) Menus()->LowerOpenPromptCount();
    visible_ = 0;
}

void MenuDialog::Show() {
    if (visible_) return;
    if (Menus()) Menus()->RaiseOpenPromptCount();
    visible_ = 1;
}

void MenuDialog::Draw() {
    if (!visible_) return;
    if (MenuScreen* s = CurrentScreen()) s->Draw();
}
