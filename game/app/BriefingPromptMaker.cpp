/*
 * Lets the HUD open briefing prompts through two installed function pointers, and prepares what
 * those prompts show. The page text combines summary bytes from the server with the local career's
 * objectives table, and host codes reach an open prompt as posted messages. The maker pointers are
 * shared by the whole process and stay null until SetBriefingPromptMakers is called.
 */
#include "game/app/BriefingPromptMaker.h"

#include <cstring>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/RegisteredObject.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/MissionRecord.h"
#include "game/app/ObjectivesPage.h"
#include "game/data/MODataTable.h"

namespace {

ObjectivesPromptMaker sObjectives = nullptr;
ResultPromptMaker sResult = nullptr;

} // namespace

void SetBriefingPromptMakers(ObjectivesPromptMaker objectives, ResultPromptMaker result) {
    sObjectives = objectives;
    sResult = result;
}

PromptBase* MakeObjectivesPrompt(const char* text) {
    // Makers get an empty string in place of null text.
    return sObjectives ? sObjectives(text ? text : "") : nullptr;
}

PromptBase* MakeResultPrompt(uint32_t result, const char* text, bool host, bool networkGame) {
    return sResult ? sResult(result, text ? text : "", host, networkGame) : nullptr;
}

void PostHostPromptCode(const RegisteredObject* stack, uint32_t code) {
    MessageDispatcher* dispatcher = gEngineGlobals ? gEngineGlobals->dispatcher : nullptr;
    if (!stack || !dispatcher) return;
    // The stack is addressed by registry index and serial, not by pointer, and the host mark
    // travels as the first argument.
    dispatcher->PostObjectMessage(
        new GameMessage(stack->RegistryIndex(), stack->Serial(), code, kPromptCodeFromHost, 0, 0));
}

Str BuildMissionPageText(const uint8_t* header, const uint8_t* summaries, uint32_t count, bool final) {
    ObjectivesPageInput input;
    // Zero-filled, so a missing header reads as a summary of zeros.
    uint8_t head[kMissionSummaryHeaderSize] = {};
    if (header) std::memcpy(head, header, sizeof head);
    input.stats.Read(head);
    // Without summaries the list is empty whatever the count says, so the copy loop never reads
    // from null.
    std::vector<ObjectiveSummary> statuses(summaries ? count : 0);
    for (size_t i = 0; i < statuses.size(); ++i)
        std::memcpy(statuses[i].bytes, summaries + i * kObjectiveSummarySize, kObjectiveSummarySize);
    GameApp* app = TheGameApp();
    input.objectives = app && app->career ? app->career->Objectives() : nullptr;
    // Only the objectives both the table and the summaries have are shown.
    const int32_t known = input.objectives ? input.objectives->Count() : 0;
    // Takes the smaller count: 5 summaries against a table of 3 objectives show 3, and no table
    // shows none.
    input.count = static_cast<int32_t>(statuses.size()) < known ? static_cast<int32_t>(statuses.size()) : known;
    // Points into the local vector, which lives until the text is built.
    input.statuses = statuses.data();
    input.final = final;
    Str text;
    BuildObjectivesText(input, text);
    return text;
}

int32_t CurrentMissionResult() {
    GameApp* app = TheGameApp();
    Career* career = app ? app->career : nullptr;
    // Any missing link in the chain gives 0, undecided; a record implies that the career is there
    // too.
    MissionRecord* record = career ? career->CurrentRecord() : nullptr;
    return record ? static_cast<int32_t>(career->GetMissionResult(record)) : 0;
}
