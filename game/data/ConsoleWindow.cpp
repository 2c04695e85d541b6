/*
 * Shows printed lines and one input line, and passes typed text to the interpreter it owns. OnChar
 * edits input_ and on Enter hands a copy to the interpreter, whose output returns through
 * PrintLine and whose end of command arrives as EndCommandLine. viewIndex_ counts the lines from
 * the oldest up to the end of the view, so a value equal to LineCount() means the view follows new
 * output. The scroll keys, AppendLine and Draw all rely on that meaning.
 */
#include "game/data/ConsoleWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/scene/GLightmapBuilder.h"
#include "engine/scene/GScene.h"
#include "game/data/UIControlsChars.h"
#include "game/data/UIElementHost.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {
constexpr uint32_t kEscape = 27, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kInsert = 45;
constexpr uint32_t kBackspace = 8, kEnter = 13;
} // namespace

// interpreter_ is declared last in the class, so the line list and both input buffers already
// exist when it is given *this as its output.
ConsoleWindow::ConsoleWindow(const plat::Rect& area, ConsoleGame& game, const KeyNameLookup& keyNames,
                             const ConsoleCommand* commands)
    : UIElement(plat::Point{area.left, area.top}), area_(area),
      interpreter_(std::make_unique<ConsoleInterpreter>(*this, game, keyNames, commands)) {}

// The interpreter goes first: it may still print while it winds down.
ConsoleWindow::~ConsoleWindow() {
    interpreter_.reset();
}

void ConsoleWindow::ConsolePrint(const char* format, ...) {
    char buffer[kPrintBufferSize];
    va_list args;
    va_start(args, format);
    // A longer text is cut to the buffer.
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    va_end(args);
    AppendLine(buffer);
}

void ConsoleWindow::PrintLine(const char* line) {
    char buffer[kPrintBufferSize];
    std::snprintf(buffer, sizeof buffer, "%s", line ? line : "");
    // Also to the debug log: what a script run before the console opens says
    // (a missing file, an unknown command) is not lost.
    DebugPrintLine(buffer);
    AppendLine(buffer);
}

void ConsoleWindow::AppendLine(const char* text) {
    // Tested before the line is added: a view at the end moves on with the text, while one
    // scrolled back stays where it is.
    if (viewIndex_ == LineCount()) ++viewIndex_;
    lines_.emplace_back(text);
    if (LineCount() > kMaxLines) {
        lines_.clear();
        viewIndex_ = 0;
        AppendLine("Auto-clearing console");
    }
}

void ConsoleWindow::EndCommandLine() {
    // The copy keeps the leading ">", so Insert can put it back as a complete input line.
    std::memcpy(recall_, input_, sizeof recall_);
    std::snprintf(input_, sizeof input_, ">");
    inputLength_ = 1;
}

void ConsoleWindow::CmdClearCon() {
    viewIndex_ = 0;
    lines_.clear();
}

int32_t ConsoleWindow::CmdSaveCon(const char* fileName) {
    if (!fileName || !*fileName || !plat::IsContainedPath(fileName)) {
        ConsolePrint("Invalid path %s", fileName ? fileName : "");
        return 0;
    }
    std::string text;
    for (const Str& line : lines_) {
        if (line.Text()) text += line.Text();
        text += '\n';
    }
    if (!plat::WriteFileAtomic(fileName, text.data(), text.size())) {
        ConsolePrint("Error writing %s", fileName);
        return 0;
    }
    return 1;
}

int32_t ConsoleWindow::CmdBuildLightmaps(const char* arguments, ResourceHandle sceneHandle) {
    GEngine* engine = gEngineGlobals->game;
    GScene* scene = engine && sceneHandle ? engine->GetScene(sceneHandle) : nullptr;
    if (!scene || !scene->IsLoaded()) {
        ConsolePrint("Scene not loaded");
        return 1;
    }
    const char* word = SkipSpaces(arguments ? arguments : "");
    if (*word == '-') ++word;
    bool fast = true;
    // Stops at the first mismatch, so a short word is not read past its terminator: "fa" fails at
    // i = 2, while "FASTER" passes all four.
    for (int i = 0; i < 4 && fast; ++i)
        fast = std::tolower(static_cast<unsigned char>(word[i])) == "fast"[i];
    if (scene->LightCount() == 0) {
        ConsolePrint("%s does not contain any lights", scene->name);
        return 1;
    }
    auto builder = std::make_unique<GLightmapBuilder>();
    const uint32_t start = plat::timeGetTime();
    if (builder->Build(scene, scene->Lights(), fast ? 0 : 1)) {
        // Raised to at least 1000 ms, so a quick build reports 1 second; 2999 ms reports 2. The
        // unsigned difference stays right when the clock wraps.
        const uint32_t elapsed = std::max<uint32_t>(plat::timeGetTime() - start, 1000);
        ConsolePrint("Lightmaps built successfully%s.  %d seconds", fast ? " (fast mode)" : "",
                     static_cast<int>(elapsed / 1000));
        engine->SetLightingMode(4);
    } else {
        ConsolePrint("Lightmap generation cancelled");
    }
    return 1;
}

