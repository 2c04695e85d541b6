#pragma once
// A resource type that stands in for the engine's real ones, a game object
// whose debug output the tests read, and a fixture with fresh engine services.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "SpineFixture.h"
#include "engine/GEngine.h"
#include "engine/GResource.h"
#include "platform/process.h"

using EventLog = std::vector<std::string>;

// Follows the rules of a resource class: Load and Unload guard themselves, the
// destructor drops its locks and unloads first. Events go to a log that
// outlives it.
class TestResource : public GResource {
public:
    explicit TestResource(const char* name, const char* type = "sprite", EventLog* events = nullptr)
        : GResource(name), type_(type), events_(events) {}
    ~TestResource() override {
        ReleaseForDestruction();
        Note("delete");
    }
    void Load() override {
        if (IsLoaded()) return;
        GResource::Load();
        Note("load");
    }
    void Unload() override {
        if (IsLoaded() && lockCount == 0) Note("unload");
        GResource::Unload();
    }
    const char* TypeName() const override { return type_; }
    uint32_t MemoryUsage(uint32_t& second) override {
        second = IsLoaded() ? secondBytes : 0;
        return IsLoaded() ? mainBytes : 0;
    }

    uint32_t mainBytes = 0;
    uint32_t secondBytes = 0;

private:
    void Note(const char* what) {
        if (events_) events_->push_back(std::string(what) + " " + type_ + " " + name);
    }
    const char* type_;
    EventLog* events_;
};

class LoggingGame : public RecordingGame {
public:
    LoggingGame(Journal& journal, EventLog& prints) : RecordingGame(journal), prints_(prints) {}
    void Print(const char* format, ...) override {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        prints_.push_back(text);
    }

private:
    EventLog& prints_;
};

class ResourceFixture : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        GResource::ResetSerialCounter();
        game = new LoggingGame(journal, prints);
        gEngineGlobals->game = game;
    }

    // The text of the fatal error the call raises; empty (and a failure) when it raises none.
    template <typename Call> std::string FatalText(Call call) {
        plat::headless::ClearMessageBoxes();
        try {
            call();
        } catch (const plat::ProcessExit&) {
            game = nullptr;
            auto boxes = plat::headless::MessageBoxes();
            return boxes.empty() ? std::string("(no box)") : boxes.back().text;
        }
        ADD_FAILURE() << "no fatal error";
        return "";
    }
    // A maker for the tables: test resources of the table's type, logging to events.
    GEngine::ResourceMaker Maker(const char* type = "sprite") {
        return [this, type](const char* name) { return new TestResource(name, type, &events); };
    }
    TestResource* Get(ResourceTable& table, ResourceHandle h) {
        return static_cast<TestResource*>(game->GetResource(table, h));
    }
    int CountOf(const EventLog& log, const std::string& line) {
        int n = 0;
        for (const std::string& l : log)
            n += l == line;
        return n;
    }

    EventLog prints;
    EventLog events;
    LoggingGame* game = nullptr;
};
