#pragma once
// The game's text console: a panel of printed lines over the bottom of the
// screen with one input line. It owns the command interpreter (and with it the
// macros, variables and key bindings) and is the interpreter's output.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GEngine.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleOutput.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"

class ConsoleGame;

class ConsoleWindow : public UIElement, public ConsoleOutput {
public:
    static constexpr int32_t kMaxLines = 1000;
    static constexpr int32_t kRowHeight = 15;
    static constexpr int32_t kInputSize = 1001;
    static constexpr int32_t kMaxInputLength = 1000; // the ">" included
    static constexpr size_t kPrintBufferSize = 6000;
    static constexpr uint32_t kTextColour = 0x00FFFF; // RGB (255, 255, 0), red in the low byte
    static constexpr uint32_t kBackgroundKey = 0xFF00FF;

    ConsoleWindow(const plat::Rect& area, ConsoleGame& game, const KeyNameLookup& keyNames,
                  const ConsoleCommand* commands = kInterpreterCommands);
    ~ConsoleWindow() override;

    ConsoleInterpreter& Interpreter() { return *interpreter_; }
    // Runs any command line from anywhere in the program.
    void ExecuteCommand(const char* line) { interpreter_->ExecuteCommand(line); }

    // Program text only: outside text goes through PrintLine, which never formats.
    void ConsolePrint(const char* format, ...) VESK_PRINTF_LIKE(2, 3);
    void PrintLine(const char* line) override;
    void EndCommandLine() override;
    void CmdClearCon();
    // Every line, LF-ended, written through a temporary file; a path leaving the game folder is refused.
    int32_t CmdSaveCon(const char* fileName);
    // "blmaps" [fast]: builds the lightmaps of the game's loaded scene (0: none) and reports the
    // outcome; a word beginning with "fast" (case ignored, an optional '-' before it) builds fast. Always 1.
    int32_t CmdBuildLightmaps(const char* arguments, ResourceHandle scene);
    // "lmaps": lightmapped lighting.
    int32_t CmdLmaps();

    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void SetPosition(const plat::Point* point) override;
    void Draw() override;

    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char* Line(int32_t index) const { return lines_[static_cast<size_t>(index)].Text(); }
    int32_t ViewIndex() const { return viewIndex_; }
    const char* InputLine() const { return input_; }
    int32_t InputLength() const { return inputLength_; }
    const char* RecallLine() const { return recall_; }
    const plat::Rect& Area() const { return area_; }
    // Rows the scroll keys count with.
    int32_t Rows() const { return (area_.bottom - area_.top) / kRowHeight; }

private:
    void AppendLine(const char* text);

    std::vector<Str> lines_;
    char input_[kInputSize] = ">";
    char recall_[kInputSize] = "";
    plat::Rect area_;
    int32_t inputLength_ = 1;
    int32_t viewIndex_ = 0;
    std::unique_ptr<ConsoleInterpreter> interpreter_;
};
