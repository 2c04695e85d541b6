// Writing a scene file again with new lightmaps: what is kept, what is new,
// and where a scene from an archive goes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/FileManager.h"
#include "engine/scene/SceneLightmapRewrite.h"
#include "engine/world/GLightLink.h"
#include "engine/world/tests/SceneFileFixture.h"
#include "platform/files.h"

namespace {

// Files from memory; Find answers like a directory (a path) or like an archive (the bare name).
class MemoryFiles : public FileManager {
public:
    // In directory mode the file is read from disk at each call and the name is ignored, so an
    // open after a rewrite sees the new contents. In archive mode a single name is known.
    GMemStream* Open(const char* name) override {
        if (!path.empty()) return Copy(ReadFile(path));
        return name == std::string("lit.scn") ? Copy(bytes) : nullptr;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    // The answer is what tells the two modes apart: a full path for a file in a directory, the
    // bare name for one in an archive.
    bool Find(const char* name, char* buffer, uint32_t size) override {
        if (name != std::string("lit.scn")) return false;
        std::snprintf(buffer, size, "%s", path.empty() ? name : path.c_str());
        return true;
    }
    static std::vector<uint8_t> ReadFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        // A file that cannot be opened gives an empty vector, not an error. The extra parentheses
        // keep the line from being parsed as a function declaration.
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static GMemStream* Copy(const std::vector<uint8_t>& from) {
        auto* stream = new GMemStream;
        void* block = TrackedNew(from.size());
        std::memcpy(block, from.data(), from.size());
        stream->OpenOnBuffer(block, static_cast<uint32_t>(from.size()), true, GStream::kRead);
        return stream;
    }

    std::vector<uint8_t> bytes; // the archive's copy
    std::string path;           // the directory's file, when not empty
};

class LightmapRewriteTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The random number in the folder name keeps runs at the same time from sharing files.
        folder = (std::filesystem::temp_directory_path() / ("vesk-rewrite-" + std::to_string(std::random_device{}())))
                     .string();
        std::filesystem::create_directories(folder);
        // A scene from an archive is written to the game folder, so that is pointed at the
        // temporary one.
        plat::SetGameFolder(folder);
        // A lit face in cell 0, one link, and marks in the header fields nothing reads.
        file = Compile(kLitRooms);
        SceneFileContents probe;
        ASSERT_TRUE(Load(file, probe));
        LightmapSection section = EmptySection(probe);
        lit = probe.World()->Cell(0)->faces[0];
        const GSolidFace& f = probe.World()->faces[lit];
        section.cells[0].pages = 1;
        section.cells[0].data.assign(3 * f.lightmapWidth * f.lightmapHeight, 40);
        section.solids[0][lit] = {0, 0, 0, 0};
        section.links.push_back({0, lit, 0, f.lightmapWidth, f.lightmapHeight, 0});
        section.AppendTo(file);
        // Byte 20 holds 20, byte 21 holds 21 and so on. The gap from 60 to 67 between the two
        // loops is left alone, because it holds the link count and the offset of the lightmap
        // section.
        for (uint32_t at = 20; at < 60; ++at)
            file[at] = static_cast<uint8_t>(at);
        for (uint32_t at = 68; at < 152; ++at)
            file[at] = static_cast<uint8_t>(255 - at);
        manager = new MemoryFiles;
        list = new FileManagerList;
        list->Add(manager);
        gEngineGlobals->fileManager = list;
    }
    void TearDown() override {
        // The global pointer is cleared first, so it does not refer to the deleted list even for a
        // moment.
        gEngineGlobals->fileManager = nullptr;
        delete list;
        std::filesystem::remove_all(folder);
        WorldTest::TearDown();
    }
    void LoadFrom(const std::vector<uint8_t>& bytes, SceneFileContents& scene) {
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(Load(bytes, scene)) << scene.Problem();
        ASSERT_TRUE(scene.HasLightmaps());
    }

