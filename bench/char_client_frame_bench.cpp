// A client frame of 30 remote officers in the test building (the chase toward
// the server's place, the body and its animation, the spine, the inventory)
// on a joined machine, beside the deformation of the same 30 skins to their pose: what the
// characters' own frame adds to the work of showing them.
#include <benchmark/benchmark.h>

#include <vector>

#include "TestWorld.h"
#include "engine/anim/GSkin.h"
#include "engine/render/GTexture.h"
#include "game/characters/Char.h"

namespace {

constexpr int kChars = 30;

// The test building opened and closed by hand outside a test run.
class Crowd : public testworld::TestWorld {
public:
    void TestBody() override {}
    bool Open() {
        SetUp();
        if (!LoadScene()) return false;
        MarkOfficerTexturesLoaded();
        std::vector<Char*> officers;
        for (int i = 0; i < kChars; ++i) {
            // Six rows of five across the hall, clear of each other.
            const std::string origin =
                std::to_string(24 + 40 * (i % 5)) + " 36 " + std::to_string(24 + 40 * (i / 5));
            const std::string name = "officer" + std::to_string(i);
            officers.push_back(AsChar(SpawnServer("VSK", {{"TargetName", name.c_str()},
                                                          {"Origin", origin.c_str()},
                                                          {"Skin", "officer"},
                                                          {"BoundRadius", "12"},
                                                          {"HeightOffGround", "36"},
                                                          {"Type", "1"}})));
        }
        Step();
        // Seen from a joined machine: the copies chase what the host sends instead of taking it.
        queries.host = false;
        for (Char* officer : officers) {
            Char* copy = officer ? AsChar(ClientCopy(*officer)) : nullptr;
            if (!copy || !copy->mSkins[0].Skin()) return false;
            copies.push_back(copy);
        }
        return true;
    }
    void Close() { TearDown(); }
    // Each copy 20 units behind where the server last said it is, walking there.
    void Lag() {
        for (Char* c : copies) {
            c->mPos.value = {c->mCharPos.value.x - 20.0f, c->mCharPos.value.y, c->mCharPos.value.z};
            c->mSentActions.value = 0x1;
        }
    }
    std::vector<Char*> copies;
};

void ClientFrameOurs(benchmark::State& state) {
    Crowd crowd;
    if (!crowd.Open()) {
        state.SkipWithError("the test building or its officers did not load");
        crowd.Close();
        return;
    }
    for (auto _ : state) {
        crowd.Lag();
        for (Char* c : crowd.copies)
            c->UpdateRenderObject(testworld::kFrame);
        benchmark::DoNotOptimize(crowd.copies[0]->mPos.value);
    }
    crowd.Close();
}

void ClientFrameSkinDeform(benchmark::State& state) {
    Crowd crowd;
    if (!crowd.Open()) {
        state.SkipWithError("the test building or its officers did not load");
        crowd.Close();
        return;
    }
    for (Char* c : crowd.copies)
        c->UpdateRenderObject(testworld::kFrame);
    for (auto _ : state) {
        for (Char* c : crowd.copies)
            c->mSkins[0].Skin()->Deform(true);
        benchmark::DoNotOptimize(crowd.copies[0]->mSkins[0].Skin()->positions.data());
    }
    crowd.Close();
}

} // namespace

BENCHMARK(ClientFrameOurs)->Name("client_frame_30/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ClientFrameSkinDeform)->Name("client_frame_30/skin_deform")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
