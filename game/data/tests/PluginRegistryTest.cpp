/*
 * Checks the registry that makes objects from a class type and a name or id. Descriptors go in
 * through Register, which returns the number of classes held, so an unchanged number means the new
 * one was refused. Factories return numbered test classes, so a tag tells which descriptor was
 * chosen, with 0 for none. Debug lines are caught in a global list that the fixture clears before
 * each test. The last test uses the program's global registry in place of a local one.
 */
#include <gtest/gtest.h>

#include "game/data/PluginRegistry.h"

#include <string>
#include <vector>

namespace {

struct Made {
    virtual ~Made() = default;
    virtual int Tag() const = 0;
};
template <int N> struct MadeAs : Made {
    int Tag() const override { return N; }
};
// Returns the object as a Made pointer turned into void*, which is the type CreatedTag casts back
// to.
template <int N> void* Make() {
    return CreatePluginAs<Made, MadeAs<N>>();
}

// Global because the registry takes a plain function pointer, which cannot carry a pointer to the
// test.
std::vector<std::string> gLines;
void Capture(const char* line) {
    gLines.emplace_back(line);
}

// Tag of what Create made, 0 for nothing.
int CreatedTag(const PluginRegistry& registry, int32_t type, const char* name, uint32_t id = 0) {
    // A null name makes the registry search by id; otherwise the name decides.
    Made* made = static_cast<Made*>(registry.Create(type, name, id));
    const int tag = made ? made->Tag() : 0;
    // The object belongs to the caller. Deleting through Made works because its destructor is
    // virtual, and deleting null does nothing.
    delete made;
    return tag;
}

class PluginRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLines.clear();
        registry.SetDebugOutput(&Capture);
    }

    // The star ends the prefix and is not part of it, so 'light*' has a prefix of 5 characters.
    PluginDescriptor light{&Make<1>, kPluginEntity, "light*", 1003};
    PluginDescriptor door{&Make<2>, kPluginEntity, "door", 1001};
    // Declared after the descriptors, so it is destroyed before them.
    PluginRegistry registry;
};

TEST_F(PluginRegistryTest, StarMakesTheNameAPrefixInAnyCase) {
    EXPECT_EQ(light.prefixLength, 5);
    registry.Register(&light);
    for (const char* name : {"light", "LIGHT", "light_spot", "LightFlicker"})
        EXPECT_EQ(CreatedTag(registry, 0, name), 1) << name;
    // One letter short, not at the start, and empty: the whole prefix must begin the name.
    for (const char* name : {"ligh", "alight", ""})
        EXPECT_EQ(CreatedTag(registry, 0, name), 0) << name;
    EXPECT_EQ(CreatedTag(registry, kPluginEffect, "light"), 0) << "other types never match";
}

// A star in first place would leave an empty prefix, which would match every name. The length is 0
// instead, and the star counts as an ordinary character of the name.
TEST_F(PluginRegistryTest, LeadingStarIsComparedWhole) {
    PluginDescriptor odd{&Make<3>, kPluginEntity, "*odd", 7};
    EXPECT_EQ(odd.prefixLength, 0);
    registry.Register(&odd);
    EXPECT_EQ(CreatedTag(registry, 0, "*ODD"), 3);
    EXPECT_EQ(CreatedTag(registry, 0, "*oddity"), 0);
    EXPECT_EQ(CreatedTag(registry, 0, ""), 0);
}

TEST_F(PluginRegistryTest, RegisteredPrefixRefusesLaterNamesItCovers) {
    ASSERT_EQ(registry.Register(&light), 1);
    // 'lightbulb' begins with 'light', so the registered prefix already answers for it, and it is
    // refused although its id 1500 is new.
    PluginDescriptor bulb{&Make<4>, kPluginEntity, "lightbulb", 1500};
    EXPECT_EQ(registry.Register(&bulb), 1);
    EXPECT_EQ(registry.Count(), 1);

    PluginDescriptor effectBulb{&Make<5>, kPluginEffect, "lightbulb", 1500};
    EXPECT_EQ(registry.Register(&effectBulb), 2) << "another type may use the name and the id";
    EXPECT_EQ(CreatedTag(registry, kPluginEffect, "LIGHTBULB"), 5);
}

TEST_F(PluginRegistryTest, DuplicateNameOrIdWithinATypeIsDroppedAfterItsDebugLine) {
    ASSERT_EQ(registry.Register(&door), 1);
    PluginDescriptor sameName{&Make<6>, kPluginEntity, "DOOR", 42};
    PluginDescriptor sameId{&Make<7>, kPluginEntity, "gate", 1001};
    EXPECT_EQ(registry.Register(&sameName), 1);
    EXPECT_EQ(registry.Register(&sameId), 1);
    EXPECT_EQ(registry.Count(), 1);
    EXPECT_EQ(CreatedTag(registry, 0, "door"), 2);
    EXPECT_EQ(CreatedTag(registry, 0, nullptr, 1001), 2);
    EXPECT_EQ(CreatedTag(registry, 0, "gate"), 0);

    // Three attempts gave three lines: the line is written before the duplicate check, so a logged
    // class is not necessarily a registered one.
    ASSERT_EQ(gLines.size(), 3u);
    EXPECT_EQ(gLines[0], "Registering plugin: type=0, class name='door'\n");
    EXPECT_EQ(gLines[2], "Registering plugin: type=0, class name='gate'\n");
}

