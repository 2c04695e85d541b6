#pragma once
// Scripted key presses for headless runs: items "FRAME:KEY" separated by commas, as in
// "3:right,4:right,12:up". Each key is pressed and released before frame FRAME (counted from 1)
// is drawn. KEY is left, right, up, down, escape, space, enter, or one letter or digit; "move X Y"
// moves the mouse to the client point, "click X Y" moves it there and clicks the left button and
// "rclick X Y" the right one.
// "hold KEY" only presses the key and "release KEY" only lets it go, so a key can stay down for
// many frames (walking, holding a menu key). "type TEXT" types the characters of TEXT (letters,
// digits and blanks, as the keyboard's character messages bring them). "alt C" types the one
// character C (case kept) with Alt held, as the system character message brings it.
// KEY may also be backspace, tab or shift. "await PATH" holds every later item until the file PATH
// exists; they then come as many frames after the frame it was found as they stand after the await,
// so that a script can wait for what another program does, however fast the machine is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct KeyPress {
    enum Kind { kKey, kMove, kClick, kHold, kRelease, kRightClick, kType, kAlt, kAwait };
    int frame = 0;
    uint32_t key = 0; // virtual-key code
    Kind kind = kKey;
    int x = 0, y = 0; // the mouse items' client point
    std::string text; // what a type item types, an alt item's one character, or the file an await waits for
};

class KeyScript {
public:
    static constexpr int kMaxFrame = 1000000;
    static constexpr size_t kMaxPresses = 1000;

    // False, with a message naming the bad item, for a script that is not of that form.
    // The presses are kept in frame order, those of one frame in script order.
    bool Parse(const std::string& text, std::string& error);
    const std::vector<KeyPress>& Presses() const { return presses_; }

    // The key presses due by that frame that have not been handed out yet, in order (mouse items are skipped).
    std::vector<uint32_t> TakeDue(int frame);
    // Every item due by that frame, keys and mouse alike, in order; an await is not handed out.
    std::vector<KeyPress> TakeDueItems(int frame);

private:
    std::vector<KeyPress> presses_;
    size_t next_ = 0;
    int shift_ = 0; // frames the awaits have held the items after them
};

} // namespace plat