    std::string folder;
    std::vector<uint8_t> file;
    uint32_t lit = 0;
    MemoryFiles* manager = nullptr;
    FileManagerList* list = nullptr;
};

TEST_F(LightmapRewriteTest, NewSectionReplacesTheOldAndTheRestIsKept) {
    // A path that is not empty puts the manager in directory mode, so the rewrite goes back to
    // this same file.
    manager->path = folder + "/lit.scn";
    { std::ofstream(manager->path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size()); }
    SceneFileContents scene;
    LoadFrom(file, scene);
    GCell* cell = scene.World()->Cell(0);
    // The pages are built first, from the old data filled with 40. The 222 written over the first
    // byte is then the mark that tells the new section from the old one.
    cell->BuildPages(nullptr);
    cell->lightmapData[0] = 222;
    // A second link on another face of the cell.
    const uint32_t other = cell->faces[1];
    auto* link = new GLightLink(scene.World(), &scene.World()->faces[other], scene.LightAt(0), 0, 1, 1);
    // The light gets the link before Attach ties it to the face; the rewrite then finds two links
    // where the file had one.
    scene.LightAt(0)->AddLink(link);
    link->Attach();

    MakeGame();
    ASSERT_EQ(RewriteSceneLightmaps(scene, "lit.scn"), 1);
    const std::vector<uint8_t> rewritten = MemoryFiles::ReadFile(manager->path);
    // The field at byte 8 holds the file size without the 152 bytes of the header.
    EXPECT_EQ(GetU32(rewritten, 8), rewritten.size() - 152);
    // The link from the file and the one added above.
    EXPECT_EQ(GetU32(rewritten, 60), 2u);
    // The lightmap section starts where it did before, so everything ahead of this offset can be
    // compared byte for byte.
    EXPECT_EQ(GetU32(rewritten, 64), GetU32(file, 64));
    EXPECT_TRUE(std::equal(file.begin() + 20, file.begin() + 60, rewritten.begin() + 20));
    EXPECT_TRUE(std::equal(file.begin() + 68, file.begin() + GetU32(file, 64), rewritten.begin() + 68))
        << "header tail, solids and entities unchanged";
    // 0x10000000 is 268,435,456, well above the 16,000,000 past which lightmap release is off, so
    // the cells keep their pages.
    EXPECT_EQ(game->lightmapBudget, 0x10000000u);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());

    // The new file is loaded into a fresh scene, so these checks depend on what was written and
    // not on the objects changed above.
    SceneFileContents again;
    LoadFrom(rewritten, again);
    GCell* reread = again.World()->Cell(0);
    reread->BuildPages(nullptr);
    EXPECT_EQ(reread->lightmapData[0], 222);
    EXPECT_EQ(again.World()->faces[other].staticLinks.Count(), 1);
    EXPECT_EQ(again.World()->faces[lit].pageIndex, 0);
}

TEST_F(LightmapRewriteTest, SceneInAnArchiveIsWrittenToTheGameFolderWithAWarning) {
    // The path stays empty, which puts the manager in archive mode: Find succeeds but gives back
    // the bare name.
    manager->bytes = file;
    SceneFileContents scene;
    LoadFrom(file, scene);
    MakeGame();
    ASSERT_EQ(RewriteSceneLightmaps(scene, "lit.scn"), 1);
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Scene is in a resource file -- writing modified scene to c:\\lit.scn");
    const std::vector<uint8_t> written = MemoryFiles::ReadFile(folder + "/lit.scn");
    // Neither links nor pages were added, so the new section is as long as the old one.
    ASSERT_EQ(written.size(), file.size());
    EXPECT_EQ(manager->bytes, file) << "the archive's copy is not touched";
}

TEST_F(LightmapRewriteTest, SceneThatIsNotFoundIsNotWritten) {
    SceneFileContents scene;
    LoadFrom(file, scene);
    // Find knows just "lit.scn", so the rewrite gives up with 0 before creating a file.
    EXPECT_EQ(RewriteSceneLightmaps(scene, "other.scn"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/other.scn"));
}

} // namespace
