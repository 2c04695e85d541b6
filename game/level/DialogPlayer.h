#pragma once
// The game's one dialog player. The server game makes it at its start under
// the name "DialogPlayer"; there it only answers the "dialog" command. A
// client's copy holds the dialog entries waiting or being said and hands
// their lines, one voice at a time, to the speech queues of the characters'
// faces or to its own two queues (1001, the "LT" voice; 1002, the
// "HIGHGRND" voice and the "dialog" command).
//
// Character and AI code start lines through the event API of
// game/app/GameServices.h: PlayDialog (noun, verb, case, speaker code, ...),
// SayDialogAs (character, verb, case, ...) and CancelDialogFor (character),
// which reach QueueDialogLine, PlayCharacterDialog and CancelDialogFor here.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/characters/SpeechQueue.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetVarInts.h"

struct DialogLine;

// Speaker codes of the player's own voices.
inline constexpr uint32_t kDialogLtSpeaker = 1001;
inline constexpr uint32_t kDialogHighGroundSpeaker = 1002;
// A client holds at most this many entries; a further one is refused.
inline constexpr int32_t kMaxDialogEntries = 256;

class DialogPlayer : public GameEntity {
public:
    // One dialog entry queued on a client.
    struct DialogEntry {
        uint32_t dialogIndex = 0;
        uint32_t line = 0;   // 0-based line now said or waiting
        float start = 0.0f;  // game time at which the line may start
        float end = 0.0f;    // 0: not yet handed to a speech queue
        uint32_t speaker = 0;
        uint32_t queue = 0;  // speaker code of the queue that says the line
        uint8_t interrupt = 0;
    };

    DialogPlayer();
    ~DialogPlayer() override;
    ENTITY_CLASS_OPERATIONS(sClass)

    // The entry for noun.verb.case (with the team, "RANDOM" and about
    // character rules) sent to every peer; the game time its first line is
    // expected to end, 0 when the table has no such entry. Needs no instance.
    static float QueueLine(const char* noun, const char* verb, const char* dialogCase, uint32_t speakerCode,
                           GameEntity* about, uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag);
    // The character's name as noun and its slot as speaker, then its class name.
    static float PlayCharacterLine(GameEntity& character, const char* verb, const char* dialogCase, GameEntity* about,
                                   uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag);
    // The generator of the "RANDOM" case's choice.
    static void SeedRandom(uint32_t seed);

    float QueueDialogLine(const char* noun, const char* verb, const char* dialogCase, uint32_t speakerCode,
                          GameEntity* about, uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag,
                          int32_t flag) override;
    float PlayCharacterDialog(GameEntity& character, const char* verb, const char* dialogCase, GameEntity* about,
                              uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag) override;
    // A heard line from message 23; the expected end of its first line, 0
    // for an index the table lacks or a full list.
    float Enqueue(uint32_t dialogIndex, uint8_t interrupt, uint32_t speakerCode) override;
    void CancelDialogFor(uint32_t speakerCode) override;

    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void UpdateRenderObject(float dt) override;

    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
    const DialogEntry& EntryAt(int32_t i) const { return *entries_[static_cast<size_t>(i)]; }
    SpeechQueue& OwnQueue(uint32_t code) { return code == kDialogLtSpeaker ? first_ : second_; }

    NetVarU8 mCreated;

    static inline EntityClass<1> sClass{"DialogPlayer", 2000, "GameEntity"};

private:
    SpeechQueue* FindQueue(uint32_t code);
    static const DialogLine* LineOf(const DialogEntry& entry);
    static bool IsFinished(const DialogEntry& entry, float now);

    std::vector<std::unique_ptr<DialogEntry>> entries_;
    SpeechQueue first_{nullptr};
    SpeechQueue second_{nullptr};
};
