/*
 * Joins the pairs whose keys are not numbers into one text and starts the effects named by the
 * numbered keys with it, so 0=Smoke, 1=Spark and Size=2 start both with "Size=2".
 */
#include "game/app/MultiEffects.h"

#include <string>

#include "game/app/GameClient.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"

namespace {

// How many Start calls are running inside one another, over all instances. It is raised after the
// early returns, so they need not lower it.
int gNesting = 0;

bool IsNumber(const char* key) {
    for (const char* c = key; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

} // namespace

void MultiEffects::Start(const GVector* position, const GVector* direction, const EntityParams* parameters) {
    if (!parameters || gNesting >= kMaxNesting) return;
    std::string passed;
    const int32_t count = parameters->Count();
    for (int32_t i = 0; i < count; ++i) {
        const char* key = parameters->GetKey(i);
        if (!key || IsNumber(key)) continue;
        if (!passed.empty()) passed += ',';
        passed += key;
        passed += '=';
        passed += parameters->GetValue(i) ? parameters->GetValue(i) : "";
    }
    auto* client = dynamic_cast<GameClient*>(TheClientGame());
    if (!client) return;
    const GVector origin{0, 0, 0};
    ++gNesting;
    // The numbers tried stay below the pair count: a gap is skipped, but "5" among three pairs is
    // not looked up.
    for (int32_t i = 0; i < count; ++i) {
        int found = 0;
        const char* name = parameters->GetString(std::to_string(i).c_str(), &found);
        if (found)
            client->StartNamedEffect(name, position ? *position : origin, direction ? *direction : origin,
                                     passed.empty() ? nullptr : passed.c_str());
    }
    --gNesting;
}
