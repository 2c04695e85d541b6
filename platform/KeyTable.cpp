// Keys: USB HID usages (the values of SDL's scancodes) to the US-positional
// Win32 virtual keys and set-1 scan codes the game's window procedure expects.
#include "platform/detail/Core.h"

namespace plat::detail {
namespace {

// vk is the code a message carries. stateVk is set for modifiers that have a left and a right key
// and names the side whose state is kept. extended separates keys that share a scan code, such as
// main and keypad Enter, both 0x1C.
struct Row {
    uint16_t usage;
    uint8_t vk;
    uint8_t stateVk;
    uint8_t scan;
    bool extended;
};

// Both lookups take the first matching row. Usages are unique, but VK_RETURN, VK_OEM_5 and
// VK_OEM_PLUS stand in two rows each, as do the generic modifiers, so a new row with a repeated vk
// needs a look at KeyFromVk.
constexpr Row kRows[] = {
    // Letters and digits
    {4, 'A', 0, 0x1E, false},
    {5, 'B', 0, 0x30, false},
    {6, 'C', 0, 0x2E, false},
    {7, 'D', 0, 0x20, false},
    {8, 'E', 0, 0x12, false},
    {9, 'F', 0, 0x21, false},
    {10, 'G', 0, 0x22, false},
    {11, 'H', 0, 0x23, false},
    {12, 'I', 0, 0x17, false},
    {13, 'J', 0, 0x24, false},
    {14, 'K', 0, 0x25, false},
    {15, 'L', 0, 0x26, false},
    {16, 'M', 0, 0x32, false},
    {17, 'N', 0, 0x31, false},
    {18, 'O', 0, 0x18, false},
    {19, 'P', 0, 0x19, false},
    {20, 'Q', 0, 0x10, false},
    {21, 'R', 0, 0x13, false},
    {22, 'S', 0, 0x1F, false},
    {23, 'T', 0, 0x14, false},
    {24, 'U', 0, 0x16, false},
    {25, 'V', 0, 0x2F, false},
    {26, 'W', 0, 0x11, false},
    {27, 'X', 0, 0x2D, false},
    {28, 'Y', 0, 0x15, false},
    {29, 'Z', 0, 0x2C, false},
    {30, '1', 0, 0x02, false},
    {31, '2', 0, 0x03, false},
    {32, '3', 0, 0x04, false},
    {33, '4', 0, 0x05, false},
    {34, '5', 0, 0x06, false},
    {35, '6', 0, 0x07, false},
    {36, '7', 0, 0x08, false},
    {37, '8', 0, 0x09, false},
    {38, '9', 0, 0x0A, false},
    {39, '0', 0, 0x0B, false},
    // Editing and punctuation
    {40, VK_RETURN, 0, 0x1C, false},
    {41, VK_ESCAPE, 0, 0x01, false},
    {42, VK_BACK, 0, 0x0E, false},
    {43, VK_TAB, 0, 0x0F, false},
    {44, VK_SPACE, 0, 0x39, false},
    {45, VK_OEM_MINUS, 0, 0x0C, false},
    {46, VK_OEM_PLUS, 0, 0x0D, false},
    {47, VK_OEM_4, 0, 0x1A, false},
    {48, VK_OEM_6, 0, 0x1B, false},
    {49, VK_OEM_5, 0, 0x2B, false},
    {50, VK_OEM_5, 0, 0x2B, false}, // ISO '#' sits where US '\' is
    {51, VK_OEM_1, 0, 0x27, false},
    {52, VK_OEM_7, 0, 0x28, false},
    {53, VK_OEM_3, 0, 0x29, false},
    {54, VK_OEM_COMMA, 0, 0x33, false},
    {55, VK_OEM_PERIOD, 0, 0x34, false},
    {56, VK_OEM_2, 0, 0x35, false},
    {57, VK_CAPITAL, 0, 0x3A, false},
    // F1-F12
    {58, 0x70, 0, 0x3B, false},
    {59, 0x71, 0, 0x3C, false},
    {60, 0x72, 0, 0x3D, false},
    {61, 0x73, 0, 0x3E, false},
    {62, 0x74, 0, 0x3F, false},
    {63, 0x75, 0, 0x40, false},
    {64, 0x76, 0, 0x41, false},
    {65, 0x77, 0, 0x42, false},
    {66, 0x78, 0, 0x43, false},
    {67, 0x79, 0, 0x44, false},
    {68, 0x7A, 0, 0x57, false},
    {69, 0x7B, 0, 0x58, false},
    // Navigation block
    {70, VK_SNAPSHOT, 0, 0x37, true},
    {71, VK_SCROLL, 0, 0x46, false},
    {72, VK_PAUSE, 0, 0x45, false},
    {73, VK_INSERT, 0, 0x52, true},
    {74, VK_HOME, 0, 0x47, true},
    {75, VK_PRIOR, 0, 0x49, true},
    {76, VK_DELETE, 0, 0x53, true},
    {77, VK_END, 0, 0x4F, true},
    {78, VK_NEXT, 0, 0x51, true},
    {79, VK_RIGHT, 0, 0x4D, true},
    {80, VK_LEFT, 0, 0x4B, true},
    {81, VK_DOWN, 0, 0x50, true},
    {82, VK_UP, 0, 0x48, true},
    // Numeric keypad (Num Lock on; the SDL backend maps the digits to navigation keys when it is off)
    {83, VK_NUMLOCK, 0, 0x45, true},
    {84, VK_DIVIDE, 0, 0x35, true},
    {85, VK_MULTIPLY, 0, 0x37, false},
    {86, VK_SUBTRACT, 0, 0x4A, false},
    {87, VK_ADD, 0, 0x4E, false},
    {88, VK_RETURN, 0, 0x1C, true},
    {89, VK_NUMPAD0 + 1, 0, 0x4F, false},
    {90, VK_NUMPAD0 + 2, 0, 0x50, false},
    {91, VK_NUMPAD0 + 3, 0, 0x51, false},
    {92, VK_NUMPAD0 + 4, 0, 0x4B, false},
    {93, VK_NUMPAD0 + 5, 0, 0x4C, false},
    {94, VK_NUMPAD0 + 6, 0, 0x4D, false},
    {95, VK_NUMPAD0 + 7, 0, 0x47, false},
    {96, VK_NUMPAD0 + 8, 0, 0x48, false},
    {97, VK_NUMPAD0 + 9, 0, 0x49, false},
    {98, VK_NUMPAD0, 0, 0x52, false},
    {99, VK_DECIMAL, 0, 0x53, false},
    {100, VK_OEM_102, 0, 0x56, false},
    {101, VK_APPS, 0, 0x5D, true},
    {103, VK_OEM_PLUS, 0, 0x59, false}, // keypad '=' (rare)
    // F13-F24
    {104, 0x7C, 0, 0x64, false},
    {105, 0x7D, 0, 0x65, false},
    {106, 0x7E, 0, 0x66, false},
    {107, 0x7F, 0, 0x67, false},
    {108, 0x80, 0, 0x68, false},
    {109, 0x81, 0, 0x69, false},
    {110, 0x82, 0, 0x6A, false},
    {111, 0x83, 0, 0x6B, false},
    {112, 0x84, 0, 0x6C, false},
    {113, 0x85, 0, 0x6D, false},
    {114, 0x86, 0, 0x6E, false},
    {115, 0x87, 0, 0x76, false},
    {133, VK_SEPARATOR, 0, 0x7E, false}, // keypad comma
    {156, VK_CLEAR, 0, 0x4C, false},
    // Modifiers: messages carry the generic code; the left/right state is kept too
    {224, VK_CONTROL, VK_LCONTROL, 0x1D, false},
    {225, VK_SHIFT, VK_LSHIFT, 0x2A, false},
    {226, VK_MENU, VK_LMENU, 0x38, false},
    {227, VK_LWIN, 0, 0x5B, true},
    {228, VK_CONTROL, VK_RCONTROL, 0x1D, true},
    {229, VK_SHIFT, VK_RSHIFT, 0x36, false},
    {230, VK_MENU, VK_RMENU, 0x38, true},
    {231, VK_RWIN, 0, 0x5C, true},
};

// Drops the usage, which serves just for the search. The values are given by position and must
// follow the order of KeyDef's fields.
KeyDef ToDef(const Row& r) {
    return KeyDef{r.vk, r.stateVk, r.scan, r.extended};
}

} // namespace

// Usage 79 gives VK_RIGHT with scan 0x4D and the extended mark, and usage 225 gives VK_SHIFT with
// VK_LSHIFT as its state code.
KeyDef KeyFromUsage(uint32_t usage) {
    for (const Row& r : kRows)
        if (r.usage == usage) return ToDef(r);
    // Usages without a row, such as 102, end here with a default KeyDef.
    return {};
}

// The reverse lookup, for callers that start from a virtual key. The side codes need the switch
// because the rows hold them in stateVk, which the search below does not compare. The result
// carries the generic code: VK_RSHIFT comes back as vk VK_SHIFT, stateVk VK_RSHIFT and scan 0x36.
KeyDef KeyFromVk(uint32_t vk) {
    switch (vk) {
    // A generic modifier has no side, so it is taken as the left key, here and for Ctrl and Alt
    // below.
    case VK_SHIFT:
    case VK_LSHIFT:
        return KeyFromUsage(225);
    case VK_RSHIFT:
        return KeyFromUsage(229);
    case VK_CONTROL:
    case VK_LCONTROL:
        return KeyFromUsage(224);
    case VK_RCONTROL:
        return KeyFromUsage(228);
    // Left and right Alt share scan 0x38, and so do the Ctrl keys with 0x1D; the extended mark
    // alone tells the right one.
    case VK_MENU:
    case VK_LMENU:
        return KeyFromUsage(226);
    case VK_RMENU:
        return KeyFromUsage(230);
    case VK_RETURN:
        return KeyFromUsage(40); // the main Enter, not the keypad's
    case VK_OEM_5:
        // Usages 49 and 50 hold the same key values; naming one keeps the result independent of
        // the row order.
        return KeyFromUsage(49);
    case VK_OEM_PLUS:
        // The main row's key with scan 0x0D, not the keypad's with 0x59.
        return KeyFromUsage(46);
    case VK_CLEAR:
        return KeyFromUsage(156);
    default:
        break;
    }
    // Navigation and keypad digits differ by vk, so VK_END finds scan 0x4F with the extended mark
    // and VK_NUMPAD0 + 1 finds the same scan without it. If no row fits, the code is cut to its
    // low byte, which keeps it inside the 256 entries of the key state. A code of 0 stays 0, and
    // QueueKey ignores it.
    for (const Row& r : kRows)
        if (r.vk == vk) return ToDef(r);
    // Keys without a place on the keyboard (media keys and the like): no scan code.
    return KeyDef{vk & 0xFF, 0, 0, false};
}

} // namespace plat::detail
