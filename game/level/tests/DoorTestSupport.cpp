/*
 * Builds the world the door and trigger tests run in and records what a door does to its
 * surroundings. DoorWorld installs its own sound assets, services and sound sender over the base
 * world's before a test and withdraws them afterwards. Commands sent to a probe end up in one log
 * that outlives a single test, so each set-up empties it.
 */
#include "DoorTestSupport.h"

#include "engine/EngineGlobals.h"
#include "engine/render/GTexture.h"
#include "engine/sound/GSound.h"
#include "engine/sound/GSoundRes.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableAssets.h"
#include "game/entity/EntityGames.h"

namespace doortest {

namespace {

class DoorProbe : public actor {
public:
    int HandleCommand(const char* const* words, int count, const EntityMessage*) override {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? " " : "") + std::string(words[i]);
        ProbeLog().push_back(std::string(GetName()) + ":" + text);
        return 1;
    }
};
PluginRegistration<GameEntity, DoorProbe> gProbePlugin(kPluginEntity, "doorprobe", 9301);

} // namespace

std::vector<std::string>& ProbeLog() {
    static std::vector<std::string> log;
    return log;
}

int ProbeCount(const char* name) {
    // The colon closes the name, so a count for p1 leaves out the lines of p10.
    const std::string prefix = std::string(name) + ":";
    int n = 0;
    for (const std::string& line : ProbeLog())
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

void DoorWorld::SetUp() {
    // The base comes first because the assets and services below are built on its engine and
    // services.
    TestWorld::SetUp();
    assets = std::make_unique<NamedSoundAssets>(*engine);
    naming = std::make_unique<NamingServices>(services);
    SetVarServices(naming.get());
    SetTableAssets(assets.get());
    ProbeLog().clear();
    door::ResetBreachDistance();
    server.standard[static_cast<int>(StandardEntity::kSoundSender)] = &serverSounds;
}

void DoorWorld::TearDown() {
    // The order matters: the sender and the naming services are unhooked while they still exist,
    // the asset hook stays in place until the base world is down, and each object is destroyed
    // only after its hook has been changed.
    server.standard[static_cast<int>(StandardEntity::kSoundSender)] = nullptr;
    SetVarServices(&services);
    TestWorld::TearDown();
    naming.reset();
    SetTableAssets(nullptr);
    assets.reset();
}

Keys DoorWorld::DoorKeys(Keys changes) {
    Keys keys = {{"TargetName", "door1"}, {"Origin", "0 0 0"}, {"Origin2", "0 0 64"},
                 {"Thickness", "4"},      {"MaxAngle", "90"},  {"CloseSpeed", "90"}};
    for (const auto& [key, value] : changes) {
        bool replaced = false;
        for (auto it = keys.begin(); it != keys.end(); ++it)
            if (it->first == key) {
                // Erasing invalidates the iterator, so the break below has to follow without
                // another use of it.
                if (value.empty())
                    keys.erase(it);
                else
                    it->second = value;
                replaced = true;
                break;
            }
        if (!replaced && !value.empty()) keys.emplace_back(key, value);
    }
    return keys;
}

door* DoorWorld::SpawnDoor(Keys changes) {
    return AsDoor(SpawnServer("door", DoorKeys(std::move(changes))));
}

GameEntity* DoorWorld::SpawnProbe(const char* name) {
    return SpawnServer("doorprobe", {{"TargetName", name}, {"Origin", "32 0 200"}});
}

bool DoorWorld::StepUntil(const door& d, uint8_t state) {
    // The state is tested before each step: a door already there costs no step, and one that
    // arrives on the 75th still counts.
    for (int i = 0; i < 75 && d.mState.value != state; ++i)
        Step();
    return d.mState.value == state;
}

ResourceHandle NamedSoundAssets::FindTexture(const char* name, bool) {
    const ResourceHandle texture = engine_.FindOrCreateTexture(name, false);
    if (GTexture* t = engine_.GetTexture(texture)) t->loaded = 1;
    return texture;
}

int32_t NamingServices::RenderKindOf(GameEntity& entity) {
    actor* a = AsActor(&entity);
    return a && a->mRender.value == kLookSolid ? kRenderKindSolid : 0;
}

NetVarSolid* NamingServices::SolidOf(GameEntity& entity) {
    // The same test as in RenderKindOf, so an entity reported as solid also has a solid to hand
    // out.
    actor* a = AsActor(&entity);
    return a && a->mRender.value == kLookSolid ? &a->mSolid : nullptr;
}

void NamingServices::PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer,
                                       int loop, float volume, int noEnvironment) {
    GEngine* engine = gEngineGlobals->game;
    GSound* instance = engine ? engine->GetSound(sound) : nullptr;
    GSoundRes* data = instance ? instance->SoundRes() : nullptr;
    // A sound whose data can't be found still adds an entry, which keeps one name per call, in
    // order.
    files.emplace_back(data ? data->name : "?");
    base_.PlaySoundInstance(sound, position, inner, outer, loop, volume, noEnvironment);
}

std::vector<std::string> DoorWorld::ClientSoundFiles() const {
    return naming->files;
}

} // namespace doortest
