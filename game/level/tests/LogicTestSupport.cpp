/*
 * Backs the mission-logic tests with an entity that records what it is told, files held in memory
 * and a frame loop. What recorders are sent goes to one process-wide log, which TakeLog reads in
 * portions, while copies of the reply records wait on the recorder until Answer posts the oldest.
 * Both logs are static and outlive a test, so SetUp empties them; TearDown takes the debug sink
 * out before the base world goes down.
 */
#include "LogicTestSupport.h"

#include <algorithm>

#include "engine/FileManager.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/GameError.h"

namespace logictest {

namespace {

std::vector<std::string>& LogicWorldDebug() {
    static std::vector<std::string> lines;
    return lines;
}

PluginRegistration<GameEntity, Recorder> gRecorderPlugin(kPluginEntity, "logicrecorder", 9401);

void KeepDebugLine(const char* line) {
    // The line is copied into a string, so the caller may reuse its buffer afterwards.
    LogicWorldDebug().emplace_back(line);
}

} // namespace

std::vector<std::string>& RecorderLog() {
    static std::vector<std::string> log;
    return log;
}

int Recorder::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + std::string(words[i]);
    RecorderLog().push_back(std::string(GetName()) + ":" + text);
    if (reply) {
        replies.push_back(new EntityMessage);
        replies.back()->Assign(reply);
    }
    // Even a refused command has been logged and its reply record kept by now, so a test can check
    // both.
    return handles ? 1 : 0;
}

int Recorder::RunCommandText(const char* text, const EntityMessage* reply) {
    texts.emplace_back(text);
    return GameEntity::RunCommandText(text, reply);
}

bool Recorder::Answer(int32_t code) {
    if (replies.empty()) return false;
    PostEntityMessage(*replies.front(), static_cast<uint32_t>(code), 0.0f);
    delete replies.front();
    replies.erase(replies.begin());
    return true;
}

void Recorder::DropReplies() {
    for (EntityMessage* m : replies)
        delete m;
    replies.clear();
}

Recorder::~Recorder() {
    DropReplies();
}

std::vector<std::string>& LogicWorld::DebugLines() {
    return LogicWorldDebug();
}

void LogicWorld::SetUp() {
    DoorWorld::SetUp();
    memory = new MemoryFiles;
    files->Add(memory);
    RecorderLog().clear();
    DebugLines().clear();
    SetEntityDebugSink(&KeepDebugLine);
}

void LogicWorld::TearDown() {
    SetEntityDebugSink(nullptr);
    DoorWorld::TearDown();
}

Recorder* LogicWorld::SpawnRecorder(const char* name) {
    return dynamic_cast<Recorder*>(SpawnServer("logicrecorder", {{"TargetName", name}}));
}

void LogicWorld::AddFile(const std::string& name, const std::string& text) {
    memory->files[name] = text;
}

void LogicWorld::AddScript(const std::string& name, const std::vector<std::string>& lines) {
    std::string text = "Script\n{\n";
    for (const std::string& line : lines)
        text += line + "\n";
    AddFile(name + ".dat", text + "}\n");
}

void LogicWorld::Frame(int frames) {
    for (int i = 0; i < frames; ++i) {
        server.queue.DeliverDue();
        Step();
    }
}

std::vector<std::string> LogicWorld::TakeLog() {
    const std::vector<std::string>& log = RecorderLog();
    // A test may clear the log between calls, which leaves logSeen too large: with 5 seen and 2
    // entries present, min gives 2 and the result is empty, not a range starting past the end.
    std::vector<std::string> fresh(log.begin() + static_cast<std::ptrdiff_t>(std::min(logSeen, log.size())), log.end());
    logSeen = log.size();
    return fresh;
}

} // namespace logictest
