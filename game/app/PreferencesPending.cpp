// Key bindings and officer profiles of the preferences, until their own files land.
#include "game/app/Preferences.h"

// A button outside 0 to kGameButtons - 1 gives 0 instead of reading past buttonKeys, so a result
// of 0 cannot be told from a button whose stored word is 0.
int32_t Preferences::GetIndexedWord(int32_t button) const {
    return button >= 0 && button < kGameButtons ? static_cast<int32_t>(buttonKeys[button]) : 0;
}
Str Preferences::GetButtonBindingText(int32_t, Str&) const {
    return Str();
}
int Preferences::BindCommandKey(int32_t, int32_t, Str&) {
    return 0;
}
void Preferences::ResetKeyBindings() {}
void Preferences::RebuildKeyMap() {}
void Preferences::LoadOfficerProfiles() {}
void Preferences::SaveOfficerProfiles() {}
// Callers must test the result before using it.
OfficerProfile* Preferences::GetActiveOfficerProfile() {
    return nullptr;
}
void Preferences::SelectOfficerProfile(OfficerProfile*) {}
void Preferences::SelectOfficerProfileByIndex(int32_t) {}
void Preferences::SetDefaultProfileNames() {}
void Preferences::RemoveOfficerProfile(OfficerProfile*) {}