int32_t ConsoleWindow::CmdLmaps() {
    if (GEngine* engine = gEngineGlobals->game) engine->SetLightingMode(4);
    return 1;
}

int32_t ConsoleWindow::OnKeyDown(uint32_t key, uint32_t) {
    if (!IsVisible()) return 0;
    switch (key) {
    case kEscape:
        if (UIElementHost* host = GetUIElementHost())
            host->HideConsole();
        else
            Hide();
        break;
    case kPageUp:
        if (viewIndex_ >= Rows()) --viewIndex_;
        break;
    case kPageDown:
        if (viewIndex_ < LineCount()) ++viewIndex_;
        break;
    case kEnd:
        viewIndex_ = LineCount();
        break;
    case kHome:
        viewIndex_ = std::min(Rows() - 1, LineCount());
        break;
    case kInsert:
        if (recall_[0]) {
            std::memcpy(input_, recall_, sizeof input_);
            inputLength_ = static_cast<int32_t>(std::strlen(input_));
        }
        break;
    default:
        break;
    }
    return 1;
}

int32_t ConsoleWindow::OnKeyUp(uint32_t, uint32_t) {
    return IsVisible() ? 1 : 0;
}

int32_t ConsoleWindow::OnChar(uint32_t character, uint32_t) {
    if (!IsVisible()) return 0;
    const auto c = static_cast<uint8_t>(character);
    if (character > 0xFF) return 1;
    if (c == kBackspace) {
        // The ">" at index 0 cannot be deleted.
        if (inputLength_ >= 2) input_[--inputLength_] = 0;
        return 1;
    }
    if (c == kEnter) {
        // Copied first: the interpreter resets the input line while it runs.
        char line[kInputSize];
        std::memcpy(line, input_, sizeof line);
        interpreter_->ExecuteTypedLine(line);
        return 1;
    }
    // At 1000 characters the terminator takes index 1000, the last of input_.
    if (c == '`' || c == '~' || inputLength_ >= kMaxInputLength) return 1;
    if (IsWindowsAlphaNumeric(c) || IsPrintableAscii(c)) {
        input_[inputLength_++] = static_cast<char>(c);
        input_[inputLength_] = 0;
    }
    return 1;
}

void ConsoleWindow::SetPosition(const plat::Point* point) {
    if (!point || (point->x == x_ && point->y == y_)) return;
    // Measured from the old x_ and y_, so area_ has to be shifted before the base class is given
    // the new point.
    const int32_t dx = point->x - x_, dy = point->y - y_;
    area_.left += dx, area_.right += dx;
    area_.top += dy, area_.bottom += dy;
    UIElement::SetPosition(point);
}

void ConsoleWindow::Draw() {
    if (!IsVisible()) return;
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    UIElementHost* host = GetUIElementHost();
    if (!engine || !host) return;
    const ResourceHandle screen = host->GetScreenSprite();
    engine->FillSprite(screen, 0, &area_, 1.0f);

    int32_t view = viewIndex_;
    int32_t y = area_.bottom - 2 * kRowHeight;
    // Newer lines lie below the view: a row of dots takes the place of line view - 1, and the rest
    // are drawn upwards from the one before it.
    if (view < LineCount()) {
        static const std::string dots(103, '.');
        const plat::Point at{area_.left, y};
        engine->DrawSpriteText(screen, dots.c_str(), &at, kTextColour, kBackgroundKey);
        y -= kRowHeight;
        if (view > 0) --view;
    }
    for (int32_t i = view - 1; i >= 0 && y >= area_.top; --i, y -= kRowHeight) {
        const plat::Point at{area_.left, y};
        engine->DrawSpriteText(screen, Line(i), &at, kTextColour, kBackgroundKey);
    }
    // One byte more than input_, so a full line of 1000 characters still has room for the cursor
    // bar and the terminator.
    char shown[kInputSize + 1];
    std::snprintf(shown, sizeof shown, "%s|", input_);
    const plat::Point at{area_.left, area_.bottom - kRowHeight};
    engine->DrawSpriteText(screen, shown, &at, kTextColour, kBackgroundKey);
}
