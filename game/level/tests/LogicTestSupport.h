#pragma once
// What the mission-logic tests share: an entity that keeps every command it
// is sent and the reply records that came with them, script files made in
// memory, and frames that deliver the delayed replies as the server does.
#include <string>
#include <vector>

#include "DoorTestSupport.h"
#include "MemoryFiles.h"
#include "game/entity/EntityMessage.h"

namespace logictest {

// Every command a recorder handled, as "name:word word ...", in order.
std::vector<std::string>& RecorderLog();

class Recorder : public GameEntity {
public:
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    int RunCommandText(const char* text, const EntityMessage* reply) override;
    // Answers the oldest kept reply record with the code; false when none is kept.
    bool Answer(int32_t code = 0);
    void DropReplies();

    std::vector<std::string> texts; // as sent, before the split into words
    std::vector<EntityMessage*> replies;
    bool handles = true;
    ~Recorder() override;
};

class LogicWorld : public doortest::DoorWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    Recorder* SpawnRecorder(const char* name);
    // A file of that name holding the text.
    void AddFile(const std::string& name, const std::string& text);
    // "<name>.dat" with the lines in its "Script" section.
    void AddScript(const std::string& name, const std::vector<std::string>& lines);
    // Due replies first, then one step of the world, as the server's frame runs them.
    void Frame(int frames = 1);
    // The recorder log's entries since the last call.
    std::vector<std::string> TakeLog();
    // Debug print lines so far.
    static std::vector<std::string>& DebugLines();

    MemoryFiles* memory = nullptr; // owned by the file list
    size_t logSeen = 0;
};

} // namespace logictest
