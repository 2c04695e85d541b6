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
// KEY may also be backspace, tab or shift.
// A FRAME of "+N" is N frames after the item before it in the script was handed out (the start of the
// run for the first), and "[NOTE]+N" (or "[NOTE]") N frames after the first line of the program's debug
// notes containing NOTE that came after the line the waiting item before it met (from the start for the
// first), and not before the item before it was handed out: a script then waits for what the program
// does instead of counting on how fast it does it. A script with such items keeps its own
// order; NOTE holds no "]". A NOTE of "file PATH" waits instead for that file to exist (PATH from the
// program's folder), so that a test hands a step to the program. "quit" ends the run as its frames would,
// and "shot NAME" (letters and digits) writes the last frame drawn as VESK_HEADLESS_SHOT does, with "-NAME"
// before the extension.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct KeyPress {
    enum Kind { kKey, kMove, kClick, kHold, kRelease, kRightClick, kType, kAlt, kQuit, kShot };
    int frame = 0;
    uint32_t key = 0; // virtual-key code
    Kind kind = kKey;
    int x = 0, y = 0; // the mouse items' client point
    std::string text; // what a type item types, an alt item's one character, or a shot's name
    // A relative item's frames after the item before it, or after its note; -1 for a numbered frame.
    int after = -1;
    std::string note; // the note a relative item waits for, or ""
    bool file = false; // the note is the path of a file to wait for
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
    // Every item due by that frame, keys and mouse alike, in order.
    std::vector<KeyPress> TakeDueItems(int frame);

    // Whether an item is still to wait for a note, so that the program's notes must be read.
    bool WaitsForNotes() const;
    // A line of the program's debug notes, read before that frame.
    void Hear(const std::string& line, int frame);
    // The files that items wait for now.
    std::vector<std::string> AwaitedFiles() const;
    // One of them exists before that frame.
    void FileFound(const std::string& path, int frame);

private:
    struct State {
        int due = 0; // 0 while a relative item's start is unknown
        bool armed = false, taken = false;
    };
    void Arm(size_t item, int frame);
    // Gives waiting items whose note has come their frame, from that frame on.
    void Meet(int frame);

    std::vector<KeyPress> presses_;
    std::vector<State> states_;
    // The notes since the line that the last waiting item met, with the frames they were heard before.
    std::vector<std::pair<std::string, int>> heard_;
};

} // namespace plat
