// The program's own string table and icons. They are the program's
// resources, so they outlive headless::Reset.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/constants.h"
#include "platform/window.h"

namespace plat {
namespace {
struct Resources {
    std::mutex mutex;
    std::map<int, std::string> strings;
    std::set<int> icons;
};
// Allocated once and kept, so it can still be used while static objects are being destroyed.
Resources& res() {
    static Resources* r = new Resources;
    return *r;
}
} // namespace

// Id 0 gives the application icon. A registered id 5 gives 0x10005, an unregistered one gives 0.
HICON LoadIcon(int id) {
    if (id == 0 || id == IDI_APPLICATION) return static_cast<HICON>(IDI_APPLICATION);
    Resources& r = res();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Program icons are numbered apart from the system's.
    return r.icons.count(id) ? static_cast<HICON>(0x10000u + static_cast<uint32_t>(id)) : 0;
}

void RegisterIcon(int id) {
    Resources& r = res();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.icons.insert(id);
}

// A second call with the same id replaces the text; null removes it.
void RegisterResourceString(int id, const char* text) {
    Resources& r = res();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (text)
        r.strings[id] = text;
    else
        r.strings.erase(id);
}

int LoadString(int id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    Resources& r = res();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.strings.find(id);
    if (it == r.strings.end()) {
        // An unknown id leaves an empty string, not the buffer's old contents.
        buffer[0] = 0;
        return 0;
    }
    // One byte is kept for the terminator: "Hello" into size 4 copies "Hel" and returns 3. The cut
    // counts bytes, not characters.
    int n = static_cast<int>(std::min<size_t>(it->second.size(), static_cast<size_t>(size - 1)));
    std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

} // namespace plat
