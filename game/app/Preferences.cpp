#include "game/app/Preferences.h"

Preferences::Preferences() {
    officerProfiles.SetOwnsElements(true);
}

Preferences::~Preferences() {
    delete[] customChat;
}

int Preferences::Load(const char*, bool) {
    return 0;
}
int Preferences::Save() {
    return 0;
}
void Preferences::Apply() {}
void Preferences::IncreaseOption(int32_t) {}
void Preferences::DecreaseOption(int32_t) {}
Str Preferences::GetOptionText(int32_t) const {
    return Str();
}
void Preferences::StepResolution(int32_t) {}
void Preferences::StepAdapter(int32_t) {}
void Preferences::LoadCustomChat(const char*) {}
void Preferences::SetCustomChatName(int32_t, int32_t, const char*) {}
void Preferences::SetCustomChatText(int32_t, int32_t, const char*) {}
void Preferences::SetCustomChatSound(int32_t, int32_t, const char*) {}
void Preferences::SetCustomChatSendTo(int32_t, int32_t, int32_t) {}
const char* Preferences::GetCustomChatName(int32_t, int32_t) const {
    return nullptr;
}
const char* Preferences::GetCustomChatText(int32_t, int32_t) const {
    return nullptr;
}
const char* Preferences::GetCustomChatSound(int32_t, int32_t) const {
    return nullptr;
}
int32_t Preferences::GetCustomChatSendTo(int32_t, int32_t) const {
    return 0;
}
