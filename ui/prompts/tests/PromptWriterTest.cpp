// The prompt editor's writer: the script's lines, controls left out, a
// script of every kind that saves the same after a reload, and the lines it
// refuses (the old file stays) so that a saved script never runs anything
// but its own lines and never loses a control.
#include <filesystem>

#include "PromptTestSupport.h"
#include "platform/files.h"
#include "ui/prompts/ButtonControl.h"
#include "ui/prompts/PromptWriter.h"
#include "ui/prompts/TextControl.h"

namespace prompt_test {
namespace {

namespace fs = std::filesystem;

// Saves prompts as script files and checks the bytes, the messages and the folder afterwards. Each
// test works in a temporary folder of its own, which is made the current directory because the
// writer puts "name.con" there. Prompts are built from script lines, sometimes changed in memory,
// then saved with WriteScript; Load turns a saved script back into a prompt, so that a second save
// can be compared with the first. A refused or failed save has to return false, print one message
// and leave the old file as it was.
class PromptWriterTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        Screen(800, 600);
        home = fs::current_path();
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("prompt_writer_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name, and Files() would then
        // list its files too.
        fs::remove_all(folder);
        fs::create_directories(folder);
        plat::SetCurrentDirectory(folder.string());
        ThePromptState().editingAllowed = 1;
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT never reaches its own reset, so the write failure
        // is switched off here as well.
        plat::headless::FailFileWritesAfter(-1);
        // The process leaves the folder before it is removed; otherwise its current directory
        // would no longer exist.
        plat::SetCurrentDirectory(home.string());
        fs::remove_all(folder);
        PromptTest::TearDown();
    }
    // Binary mode keeps the line ends as they are on disk, so comparisons are byte for byte. A
    // file that does not exist reads as an empty string.
    std::string Read(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Put(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives names in no fixed order, so they are sorted before tests
        // compare the list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs a script's lines as "prompt" and "promptctrl" would.
    EPrompt* Load(const std::string& script) {
        // Stays null until a "prompt" line is found; control lines before that are passed over.
        // With several "prompt" lines the last prompt is returned.
        EPrompt* prompt = nullptr;
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);) {
            // The blank belongs to the test: without it, "promptctrl" lines would match here too.
            if (line.rfind("prompt ", 0) == 0) {
                prompt = Open(line.substr(7).c_str());
            } else if (line.rfind("promptctrl \"", 0) == 0 && prompt) {
                EXPECT_EQ(line.back(), '"') << line;
                // The 12 characters of promptctrl, blank and opening quotation mark are cut from
                // the front, and the closing mark from the end, which makes 13 in all.
                EXPECT_NE(Add(prompt, line.substr(12, line.size() - 13).c_str()), nullptr) << line;
            }
        }
        return prompt;
    }

