// Resource files through the file manager list: the default fallback and the error texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "ResourceTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"

namespace {

// Files by exact name, in a directory whose path it reports.
class MemoryFiles : public FileManager {
public:
    // Keys are matched exactly and with case, so "Wall.bmp" would not find "wall.bmp".
    explicit MemoryFiles(std::map<std::string, std::string> files) : files_(std::move(files)) {}
    GMemStream* Open(const char* name) override {
        auto it = files_.find(name);
        if (it == files_.end()) return nullptr;
        auto* stream = new GMemStream;
        const auto size = static_cast<uint32_t>(it->second.size());
        // The stream is opened empty with room for the content and then filled, so it has to be
        // rewound to 0 or a reader would start behind the bytes.
        stream->OpenOnBuffer(nullptr, size, true, GStream::kReadWrite);
        stream->Write(it->second.data(), size);
        stream->Seek(0);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        const bool found = files_.count(name) > 0;
        // The temporary path string lives until the snprintf call ends, so its c_str() is still
        // valid there. On a miss the buffer becomes an empty string instead of keeping old text.
        std::snprintf(buffer, size, "%s", found ? ("c:\\game\\data\\" + std::string(name)).c_str() : "");
        return found;
    }

private:
    std::map<std::string, std::string> files_;
};

class ResourceFileTest : public ResourceFixture {
protected:
    void TearDown() override {
        // The game goes before the file managers, and both globals are cleared so that the base
        // TearDown meets no dangling pointer. After a fatal error either may be null already,
        // which delete accepts.
        EngineGlobals& g = *gEngineGlobals;
        delete g.game;
        g.game = nullptr;
        // The engine may have released the list already.
        delete g.fileManager;
        g.fileManager = nullptr;
        ResourceFixture::TearDown();
    }
    // Overwrites the global without freeing an earlier list, so a second call in one test must
    // delete the old list first.
    void UseFiles(std::map<std::string, std::string> files) {
        auto* list = new FileManagerList;
        list->Add(new MemoryFiles(std::move(files)));
        gEngineGlobals->fileManager = list;
    }
    static std::string Contents(GMemStream& stream) {
        return std::string(reinterpret_cast<const char*>(stream.Data()), stream.Size());
    }
};

} // namespace

TEST_F(ResourceFileTest, APresentFileOpensWithoutAReport) {
    // Both files exist with different content, so the bytes read tell which of them was opened.
    UseFiles({{"wall.bmp", "wall pixels"}, {"default.bmp", "default pixels"}});
    game->textureOptionFlags = GEngine::kDefaultFileFallback;
    auto stream = game->OpenResourceFile("bitmap", "wall.bmp", ".bmp");
    ASSERT_TRUE(stream);
    EXPECT_EQ(Contents(*stream), "wall pixels");
    EXPECT_TRUE(prints.empty());
    EXPECT_EQ(game->resourceMissing, 0);
}

TEST_F(ResourceFileTest, AMissingFileIsReportedAndTheTypesDefaultOpensInstead) {
    UseFiles({{"default.bmp", "default pixels"}, {"default.wav", "default sound"}});
    game->textureOptionFlags = GEngine::kDefaultFileFallback;
    auto bitmap = game->OpenResourceFile("bitmap", "gone.bmp", ".bmp");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(Contents(*bitmap), "default pixels");
    auto sound = game->OpenResourceFile("soundres", "gone.wav", ".wav");
    ASSERT_TRUE(sound);
    EXPECT_EQ(Contents(*sound), "default sound");
    // Each report names the type word and the file asked for, not the default that replaced it.
    EXPECT_EQ(prints, (EventLog{"bitmap 'gone.bmp' not found.", "soundres 'gone.wav' not found."}));
    // Two files were missing and the value is still 1, so it works as a flag and not as a count.
    EXPECT_EQ(game->resourceMissing, 1);
}

TEST_F(ResourceFileTest, WithoutTheDefaultOrWithoutTheFallbackBitAMissingFileIsFatal) {
    // With the fallback bit set, the last open to fail is the default, so the text names
    // default.bmp. With flags 1 the default is not tried although it exists, and the text names
    // gone.bmp.
    const struct {
        uint32_t flags;
        std::map<std::string, std::string> files;
        const char* text;
    } cases[] = {
        {GEngine::kDefaultFileFallback, {}, "Error opening default.bmp"},
        {GEngine::kDefaultFileFallback | 1, {{"other.bmp", "x"}}, "Error opening default.bmp"},
        {1, {{"default.bmp", "default pixels"}}, "Error opening gone.bmp"},
    };
    for (const auto& c : cases) {
        // FatalText sets the fixture's game to null when the process exit is caught, so each case
        // after the first needs a new game in both the fixture and the globals.
        if (!game) {
            game = new LoggingGame(journal, prints);
            gEngineGlobals->game = game;
        }
        delete gEngineGlobals->fileManager;
        UseFiles(c.files);
        game->textureOptionFlags = c.flags;
        EXPECT_EQ(FatalText([&] { game->OpenResourceFile("bitmap", "gone.bmp", ".bmp"); }), c.text);
    }
}

TEST_F(ResourceFileTest, WithoutAnyFileManagerEveryFileIsMissing) {
    game->textureOptionFlags = GEngine::kDefaultFileFallback;
    EXPECT_EQ(FatalText([&] { game->OpenResourceFile("movie", "intro.avi", ".avi"); }), "Error opening default.avi");
    // The log belongs to the fixture and the game only refers to it, so it can be read after the
    // fatal error ended the game.
    EXPECT_EQ(prints.front(), "movie 'intro.avi' not found.");
}

TEST_F(ResourceFileTest, ErrorReadingNamesTheFullPathWhenTheFileManagersKnowIt) {
    UseFiles({{"map1.scn", "scene"}});
    EXPECT_EQ(FatalText([] { GEngine::ErrorReading(nullptr, "map1.scn"); }), "Error reading c:\\game\\data\\map1.scn");
    // The first fatal error used up the game. The second name is unknown to the file managers, so
    // the text falls back to the bare name.
    game = new LoggingGame(journal, prints);
    gEngineGlobals->game = game;
    EXPECT_EQ(FatalText([] { GEngine::ErrorReading(nullptr, "nowhere.scn"); }), "Error reading nowhere.scn");
}
