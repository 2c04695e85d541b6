// A custom campaign file from outside: refused, or read with every branch
// leading to a node of the campaign or one of its two ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/app/CampaignList.h"
#include "game/app/Career.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CampaignRecord record;
    if (!record.Parse(text, nullptr)) return 0;
    if (!record.FirstNode()) __builtin_trap();
    for (const CampaignNode* node : record.NumberedNodes()) {
        for (const auto& [number, branch] : node->branches)
            if (!branch.target) __builtin_trap();
    }
    Career career;
    record.Outcome(career);
    record.Advance(CampaignLinks{&career, nullptr, nullptr, nullptr});
    return 0;
}
