/*
 * Finds spoken lines in the dialog table, schedules them per speech queue and feeds them to those
 * queues. QueueLine resolves noun, verb and case to a table index and passes it to
 * SendDialogRequest; Enqueue makes a scheduled entry from such an index. UpdateRenderObject then
 * moves each entry through its lines, and CancelDialogFor drops entries by speaker. In entries_,
 * an end of 0 means that the current line has not been handed over yet, while another end is the
 * game time at which it is over.
 */
#include "game/level/DialogPlayer.h"

#include <algorithm>
#include <cstdio>

#include "engine/EngineUtils.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/characters/CharBody.h"
#include "game/data/ConfigLookup.h"
#include "game/data/DialogDataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"

namespace {

PluginRegistration<GameEntity, DialogPlayer> gDialogPlayerPlugin(kPluginEntity, "DialogPlayer", 2000);

constexpr int32_t kRandomCases = 20;

// The "RANDOM" case's own generator, so that its draws leave the game's shared sequence alone.
uint32_t gRandomState = 1;
// The count must not be 0. From state 1 the next state is 2745024, whose upper bits give 41, so a
// count of 5 picks 1.
uint32_t RandomPick(uint32_t count) {
    gRandomState = gRandomState * 214013u + 2531011u;
    return ((gRandomState >> 16) & 0x7FFFu) % count;
}

float Now() {
    return TheEntityApp().GameTime();
}

int32_t FindIndex(const DialogDataTable& table, const char* noun, const char* verb, const char* dialogCase) {
    int32_t index = 0;
    table.Find(noun, verb, dialogCase, &index);
    return index;
}

// The entry of the index with at least one line; null for index 0 or one past the table.
const DialogEntry* UsableEntry(uint32_t index) {
    const DialogDataTable* table = GetDialogTable();
    // An int index below 0 arrives here as a very large unsigned number and fails the same range
    // test.
    if (!table || index == 0 || index >= static_cast<uint32_t>(table->Count())) return nullptr;
    const DialogEntry* entry = table->GetEntry(static_cast<int32_t>(index));
    return entry && !entry->lines.empty() ? entry : nullptr;
}

float DurationOf(const DialogLine* line) {
    return line ? line->GetDuration() : 0.0f;
}

bool IsTeamNoun(const char* noun, const char* team) {
    char one[32], two[32];
    std::snprintf(one, sizeof one, "%s1", team);
    std::snprintf(two, sizeof two, "%s2", team);
    return StrEqualNoCase(noun, one) || StrEqualNoCase(noun, two);
}

// Tries from the most specific to the most general. Numbered teams such as RED_TEAM1 fall back to
// RED_TEAM and use neither the random cases nor about.
int32_t FindEntry(const DialogDataTable& table, const char* noun, const char* verb, const char* dialogCase,
                  GameEntity* about) {
    for (const char* team : {"RED_TEAM", "BLUE_TEAM"}) {
        if (!IsTeamNoun(noun, team)) continue;
        const int32_t own = FindIndex(table, noun, verb, dialogCase);
        return own ? own : FindIndex(table, team, verb, dialogCase);
    }
    if (StrEqualNoCase(dialogCase, "RANDOM")) {
        int32_t found[kRandomCases];
        uint32_t count = 0;
        // Cases must be numbered without gaps: with RANDOM_1, RANDOM_2 and RANDOM_4 the search
        // stops at 3, and the draw is between the first two.
        for (int32_t n = 1; n <= kRandomCases; ++n) {
            char word[16];
            std::snprintf(word, sizeof word, "RANDOM_%d", n);
            const int32_t index = FindIndex(table, noun, verb, word);
            if (!index) break;
            found[count++] = index;
        }
        return count ? found[RandomPick(count)] : 0;
    }
    if (about) {
        if (const int32_t named = FindIndex(table, noun, verb, about->GetCharName())) return named;
        if (const int32_t byClass = FindIndex(table, noun, verb, about->GetClassName())) return byClass;
    }
    return FindIndex(table, noun, verb, dialogCase);
}

} // namespace

DialogPlayer::DialogPlayer() : mCreated(kModeServerToClient, 1) {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&DialogPlayer::mCreated>(*this, "mCreated", kModeServerToClient, 1);
    });
    mCreated.value = 1;
    entries_.reserve(20);
    DialogTuning& tuning = TheDialogTuning();
    tuning.nearMinDist3D = GetConfigFloat("DialogNearMinDist3D", 60.0f);
    tuning.nearMaxDist3D = GetConfigFloat("DialogNearMaxDist3D", 600.0f);
    tuning.farMinDist3D = GetConfigFloat("DialogFarMinDist3D", 10.0f);
    tuning.farMaxDist3D = GetConfigFloat("DialogFarMaxDist3D", 120.0f);
    tuning.minDist2DDir = GetConfigFloat("DialogMinDist2DDir", 240.0f);
    tuning.maxDist2DDir = GetConfigFloat("DialogMaxDist2DDir", 1000.0f);
    tuning.minVol2DDir = GetConfigInt("DialogMinVol2DDir", 70);
}

