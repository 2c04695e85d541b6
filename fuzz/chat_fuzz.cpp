// Chat lines as they come from other machines through AddLine, and typed text
// through the entry's keys and sends. Without an engine the fonts have no
// glyphs; the line, prefix, view and buffer rules still run.
#include <cstdint>
#include <string>

#include "game/data/ChatEntry.h"
#include "game/data/ChatWindow.h"
#include "platform/constants.h"

namespace {

class FuzzOwner : public ChatOwner {
public:
    plat::Rect GetArea() const override { return area; }
    bool HasKeyboardFocus() const override { return true; }
    plat::Rect area{0, 0, 300, 100};
};

FuzzOwner gOwner;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    gOwner.area = {0, 0, data[0] * 4, 100};
    ChatWindow* window = ChatWindow::GetLobbyChat(&gOwner, "10 2 2");
    SetChatSystemMessages(data[1] & 1);
    const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        const size_t colon = line.find(':');
        const std::string name = colon == std::string::npos ? "" : line.substr(0, colon);
        const std::string text = colon == std::string::npos ? line : line.substr(colon + 1);
        window->AddLine(name.c_str(), text.c_str(), data[1] & 2, data[1] & 4);
        window->ScrollBy(static_cast<int8_t>(data[1]));
        start = end + 1;
    }
    ChatEntry entry(&gOwner, "256 0 0 0 1");
    entry.Show();
    for (uint8_t c : input) {
        if (c < 0x20)
            entry.OnKeyDown(c == 1   ? plat::VK_LEFT
                            : c == 2 ? plat::VK_BACK
                            : c == 3 ? plat::VK_DELETE
                                     : plat::VK_RETURN,
                            0);
        else
            entry.OnChar(c, 0);
    }
    entry.Send(data[1] % 3);
    if (window->LineCount() > 1000) ChatWindow::DeleteShared();
    return 0;
}
