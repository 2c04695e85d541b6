#pragma once
// Making entities on the server game from a class name or a named template,
// with key=value strings, and the services that message entities by name.
#include <cstdint>
#include <initializer_list>

class GameEntity;

inline constexpr int kMaxCreateStrings = 100;
// Longest key=value string taken, and target list, terminators included.
inline constexpr int kParamStringSize = 300;
inline constexpr int kTargetListSize = 256;
inline constexpr const char* kEntityTemplateFile = "EntTemplates.dat";

// "classname" first, then the strings split at their first "=" (key trimmed at
// its end, value at its start). A string without "=" is the fatal
// "Invalid parameter list passed to CreateEntity". Null when the class is unknown.
GameEntity* CreateEntity(const char* className, const char* const* strings, int count);
// Takes strings up to the first null or empty one (at most 100), leading blanks skipped.
GameEntity* CreateEntityArgs(const char* className, std::initializer_list<const char*> strings);
// The template's class and keys, then the extra strings, which only add keys
// the template does not set. Fatal when nothing can be made.
GameEntity* CreateTemplateEntity(const char* templateName, const char* fileName,
                                 std::initializer_list<const char*> strings = {});

// Sends "trigger", or the commands of each entry, to every entity of the main
// list named in the target list; answers the number of entities reached.
int SendTriggerToTargets(const char* targetList);

// One link of a chain of target lists and command groups that pass commands
// on at once. Past 64 links the link is refused; the outermost link starts a
// count of the entities reached, which stops at 4,096 for the whole chain.
class TriggerChainLink {
public:
    TriggerChainLink();
    ~TriggerChainLink();
    TriggerChainLink(const TriggerChainLink&) = delete;
    TriggerChainLink& operator=(const TriggerChainLink&) = delete;

    bool Entered() const { return entered_; }
    // One more entity reached; false once the chain has reached its limit.
    static bool CountTarget();

private:
    bool entered_;
};