TEST_F(PluginRegistryTest, FullRegistryRefusesSilently) {
    // All names are stored before the first c_str() is taken, because a growing vector would move
    // the strings and leave earlier pointers invalid. The descriptors are likewise complete before
    // any address goes to Register.
    std::vector<PluginDescriptor> many;
    std::vector<std::string> names;
    for (int i = 0; i < kMaxPlugins + 1; ++i)
        names.push_back("class" + std::to_string(i));
    many.reserve(names.size());
    for (int i = 0; i < kMaxPlugins + 1; ++i)
        many.emplace_back(&Make<8>, kPluginEntity, names[i].c_str(), 100 + i);
    for (int i = 0; i < kMaxPlugins; ++i)
        ASSERT_EQ(registry.Register(&many[i]), i + 1);

    gLines.clear();
    EXPECT_EQ(registry.Register(&many[kMaxPlugins]), kMaxPlugins);
    EXPECT_EQ(registry.Count(), kMaxPlugins);
    // A full registry returns before the debug line, unlike a duplicate.
    EXPECT_TRUE(gLines.empty());
    EXPECT_EQ(CreatedTag(registry, 0, "class200"), 0);
    EXPECT_EQ(CreatedTag(registry, 0, "class199"), 8);
}

TEST_F(PluginRegistryTest, FindIdGivesIdAndPositionOrZeroAndMinusOne) {
    registry.Register(&door);
    registry.Register(&light);
    // Starts at 99 so that both the found position and the -1 for no match are seen to be written.
    int32_t index = 99;
    EXPECT_EQ(registry.FindID(0, "Lightning", &index), 1003u);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(registry.FindID(0, "window", &index), 0u);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(registry.FindID(0, nullptr, &index), 0u);
    EXPECT_EQ(index, -1);
    // The position is optional; null is accepted.
    EXPECT_EQ(registry.FindID(0, "door", nullptr), 1001u);
}

// A class made by name needs an id other than 0, and one found by id needs a name. Without a
// factory nothing can be made.
TEST_F(PluginRegistryTest, CreateNeedsANamedClassWithAnId) {
    PluginDescriptor noId{&Make<9>, kPluginCharItem, "Zero", 0};
    PluginDescriptor noName{&Make<10>, kPluginCharItem, nullptr, 55};
    PluginDescriptor noFactory{nullptr, kPluginCharItem, "Empty", 56};
    registry.Register(&noId);
    registry.Register(&noName);
    registry.Register(&noFactory);
    EXPECT_EQ(CreatedTag(registry, kPluginCharItem, "zero"), 0);
    EXPECT_EQ(CreatedTag(registry, kPluginCharItem, nullptr, 55), 0);
    EXPECT_EQ(CreatedTag(registry, kPluginCharItem, "empty"), 0);
    EXPECT_EQ(CreatedTag(registry, kPluginCharItem, nullptr, 12345), 0);
    // With a null name the search is by id, and 0 then matches the class whose id is 0, the one
    // that could not be made by name above.
    EXPECT_EQ(CreatedTag(registry, kPluginCharItem, nullptr, 0), 9);
}

TEST_F(PluginRegistryTest, ListWritesEveryClassWithItsTypeWord) {
    // 9 is not a known type, so the list shows it as 'unknown'.
    PluginDescriptor odd{&Make<3>, 9, "Odd", 4};
    registry.Register(&door);
    registry.Register(&odd);
    // Registering has already written debug lines, which would otherwise come before the list.
    gLines.clear();
    registry.List(&Capture);
    const std::vector<std::string> expected = {
        "Loaded plugins:",
        "  class type='entity', name='door', ID=1001",
        "  class type='unknown', name='Odd', ID=4",
        "2 plugins total",
    };
    EXPECT_EQ(gLines, expected);
}

// The factory must hand out the type's base even when it is not the first base.
struct Padding {
    virtual ~Padding() = default;
    int pad = 1;
};
// Padding comes first, so the Made part does not start at the object's own address. A factory that
// turned LaterBase* straight into void* would make the later cast to Made* read Padding's part
// instead.
struct LaterBase : Padding, MadeAs<11> {};

// Goes into the registry shared by the whole program, so its name and id must not be used by
// another effect.
PluginRegistration<Made, LaterBase> gStaticRegistration(kPluginEffect, "TestOnlyStaticEffect", 990011);

TEST(PluginRegistrationTest, StaticRegistrationReachesTheGlobalRegistry) {
    int32_t index = -1;
    EXPECT_EQ(FindPluginID(kPluginEffect, "testonlystaticeffect", &index), 990011u);
    // The exact position depends on what else was registered before, so only its sign is checked.
    EXPECT_GE(index, 0);
    Made* made = static_cast<Made*>(CreatePlugin(kPluginEffect, nullptr, 990011));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Tag(), 11);
    delete made;
}

} // namespace
