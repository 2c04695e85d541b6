// "CustomChat.dat" from outside: read into a table and written again; for
// short files a second read and write gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/app/CustomChat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CustomChatLine table[kCustomChatLines];
    ReadCustomChat(table, reinterpret_cast<const char*>(data), size);
    const std::string written = WriteCustomChat(table);
    // A written line may outgrow the reader's line when the input's was near it.
    if (size < 1000) {
        CustomChatLine back[kCustomChatLines];
        if (ReadCustomChat(back, written.data(), written.size()) != nullptr) std::abort();
        if (WriteCustomChat(back) != written) std::abort();
    }
    return 0;
}