    fs::path home, folder;
};

TEST_F(PromptWriterTest, APlainPromptWritesItsLineAndOneLinePerControlInOrder) {
    EPrompt* p = Open("EPrompt main bg 0 0 800 600 0 0 m1");
    Add(p, "sprite 6 0 0 (one 10 20 30 40 0 0 0 0 1 1 0 1)");
    Add(p, "sprite 6 0 0 (two 50 60 70 80 255 0 0 0 0 1 0 1)");
    ASSERT_TRUE(p->WriteScript());
    // The controls were added with "6 0 0" but are saved with "6 10 20" and "6 50 60": the writer
    // puts the rectangle's left and top corner there.
    EXPECT_EQ(Read("main.con"), "prompt EPrompt main bg 0 0 800 600 0 0 m1\n"
                                "promptctrl \"sprite 6 10 20 (one 10 20 30 40 0 0 0 0 1 1 0 1)\"\n"
                                "promptctrl \"sprite 6 50 60 (two 50 60 70 80 255 0 0 0 0 1 0 1)\"\n");
    // Also shows that a save which succeeds leaves no temporary file behind.
    EXPECT_EQ(Files(), std::vector<std::string>{"main.con"});
}

TEST_F(PromptWriterTest, AControlNotSavedWithThePromptIsMissingWhenTheScriptIsReadAgain) {
    EPrompt* p = Open("EPrompt main bg 0 0 800 600 0");
    Add(p, "sprite 6 0 0 (kept 10 20 30 40 0 0 0 0 1 1 0 1)");
    // The last number in the parentheses is saveWithPrompt: 1 for "kept", 0 for "dropped".
    Add(p, "sprite 6 0 0 (dropped 10 20 30 40 0 0 0 0 1 1 0 0)");
    ASSERT_TRUE(p->WriteScript());
    // The first prompt leaves the stack before the script is loaded, so what is found afterwards
    // was made from the saved text alone.
    fake->stack.Pop(false);
    EPrompt* again = Load(Read("main.con"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ControlCount(), 1);
    EXPECT_NE(again->FindControl("kept"), nullptr);
    EXPECT_EQ(again->FindControl("dropped"), nullptr);
}

TEST_F(PromptWriterTest, APromptOfEveryKindSavesReloadsAndSavesTheSameBytes) {
    Sprite("strip", 30, 10);
    // One line for each of eleven kinds of control, with texts, nested parentheses and variable
    // bindings filled in, so that a field lost in writing shows up as a difference. A new kind of
    // control needs a line here.
    const char* const kinds[] = {
        "sprite 6 0 0 (s 100 100 200 150 128 128 128 0 1 1 0 1)",
        "button 6 0 0 ((b 100 100 210 124 255 0 255 strip 1 3 0 1)100002 5 6 (save()) (on) (off) (Click) (Rollover))",
        "progress 6 0 0 ((g 100 100 300 120 255 0 255 0 1 1 0 1)255 255 255 0 160 0 32 32 32)",
        "text 6 0 0 ((t 100 100 300 124 255 0 255 0 1 1 0 1)default_font (Two words (nested)) 1 2 3 0)",
        "edittext 6 0 0 (((e 100 100 300 120 24 32 48 0 1 1 0 1)default_font (typed) 0 4 2 1)#testin 32)",
        "textbutton 6 0 0 (((tb 100 100 240 124 80 48 32 0 1 1 0 1)100000 0 0 (run x.con) (0) (0) () ())"
        "((tb 100 100 240 124 255 0 255 0 1 1 0 1)default_font (Go) 1 0 4 0)default_font default_font default_font)",
        "container 6 0 0 ((c 100 100 300 200 40 40 40 0 1 1 0 1)(0))",
        "pulldownmenu 6 0 0 ((pd 100 100 260 122 40 40 40 0 1 1 0 1)4 (((a)=1)((b)=2)) 0 1 0 default_font default_font "
        "default_font 4 2)",
        "semaphorebutton 6 0 0 (((sb 100 100 210 124 255 0 255 strip 1 3 0 1)0 0 0 (0) (0) (0) (Click) (Rollover))"
        "#testout 7 (shown))",
        "togglebutton 6 0 0 (((tg 100 100 210 124 255 0 255 strip 1 3 0 1)0 0 0 (0) (0) (0) (Click) (Rollover))9 "
        "(off)1)",
        "vfsprite 6 0 0 ((v 100 100 110 110 255 0 255 strip 1 3 #testout 1)#testout)",
    };
    EPrompt* p = Open("EPrompt every bg 10 20 790 580 255 1");
    for (const char* line : kinds)
        ASSERT_NE(Add(p, line), nullptr) << line;
    // The printed message explains a refusal; back() on an empty list is undefined, hence the
    // check.
    ASSERT_TRUE(p->WriteScript()) << (fake->printed.empty() ? "" : fake->printed.back());
    const std::string first = Read("every.con");
    fake->stack.Pop(false);
    EPrompt* again = Load(first);
    ASSERT_NE(again, nullptr);
    // Counts the controls marked for saving and not ControlCount(), because a pull-down menu puts
    // its items on the prompt as controls of their own.
    int32_t saved = 0;
    for (int32_t i = 0; i < again->ControlCount(); ++i)
        saved += again->Control(i)->saveWithPrompt;
    EXPECT_EQ(saved, static_cast<int32_t>(std::size(kinds)));
    ASSERT_TRUE(again->WriteScript());
    // The first save is compared with the second and not with the lines above, since the writer
    // may put different numbers in a line than it was built from, such as the position.
    EXPECT_EQ(Read("every.con"), first);
}

TEST_F(PromptWriterTest, TheEditorsOwnPromptsAreNeverSaved) {
    EPrompt* p = Open("EPrompt edit_sheet bg 0 0 800 600 0");
    Add(p, "sprite 6 0 0 (one 10 20 30 40 0 0 0 0 1 1 0 1)");
    // Goes through the save() command as the editor would. The name has only letters and an
    // underscore, which the writer accepts in other prompts, so it is not the characters that stop
    // this save.
    p->RunPromptCommand("save()");
    EXPECT_TRUE(Files().empty());
}

TEST_F(PromptWriterTest, ALineThatWouldNotReadBackRefusesTheWholeSaveAndKeepsTheOldFile) {
    struct Case {
        const char* what;
        // Changes a prompt that was already loaded. Most of these values could not be given in a
        // script line, because they would end or split the line that carries them.
        void (*spoil)(EPrompt& prompt);
        // A part of the message that has to be printed, so that a save refused for another reason
        // does not pass.
        const char* reason;
    };
    const Case cases[] = {
        {"a quotation mark in a text",
         [](EPrompt& p) { dynamic_cast<TextControl*>(p.FindControl("t"))->source.Assign("x\"; quit"); },
         "quotation mark"},
        {"a line end in a click text",
         [](EPrompt& p) { dynamic_cast<ButtonControl*>(p.FindControl("b"))->clickText.Assign("a\nquit"); },
         "quotation mark or a control character"},
        {"an unbalanced parenthesis in a text",
         [](EPrompt& p) { dynamic_cast<TextControl*>(p.FindControl("t"))->source.Assign("a)b("); }, "text"},
        {"a blank in a name", [](EPrompt& p) { p.FindControl("b")->name.Assign("two words"); }, "name"},
        {"an empty font", [](EPrompt& p) { dynamic_cast<TextControl*>(p.FindControl("t"))->fontName.Assign(""); },
         "empty font"},
        {"an empty sprite", [](EPrompt& p) { p.FindControl("b")->spriteName.Assign(""); }, "empty sprite"},
        {"a text too long for a line",
         [](EPrompt& p) {
             // 500 characters are below 511 by themselves; the script words, names and numbers
             // around them take the line past it.
             dynamic_cast<TextControl*>(p.FindControl("t"))->source.Assign(std::string(500, 'x').c_str());
         },
         "511"},
        {"a position the line cannot hold",
         [](EPrompt& p) {
             SpriteControl* b = p.FindControl("b");
             // The rectangle ends left of the screen's edge, from -50 to -20. No character in its
             // line is forbidden, so only the comparison after reading back can catch it.
             b->SetRect(-50, 10, -20, 30);
         },
         "read back"},
        {"a background that ends the line", [](EPrompt& p) { p.backgroundName.Assign("bg;quit"); }, "background"},
    };
    for (const Case& c : cases) {
        // The \r\n line ends make even a rewrite of the same words visible.
        Put("main.con", "old\r\nscript\r\n");
        // Cleared for each case, since exactly one message is expected below.
        fake->printed.clear();
        EPrompt* p = Open("EPrompt main bg 0 0 800 600 0");
        Add(p, "sprite 6 0 0 (s 10 20 30 40 0 0 0 0 1 1 0 1)");
        // The cases look up "b" and "t" by name and use the cast result unchecked, so "b" has to
        // stay a button and "t" a text.
        Add(p, "button 6 0 0 ((b 10 50 60 70 255 0 255 0 1 3 0 1)0 0 0 (0) (0) (0) (Click) (Rollover))");
        Add(p, "text 6 0 0 ((t 10 80 300 100 255 0 255 0 1 1 0 1)default_font (fine) 0 0 0 0)");
        // Done after all controls are added and just before the save, so the rest of the prompt is
        // valid and the one change is the cause of the refusal.
        c.spoil(*p);
        EXPECT_FALSE(p->WriteScript()) << c.what;
        EXPECT_EQ(Read("main.con"), "old\r\nscript\r\n") << c.what;
        EXPECT_EQ(Files(), std::vector<std::string>{"main.con"}) << c.what;
        ASSERT_EQ(fake->printed.size(), 1u) << c.what;
        EXPECT_NE(fake->printed[0].find(c.reason), std::string::npos) << c.what << ": " << fake->printed[0];
        fake->stack.Pop(false);
    }
}

TEST_F(PromptWriterTest, TheRefusalNamesTheControl) {
    EPrompt* p = Open("EPrompt main bg 0 0 800 600 0");
    Add(p, "text 6 0 0 ((caption 10 80 300 100 255 0 255 0 1 1 0 1)default_font (fine) 0 0 0 0)");
    dynamic_cast<TextControl*>(p->FindControl("caption"))->source.Assign("x\"; quit");
    EXPECT_FALSE(p->WriteScript());
    ASSERT_EQ(fake->printed.size(), 1u);
    // A prompt can hold many controls, so the message has to say which one to correct.
    EXPECT_NE(fake->printed[0].find("control 'caption'"), std::string::npos) << fake->printed[0];
}

TEST_F(PromptWriterTest, OnlyNamesOfLettersDigitsAndUnderscoresUpTo64AreWritten) {
    const struct {
        std::string name;
        // Whether a file is expected. The two long names sit on either side of the limit: 64
        // characters are written, 65 are not.
        bool written;
    } cases[] = {{"a_Z9", true},
                 {std::string(64, 'n'), true},
                 {std::string(65, 'n'), false},
                 {"../x", false},
                 {"x.y", false},
                 {"c:x", false},
                 {"a-b", false}};
    for (const auto& c : cases) {
        fake->printed.clear();
        EPrompt* p = Open(("EPrompt " + c.name + " bg 0 0 800 600 0").c_str());
        // A prompt opens under any of these names; it is the writer that turns some of them down.
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->WriteScript(), c.written) << c.name;
        EXPECT_EQ(fs::exists(folder / (c.name + ".con")), c.written) << c.name;
        // A refusal prints one message and a save that works prints nothing.
        EXPECT_EQ(fake->printed.size(), c.written ? 0u : 1u) << c.name;
        fake->stack.Pop(false);
    }
    // "../x" would have put its file in the folder above this one.
    EXPECT_FALSE(fs::exists(folder.parent_path() / "x.con"));
}

TEST_F(PromptWriterTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    Put("main.con", "old\n");
    EPrompt* p = Open("EPrompt main bg 0 0 800 600 0");
    Add(p, "sprite 6 0 0 (one 10 20 30 40 0 0 0 0 1 1 0 1)");
    // The prompt itself is one that can be saved, so the refusal can come only from the file
    // layer, which starts to fail partway.
    plat::headless::FailFileWritesAfter(10);
    EXPECT_FALSE(p->WriteScript());
    plat::headless::FailFileWritesAfter(-1);
    EXPECT_EQ(Read("main.con"), "old\n");
    // The unfinished output has to be removed too, or it would be listed beside the old file.
    EXPECT_EQ(Files(), std::vector<std::string>{"main.con"});
    ASSERT_EQ(fake->printed.size(), 1u);
    EXPECT_NE(fake->printed[0].find("cannot be written"), std::string::npos);
}

TEST_F(PromptWriterTest, SavingKeepsTheEditorsSelectionAndTheHotButton) {
    // Both later controls take shared state just by being made. A save that makes controls again
    // to check their lines must put focus, propertyTarget and hotButton back, or saving would move
    // the user's selection.
    EPrompt* p = Open("EPrompt main bg 0 0 800 600 0");
    SpriteControl* selected = Add(p, "sprite 6 0 0 (one 10 20 30 40 0 0 0 0 1 1 0 1)");
    // An edit field takes the focus when it is made, and a button loaded hot takes the hot state.
    Add(p, "edittext 6 0 0 (((e 100 100 300 120 24 32 48 0 1 1 0 1)default_font () 0 4 2 0)0 32)");
    auto* hot = dynamic_cast<ButtonControl*>(
        Add(p, "button 6 0 0 ((b 10 50 60 70 255 0 255 0 1 3 1 1)0 0 0 (0) (0) (0) (Click) (Rollover))"));
    // The third of the four numbers "1 3 1 1" loads the button hot. If that failed, the checks
    // below would prove nothing.
    ASSERT_EQ(ThePromptState().hotButton, hot);
    // Set after the controls are added, because the edit field would have taken the focus from the
    // sprite.
    ThePromptState().focus = selected;
    ThePromptState().propertyTarget = selected;
    ASSERT_TRUE(p->WriteScript());
    EXPECT_EQ(FocusControl(), selected);
    EXPECT_EQ(ThePromptState().propertyTarget, selected);
    EXPECT_EQ(ThePromptState().hotButton, hot);
    // The pointer alone is not enough: the button could still be hotButton and have lost its hot
    // state.
    EXPECT_EQ(hot->state, ButtonControl::kHot);
}

} // namespace
} // namespace prompt_test
