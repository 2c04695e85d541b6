// The menu file from outside: the whole file as the table reads it, required
// and not, then one definition block read on its own as the drop-in missions'
// pages are, and every definition selected and looked up by name. Without a
// game object the fatal reports return, so each read runs to its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/GMemStream.h"
#include "ui/menus/ControlDataTable.h"

namespace {

void OpenOn(GMemStream& stream, std::string& bytes) {
    stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int required = 0; required < 2; ++required) {
        GMemStream stream;
        OpenOn(stream, bytes);
        ControlDataTable table;
        table.Read(stream, required);
        for (int32_t i = 0; i < table.DefinitionCount(); ++i) {
            MenuDefinition* d = table.Definition(i);
            table.SelectMenu(d->name.Text());
            for (int32_t k = 0; k < kMenuKindCount; ++k) {
                const int32_t first = table.First(static_cast<MenuKind>(k));
                for (int32_t e = first; first >= 0 && e < table.End(static_cast<MenuKind>(k)); ++e)
                    if (MenuEntry* entry = table.GetEntry(e)) table.SelectMenu(entry->name.Text());
            }
            table.GetBackground();
        }
    }
    GMemStream stream;
    OpenOn(stream, bytes);
    MenuDefinition definition;
    int counter = 0;
    std::string error;
    definition.ReadMenuSections("Fuzz", stream, &counter, error);
    definition.FindEntry("Fuzz");
    return 0;
}