DialogPlayer::~DialogPlayer() = default;

void DialogPlayer::SeedRandom(uint32_t seed) {
    gRandomState = seed;
}

// Returns the game time at which the first line is expected to end, or 0 when no usable entry is
// found. If the request answers 12, the time is 10 and the line lasts 3 seconds, the result is 13.
float DialogPlayer::QueueLine(const char* noun, const char* verb, const char* dialogCase, uint32_t speakerCode,
                              GameEntity* about, uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag) {
    const DialogDataTable* table = GetDialogTable();
    if (!table) return 0.0f;
    const int32_t index = FindEntry(*table, noun ? noun : "", verb ? verb : "", dialogCase ? dialogCase : "", about);
    const ::DialogEntry* entry = UsableEntry(static_cast<uint32_t>(index));
    if (!entry) return 0.0f;
    const DialogLine* first = entry->lines[0].get();
    const uint8_t filtered =
        speakerCode < static_cast<uint32_t>(kFirstNarratorSpeaker) &&
                first->UsesDistanceVolume(static_cast<int32_t>(speakerCode))
            ? 1
            : 0;
    const float sent =
        SendDialogRequest(static_cast<uint32_t>(index), speakerCode, filtered, interrupt, audienceCode, audienceFlag);
    return std::max(sent, Now() + first->GetDuration());
}

float DialogPlayer::PlayCharacterLine(GameEntity& character, const char* verb, const char* dialogCase,
                                      GameEntity* about, uint8_t interrupt, uint8_t audienceCode,
                                      uint8_t audienceFlag) {
    const uint32_t speaker = static_cast<uint32_t>(character.GetCharID());
    // The character's own name is tried before its class name; a result of exactly 0 means nothing
    // was found, so it is a marker and not a time.
    const float named =
        QueueLine(character.GetCharName(), verb, dialogCase, speaker, about, interrupt, audienceCode, audienceFlag);
    if (named != 0.0f) return named;
    return QueueLine(character.GetClassName(), verb, dialogCase, speaker, about, interrupt, audienceCode,
                     audienceFlag);
}

float DialogPlayer::QueueDialogLine(const char* noun, const char* verb, const char* dialogCase, uint32_t speakerCode,
                                    GameEntity* about, uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag,
                                    int32_t) {
    return QueueLine(noun, verb, dialogCase, speakerCode, about, interrupt, audienceCode, audienceFlag);
}

float DialogPlayer::PlayCharacterDialog(GameEntity& character, const char* verb, const char* dialogCase,
                                        GameEntity* about, uint8_t interrupt, uint8_t audienceCode,
                                        uint8_t audienceFlag) {
    return PlayCharacterLine(character, verb, dialogCase, about, interrupt, audienceCode, audienceFlag);
}

// The unqualified DialogEntry is the scheduled entry of this class; with :: it is the table's row,
// which holds the lines.
const DialogLine* DialogPlayer::LineOf(const DialogEntry& entry) {
    const ::DialogEntry* data = UsableEntry(entry.dialogIndex);
    if (!data || entry.line >= data->lines.size()) return nullptr;
    return data->lines[entry.line].get();
}

bool DialogPlayer::IsFinished(const DialogEntry& entry, float now) {
    return entry.end != 0.0f && entry.end <= now;
}

// An interrupting entry starts now, and unfinished entries of its queue move to one second from
// now. Otherwise it starts after the latest expected end in that queue: with the time at 10 and
// another entry starting at 11 for 4 seconds, it starts at 15.
float DialogPlayer::Enqueue(uint32_t dialogIndex, uint8_t interrupt, uint32_t speakerCode) {
    // Records come from peers: an index the table lacks, or a full list, queues nothing.
    const ::DialogEntry* data = UsableEntry(dialogIndex);
    if (!data || EntryCount() >= kMaxDialogEntries) return 0.0f;
    const float now = Now();
    float start = now;
    for (auto& other : entries_) {
        if (other->queue != speakerCode) continue;
        if (interrupt) {
            if (IsFinished(*other, now)) continue;
            other->start = now + 1.0f;
            // An end that is set moves with the start, while 0 must stay 0 so that the line is
            // still handed over.
            if (other->end != 0.0f) other->end = other->start + DurationOf(LineOf(*other));
        } else {
            start = std::max(start, other->start + DurationOf(LineOf(*other)));
        }
    }
    auto entry = std::make_unique<DialogEntry>();
    entry->dialogIndex = dialogIndex;
    entry->start = start;
    entry->speaker = speakerCode;
    entry->queue = speakerCode;
    entry->interrupt = interrupt;
    entries_.push_back(std::move(entry));
    return start + data->lines[0]->GetDuration();
}

