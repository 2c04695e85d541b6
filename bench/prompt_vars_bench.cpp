// One frame of a prompt whose 100 controls are bound to prompt variables: the
// bindings, which look their names up once, beside the literal reading of the
// table's lookup, which scans the 314 names and tests the second pass's
// tokens on every call. Half the names are late rows, a tenth are families
// outside the table (the scan's worst cases).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data/Str.h"
#include "ui/prompts/ControlBinding.h"
#include "ui/prompts/PromptVars.h"

namespace {

constexpr int kControls = 100;

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < kControls; ++i) {
        if (i % 10 == 9)
            names.push_back("debriefdm_name" + std::to_string(i % 13));
        else
            names.push_back(PromptVarTable[(i * 37 + 150) % kPromptVarCount].name);
    }
    return names;
}

struct Frame {
    std::vector<std::string> names = Names();
    std::vector<Str> cells = std::vector<Str>(kControls);
    std::vector<std::unique_ptr<ControlBinding>> bindings;
    Frame() {
        for (int i = 0; i < kControls; ++i)
            bindings.push_back(std::make_unique<ControlBinding>(names[i].c_str(), PromptVarSlot::Text(&cells[i])));
    }
};

void BM_SyncFrame_Ours(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        for (auto& binding : frame.bindings)
            binding->Sync();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_SyncFrame_Ours)->Name("sync_100_bound_controls/ours");

// Every call finds its row and its families again, as the table's own reading does.
void BM_SyncFrame_LiteralScan(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        for (int i = 0; i < kControls; ++i)
            ExchangePromptVar(frame.names[i].c_str(), PromptVarSlot::Text(&frame.cells[i]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_SyncFrame_LiteralScan)->Name("sync_100_bound_controls/literal_scan");

} // namespace

BENCHMARK_MAIN();
