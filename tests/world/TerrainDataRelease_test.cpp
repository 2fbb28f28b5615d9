// Releasing a terrain's shared lists: texts and rule records go with their last owner only.
#include <gtest/gtest.h>

#include "GAMES/Rulo2/world/WorldHelpers.h"
#include "LIBS/System/sPtrList.h"

namespace {

// Number of CountedEntry objects constructed and not yet destroyed; the tests read it to see when
// a release really destroys entries.
int EntriesAlive = 0;

// The constructor and destructor move the counter, so a second destruction would drive it below
// zero and a missed one would leave it above.
struct CountedEntry
{
    CountedEntry() { ++EntriesAlive; }
    ~CountedEntry() { --EntriesAlive; }
};

// A rule record as a terrain keeps it: name, eight numbers, shared entries.
struct RuleRecord
{
    sString name;
    uint32_t words[8] = {};
    sPtrList<CountedEntry> entries;
};

// A list that never held anything sits on the shared empty block; releasing it must leave it there
// with the block's reference count still at zero.
TEST(TerrainDataRelease, TheSharedEmptyBlockIsLeftAlone)
{
    sList<sString> texts;
    sList<RuleRecord> rules;
    ReleaseTextList(texts);
    ReleaseRecordList(rules);
    EXPECT_TRUE(texts.isEmptyBlock());
    EXPECT_TRUE(rules.isEmptyBlock());
    EXPECT_EQ(texts.refCount(), 0);
}

TEST(TerrainDataRelease, ATextListStillSharedKeepsItsTextsForTheOtherOwner)
{
    sList<sString> mine;
    mine.append(sString("grass"));
    mine.append(sString("rock"));
    sList<sString> other(mine);
    ASSERT_EQ(other.refCount(), 2);

    // Releasing one owner drops only its reference: mine goes back to the empty block while other
    // keeps both texts.
    ReleaseTextList(mine);
    EXPECT_TRUE(mine.isEmptyBlock());
    ASSERT_EQ(other.count(), 2);
    EXPECT_EQ(other.refCount(), 1) << "this owner's reference is gone, the other's stays";
    EXPECT_STREQ(other[0].c_str(), "grass");
    EXPECT_STREQ(other[1].c_str(), "rock");

    ReleaseTextList(other);
    EXPECT_TRUE(other.isEmptyBlock());
}

TEST(TerrainDataRelease, RuleRecordsReleaseTheirEntriesWithTheLastOwner)
{
    EntriesAlive = 0;
    {
        sList<RuleRecord> textureRules, objectRules;
        RuleRecord rule;
        rule.name = "slope";
        rule.words[7] = 0x3F800000u;
        rule.entries.append(sMemory::newObject<CountedEntry>());
        rule.entries.append(sMemory::newObject<CountedEntry>());
        textureRules.append(rule);
        // A copied record shares its entry list.
        objectRules.append(rule);
        // The local record gives up its hold on the entries, so only the two copied records share
        // them; without this the count checked at the end of the scope would still be 2.
        rule.entries.release();
        ASSERT_EQ(EntriesAlive, 2);

        // kept shares textureRules' block, so releasing textureRules must leave the record, its
        // name, its words and its entries readable through kept.
        sList<RuleRecord> kept(textureRules);
        ReleaseRecordList(textureRules);
        EXPECT_TRUE(textureRules.isEmptyBlock());
        ASSERT_EQ(kept.count(), 1);
        EXPECT_STREQ(kept[0].name.c_str(), "slope");
        EXPECT_EQ(kept[0].words[7], 0x3F800000u);
        EXPECT_EQ(kept[0].entries.count(), 2);

        ReleaseRecordList(kept);
        EXPECT_EQ(EntriesAlive, 2) << "the object rules still share the entries";
        ReleaseRecordList(objectRules);
        EXPECT_EQ(EntriesAlive, 0) << "the last owner releases every entry";
        EXPECT_TRUE(objectRules.isEmptyBlock());
    }
    // The lists' destructors run here on lists already released; the count staying at zero shows
    // nothing was destroyed a second time.
    EXPECT_EQ(EntriesAlive, 0);
}

} // namespace