void DialogPlayer::CancelDialogFor(uint32_t speakerCode) {
    // Compared by speaker and not by queue, because later lines of an entry may have moved to
    // another queue.
    std::erase_if(entries_, [speakerCode](const auto& entry) { return entry->speaker == speakerCode; });
    // A host's server copy holds no entries: its client game's copy does.
    if (IsServerSide()) {
        EntityClientGame* client = TheClientGame();
        GameEntity* own = client ? client->GetStandardEntity(StandardEntity::kDialogPlayer) : nullptr;
        // The comparison with this keeps the forwarded call from recurring on the same object.
        if (own && own != this) own->CancelDialogFor(speakerCode);
    }
}

int DialogPlayer::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count < 1 || !StrEqualNoCase(words[0], "dialog")) return GameEntity::HandleCommand(words, count, reply);
    // The count includes the command word, so just noun, verb and case are accepted; another
    // number of words is taken without effect.
    if (count == 4) QueueLine(words[1], words[2], words[3], kDialogHighGroundSpeaker, nullptr, 0, 1, 1);
    return 1;
}

// Two codes have queues held here; other codes are looked up among the client's characters. Null
// means no queue for now, so callers must test it.
SpeechQueue* DialogPlayer::FindQueue(uint32_t code) {
    if (code == kDialogLtSpeaker) return &first_;
    if (code == kDialogHighGroundSpeaker) return &second_;
    EntityClientGame* client = TheClientGame();
    if (!client) return nullptr;
    EntityList& actors = client->ActorList();
    for (int32_t i = 0; i < actors.Count(); ++i) {
        EntityRecord* record = actors.At(i);
        GameEntity* entity = record ? record->entity : nullptr;
        if (!entity || !entity->IsCharacter() || static_cast<uint32_t>(entity->GetCharID()) != code) continue;
        Char* character = AsChar(entity);
        return character ? character->Body().GetSpeechQueue() : nullptr;
    }
    return nullptr;
}

void DialogPlayer::UpdateRenderObject(float) {
    first_.Update();
    second_.Update();
    const float now = Now();
    for (size_t i = 0; i < entries_.size();) {
        DialogEntry& entry = *entries_[i];
        if (IsFinished(entry, now)) {
            const ::DialogEntry* data = UsableEntry(entry.dialogIndex);
            if (data && entry.line + 1 < data->lines.size()) {
                ++entry.line;
                entry.start = now;
                // An end of 0 makes the next line eligible for handing over in this same pass.
                entry.end = 0.0f;
            } else {
                // Erasing destroys the entry that the reference names, so the loop goes on at
                // once, from the front.
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0;
                continue;
            }
        }
        const DialogLine* line = LineOf(entry);
        if (!line) {
            ++i;
            continue;
        }
        // The first line stays in the speaker's queue; later ones are sent by their tag, so one
        // entry can be a conversation.
        if (entry.line > 0) {
            const char* tag = line->caseWord.Text();
            entry.queue = StrEqualNoCase(tag, "LT")         ? kDialogLtSpeaker
                          : StrEqualNoCase(tag, "HIGHGRND") ? kDialogHighGroundSpeaker
                                                            : entry.speaker;
        }
        SpeechQueue* queue = FindQueue(entry.queue);
        // A busy queue holds back an entry unless it interrupts; it is tried again at the next
        // update.
        if (!queue || (!queue->IsEmpty() && !entry.interrupt)) {
            ++i;
            continue;
        }
        if (entry.end == 0.0f && entry.start <= now) {
            entry.end = queue->Enqueue(line, entry.interrupt);
            entry.start = now;
            // Other unfinished entries of this queue are set to start when this line ends: with an
            // end of 14, starts of 12 and 20 both become 14. Finished ones are skipped so that
            // they can move to their next line or be erased.
            for (auto& other : entries_) {
                if (other.get() == &entry || other->queue != entry.queue || IsFinished(*other, now)) continue;
                other->start = entry.end;
                if (other->end != 0.0f) other->end = other->start + DurationOf(LineOf(*other));
            }
        }
        ++i;
    }
}
