/*
 * Classifies single bytes by fixed ranges and a short list, so the answer does not depend on the
 * locale.
 */
#include "game/data/UIControlsChars.h"

bool IsWindowsAlphaNumeric(uint8_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    switch (c) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB2:
    case 0xB3:
    case 0xB5:
    case 0xB9:
    case 0xBA:
        return true;
    default:
        break;
    }
    // 0xD7 and 0xF7 are the multiplication and division signs.
    return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

bool IsPrintableAscii(uint8_t c) {
    return c >= 0x20 && c < 0x7F;
}
