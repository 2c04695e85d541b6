/*
 * Checks how effect lines are parsed into a class and a parameter list, and how a lookup picks a
 * variant by detail level. Names ending in _low and _med are variants of the plain name, and any
 * member of such a family leads to the one that fits the current level. The fixture installs a
 * query that reads gDetail, so a test has to set that variable before it looks an effect up.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/EffectDataTable.h"

using namespace tabletest;

namespace {

// A global because the query is a lambda without captures. Its value carries over from one test to
// the next, so no lookup test should count on the initial 2.
int32_t gDetail = 2;

// Joins the parameters in stored order with a ";" after each, for example "life=2;dir=0 1 0;", so
// one comparison covers keys, values, count and order. An empty list gives "".
std::string Pairs(const EffectData& effect) {
    std::string out;
    for (int32_t i = 0; i < effect.parameters.Count(); ++i)
        out += std::string(effect.parameters.At(i)->Key()) + "=" + effect.parameters.At(i)->Value() + ";";
    return out;
}

class EffectDataTableTest : public MissionTableTest {
protected:
    void SetUp() override {
        MissionTableTest::SetUp();
        SetDetailLevelQuery([] { return gDetail; });
    }
    // The query is taken out before the base fixture is torn down, so it does not stay installed
    // for tests that run later.
    void TearDown() override {
        SetDetailLevelQuery(nullptr);
        MissionTableTest::TearDown();
    }
    // Returns name and index in one text, such as "smoke_low@2", which shows both which variant
    // was chosen and that the index belongs to it.
    std::string NameAt(const EffectDataTable& table, const char* name, int32_t detail) {
        gDetail = detail;
        int32_t index = -1;
        const EffectData* effect = table.GetEffectData(name, &index);
        return std::string(effect->name.Text()) + "@" + std::to_string(index);
    }
};

// The row order fixes the indices used below: default 0, smoke 1, smoke_low 2, smoke_med 3, spark
// 4, dust_low 5. spark has no variants and dust_low has no plain row, which gives the two
// incomplete families.
const char kEffects[] = "Effects\n{\n"
                        "default Sparks ()\n"
                        "smoke SmokeEffect (life=2, dir=0 1 0)\n"
                        "smoke_low SmokeEffect (life=1)\n"
                        "smoke_med SmokeEffect (life=1.5)\n"
                        "spark Sparks (   Sprite=Flash,Count=4)\n"
                        "dust_low SmokeEffect ()\n"
                        "}\n";

} // namespace

TEST_F(EffectDataTableTest, EffectLinesNameTheirClassAndParameters) {
    EffectDataTable table;
    ExpectQuiet([&] { Load(table, kEffects); });
    ASSERT_EQ(table.Count(), 6);
    EXPECT_EQ(table.GetEntry(1)->classId, 1008u);
    EXPECT_EQ(Pairs(*table.GetEntry(1)), "life=2;dir=0 1 0;") << "blanks before a key are skipped";
    EXPECT_EQ(Pairs(*table.GetEntry(4)), "sprite=flash;count=4;") << "lower case, blanks after ( skipped";
    EXPECT_EQ(Pairs(*table.GetEntry(0)), "");
}

// "b=" is accepted with an empty value, while "b" without "=" fails the whole parse. A null text
// counts as an empty list and succeeds.
TEST_F(EffectDataTableTest, KeyValueListsFailOnAKeyWithoutAValue) {
    KeyValueList list;
    EXPECT_TRUE(ParseKeyValueList(nullptr, list));
    EXPECT_TRUE(ParseKeyValueList("a= 1 ,b=", list));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.At(0)->Value(), " 1 ") << "a value stays as written";
    EXPECT_STREQ(list.At(1)->Value(), "");
    EXPECT_FALSE(ParseKeyValueList("a=1,b", list));
}

TEST_F(EffectDataTableTest, BadLinesNameTheirReason) {
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"alone", "invalid parameters"},
        {"smoke SmokeEffect life=2", "no parameters section, or section not enclosed by ()"},
        {"smoke SmokeEffect (life=2", "parameters section missing )"},
        {"smoke 0 (life=2)", "no classname specified"},
        {"smoke Fireworks (life=2)", "class not found"},
        {"smoke SmokeEffect (life)", "invalid parameter format"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError<EffectDataTable>(std::string("Effects\n{\n") + c.line + "\n}\n"),
                  std::string("Error reading effect data, line 3  ") + c.reason)
            << c.line;
    }
}

TEST_F(EffectDataTableTest, LookupsAnswerTheVariantOfTheDetailLevel) {
    EffectDataTable table;
    Load(table, kEffects);
    EXPECT_EQ(NameAt(table, "smoke", 0), "smoke_low@2");
    EXPECT_EQ(NameAt(table, "smoke", 1), "smoke_med@3");
    EXPECT_EQ(NameAt(table, "smoke", 2), "smoke@1");
    EXPECT_EQ(NameAt(table, "SMOKE_MED", 0), "smoke_low@2");
    EXPECT_EQ(NameAt(table, "smoke_low", 2), "smoke@1");
    EXPECT_EQ(NameAt(table, "spark", 0), "spark@4") << "no variants: itself";
    EXPECT_EQ(NameAt(table, "dust_low", 2), "dust_low@5") << "a base that is missing";
    EXPECT_EQ(NameAt(table, "default", 0), "default@0");
    EXPECT_EQ(NameAt(table, "absent", 1), "default@0");
    gDetail = 0;
    // This lookup takes an index: 1 is smoke, which at level 0 leads to smoke_low. Index 9 lies
    // past the six rows and gives the default entry.
    EXPECT_STREQ(table.GetEffectDataForDetail(1)->name.Text(), "smoke_low");
    EXPECT_STREQ(table.GetEffectDataForDetail(9)->name.Text(), "default");
}

TEST_F(EffectDataTableTest, VariantsAddedByAnOverrideAreLinked) {
    EffectDataTable table;
    Load(table, kEffects);
    // The bad second line ends the override, which still links what it added.
    LoadOverride(table, "Effects\n{\nspark_low Sparks (count=1)\nbad\n}\n");
    // The new row follows rows 0 to 5 and so gets index 6. The link works both ways: spark leads
    // to it at level 0, and it leads back to spark at level 2.
    EXPECT_EQ(NameAt(table, "spark", 0), "spark_low@6");
    EXPECT_EQ(NameAt(table, "spark_low", 2), "spark@4");
}
