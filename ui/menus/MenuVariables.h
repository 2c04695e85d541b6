#pragma once
// The live values the menu screens show, named by a subject and an attribute
// from the menu file: an officer's names, portrait, medals and loadout, the
// mission's statistics and reports, the key bound to a game command. One
// object for the whole run; its values come from the installed services.
#include <cstdint>

#include "engine/GResource.h"
#include "game/data/Str.h"

class MenuVariables {
public:
    static constexpr int32_t kUnknownType = 46;

    Str GetMenuString(const char* key);
    void SetMenuString(const char* key, const char* text);
    Str GetMenuVariableText(const char* subject, const char* attribute);
    ResourceHandle GetVariableSprite(const char* subject, const char* attribute);
    int32_t GetVariableSpriteFrameCount(const char*, const char*) { return 1; }
    int32_t GetVariableFrame(const char* subject, const char* attribute);
    Str GetVariableMovie(const char* screen, const char* variable);
    void OnVariableMovieDone(const char* screen, const char* variable);
    Str GetVoiceNounText(const char* screen, const char* variable);
    Str GetVoiceVerbText(const char* screen, const char* variable);
    Str GetVoiceCaseText(const char* screen, const char* variable);
    ResourceHandle GetTabHighlightSprite(int32_t officer, int32_t current);
    const char* GetPrimaryWeaponName();
    const char* GetTacticalItemName() const;
    const char* GetGearItemName() const;
    void NextTacticalItem();
    void PrevTacticalItem();
    void NextGearItem();
    void PrevGearItem();
    Str BuildMissionReport(const char* mission);
    Str BuildLeadershipReport();

    // The officer index of a subject: "Current" is currentOfficer; -1 when unknown.
    int32_t ResolveSubject(const char* subject) const;
    // The type and argument of an attribute; kUnknownType when not found.
    static int32_t AttributeType(const char* attribute, int32_t* argument = nullptr);

    int32_t currentOfficer = 68;
    int32_t tacticalIndex = 0;
    int32_t gearIndex = 0;
    int32_t medalMovieState = 0;
    // The last "Main" movie drawn (the first draw never repeats 0 either).
    int32_t lastMainMovie = 0;
    // Seed of the "Main" movie's generator.
    uint32_t movieSeed = 1;

private:
    Str VoiceText(const char* screen, const char* variable, const char* suffix);
};

MenuVariables& TheMenuVariables();

void NextPlayerPersonality();
void PrevPlayerPersonality();
