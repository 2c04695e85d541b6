#pragma once
// One running copy of the game per user and game folder. The copy that claims
// a name first holds it until it ends (or releases it); a later copy asks it to
// bring its window forward and then leaves. Copies in other game folders, or of
// other users, never meet, so each folder keeps its own settings files.
//
// The name lives as a lock file and a local socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder in /tmp), named after the game folder;
// the lock goes with the process, so a copy that crashed leaves nothing behind.
#include <string>

namespace plat {

// True when this process now holds the name for the game folder (GameFolder()),
// also when it held it already; false when another process holds it, or when the
// runtime folder cannot be used safely.
bool ClaimSingleInstance(const std::string& name);
// Gives the name up (the process's end does so too).
void ReleaseSingleInstance();

// Asks the process that holds the name for this game folder to bring its
// top-level window of the class of that name to the front: shown with
// SW_SHOWDEFAULT, on top and given the focus, on its next message pump. False
// when no copy took the request.
bool RaiseOtherInstance(const std::string& name);

} // namespace plat
