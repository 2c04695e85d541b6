#pragma once
// The pieces of a menu definition, one class per section kind, each reading
// its own line of the menu file. Field names follow the file's meaning; boxes
// are stored left, top, right, bottom although the file gives them top, left,
// bottom, right. Colours are 0x00BBGGRR.
#include <cstdint>
#include <string>

#include "game/data/Str.h"

// The fourteen index ranges of a definition, in this order.
enum MenuKind : int32_t {
    kMenuButtons,
    kMenuNested,
    kMenuTextBoxes,
    kMenuVariableTextBoxes,
    kMenuScrollTextBoxes,
    kMenuVariableScrollTextBoxes,
    kMenuTextEntryBoxes,
    kMenuSprites,
    kMenuVariableSprites,
    kMenuVariableFrameSprites,
    kMenuMovies,
    kMenuVoiceOvers,
    kMenuVariableMovies,
    kMenuTransparentBoxes,
    kMenuKindCount,
};

struct MenuBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class MenuEntry {
public:
    virtual ~MenuEntry() = default;
    virtual bool SelectNested(const char* /*name*/) { return false; }
    virtual void ResetSelection() {}
    // Reads one line of the entry's section; false refuses it, with a text in error or none.
    virtual bool Parse(const char* /*line*/, std::string& /*error*/) { return false; }
    virtual int32_t IsDefinition() const { return 0; }

    Str name;
};

struct MenuButtonEntry : MenuEntry {
    MenuButtonEntry() : handlerCommand("None") {}
    bool Parse(const char* line, std::string& error) override;
    void Set(const char* name, const char* sprite, int32_t x, int32_t y, int32_t frames, const char* clickSound,
             const char* hoverPage, const char* clickTarget, const char* handlerCommand);

    Str sprite;
    int32_t x = 0, y = 0, frameCount = 0;
    Str clickSound, hoverPage, clickTarget, handlerCommand;
};

struct MenuSpriteEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    Str sprite;
    int32_t x = 0, y = 0, frameCount = 0;
};

struct VariableSpriteEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    Str subject, attribute;
    int32_t x = 0, y = 0;
};

struct VariableFrameSpriteEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    Str sprite;
    int32_t frameCount = 0;
    Str subject, attribute;
    int32_t x = 0, y = 0;
};

struct MovieEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    Str movie;
    int32_t x = 0, y = 0;
};

struct VoiceOverEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    Str subject, attribute;
    uint8_t stopOnNavigation = 0;
    int32_t delay = 0;
};

struct VariableMovieEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    Str subject, attribute;
    int32_t x = 0, y = 0;
};

// TextBoxes and ScrollTextBoxes: the text key is the rest of the line.
struct TextBoxEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    Str font, textKey;
    uint8_t alignment = 0;
    int32_t x = 0, y = 0;
    MenuBox box;
};
struct ScrollTextBoxEntry : TextBoxEntry {};

// VariableTextBoxes and VariableScrollTextBoxes.
struct VariableTextBoxEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    uint8_t alignment = 0;
    int32_t x = 0, y = 0;
    MenuBox box;
    Str font, subject, attribute;
};
struct VariableScrollTextBoxEntry : VariableTextBoxEntry {};

struct MenuTextEntryBoxEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    int32_t x = 0, y = 0;
    Str font1, font2, font3, subject, attribute;
    uint8_t alignment = 0;
    MenuBox box;
    uint32_t colour1 = 0, colour2 = 0;
    uint8_t keyCapture = 0;
};

struct TransparentBoxEntry : MenuEntry {
    bool Parse(const char* line, std::string& error) override;
    uint32_t colour = 0;
    MenuBox box;
    float translucency = 0.0f;
};

// Reader helpers, shared with the fuzz target and the tests.
namespace menu_words {
// The leading-blanks, sign and digits value of a word; 0 without digits; clamped to 32 bits.
int32_t ParseInt(const char* word);
// A decimal number (sign, digits, point, fraction, exponent); 0 when the word is none.
float ParseFloat(const char* word);
} // namespace menu_words
