// Object definitions' list services and the small shared helpers.
#include <gtest/gtest.h>

#include "GAMES/Rulo2/world/WorldHelpers.h"
#include "tests/world/WorldTestUtil.h"

using namespace worldtest;

namespace {

class WorldHelpersTest : public WorldTest
{
};

// A second "FrontDoor" in another folder, so the path lookups must tell the two apart.
TEST_F(WorldHelpersTest, DefinitionsFoundByNameFolderAndUse)
{
    const SSampleWorld s = BuildSampleWorld();
    auto* spare = new CObjectNode("Spare");
    // The same name in another folder.
    auto* otherDoor = new CObjectNode("FrontDoor");
    otherDoor->group = ObjectsTree->firstChild->next;

    EXPECT_EQ(s.doorDef, ObjectList->FindByNameAndGroupPath("FrontDoor", "\\Objects\\Doors", ObjectsTree));
    EXPECT_EQ(otherDoor, ObjectList->FindByNameAndGroupPath("FrontDoor", "\\Objects\\Safes", ObjectsTree));
    EXPECT_EQ(s.safeDef, ObjectList->FindByNameAndGroupPath("Safe", "\\Objects", ObjectsTree));
    // A definition matches only in its own folder; "Safe" lives in "\Objects", not in
    // "\Objects\Doors".
    EXPECT_EQ(nullptr, ObjectList->FindByNameAndGroupPath("Safe", "\\Objects\\Doors", ObjectsTree));

    CObjectState* state = nullptr;
    // With a place for the state, the lookup also matches state names and reports which state
    // matched.
    EXPECT_EQ(s.doorDef, ObjectList->FindByName("OPEN", &state));
    EXPECT_EQ(s.doorDef->FindState("OPEN"), state);
    // Without that place, "OPEN" is matched against definition names only, and no definition has
    // that name.
    EXPECT_EQ(nullptr, ObjectList->FindByName("OPEN", nullptr));
    EXPECT_TRUE(ObjectList->IsModelEntryUsed(s.doorOpen));
    // After the swap no state refers to the open-door entry, so the entry reads as unused.
    ObjectList->ReplaceModelEntryInStates(s.doorOpen, s.wall);
    EXPECT_FALSE(ObjectList->IsModelEntryUsed(s.doorOpen));

    // Used by the world tree (door, safe), by nothing (spare, other door).
    ObjectList->MarkUnused();
    EXPECT_EQ(0, s.doorDef->unused);
    EXPECT_EQ(0, s.safeDef->unused);
    // The list order is door, safe, spare, other door, so the spare is the first definition
    // nothing uses.
    EXPECT_EQ(spare, ObjectList->FindFirstUnused());
    // A macro's reference counts as a use.
    CMacro* macro = MacroListRoot->FirstMacro()->FirstMacro();
    AddNode(macro->content, CWorldObject::KIND_OBJECT)->reference = spare;
    // The marks are recomputed from scratch, so the macro's new reference now keeps the spare in
    // use.
    ObjectList->MarkUnused();
    EXPECT_EQ(otherDoor, ObjectList->FindFirstUnused());

    delete spare;
    // Deleting a definition unlinks it, joining the safe directly to the other door.
    EXPECT_EQ(s.safeDef->next, otherDoor);
}

TEST_F(WorldHelpersTest, CloneCopiesStatesAttachmentsAndLogicChunk)
{
    const SSampleWorld s = BuildSampleWorld();
    // Numbers that do not match the list must not matter to a copy.
    ModelListRoot->ResetIndexes();
    CObjectNode* copy = s.doorDef->Clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("FrontDoor", copy->name);
    EXPECT_EQ(s.doorDef->group, copy->group);
    ASSERT_NE(nullptr, copy->FindState("OPEN"));
    EXPECT_EQ(s.doorOpen, copy->FindState("OPEN")->modelEntry);
    EXPECT_EQ(s.door, copy->firstState->modelEntry);
    ASSERT_EQ(1u, copy->firstState->attachments.size());
    EXPECT_EQ(77u, copy->firstState->attachments[0].value);
    ASSERT_NE(nullptr, copy->objectLogic);
    ASSERT_NE(nullptr, copy->objectLogic->ownKindData);
    EXPECT_EQ(KIND_DOOR, copy->objectLogic->ownKindData->kind);
    ASSERT_NE(nullptr, copy->objectLogic->ownTaskList);
    EXPECT_EQ(s.doorDef->objectLogic->ownTaskList->tasks.size(),
              copy->objectLogic->ownTaskList->tasks.size());
    // The copy is appended at the end of the definition list.
    EXPECT_EQ(copy, s.safeDef->next);
}

TEST_F(WorldHelpersTest, TheCursorIsShownOrHiddenOneStepAtATime)
{
    ASSERT_TRUE(IsMouseCursorShown());
    const int shown = ShowMouseCursor(true); // already shown: nothing happens
    EXPECT_EQ(1, shown);
    // The return value counts steps, so showing again later must give one more than this.
    const int hidden = ShowMouseCursor(false);
    EXPECT_FALSE(IsMouseCursorShown());
    EXPECT_EQ(0, ShowMouseCursor(false));
    EXPECT_EQ(hidden + 1, ShowMouseCursor(true));
    EXPECT_EQ(1, ShowMouseCursor(true));
    EXPECT_TRUE(IsMouseCursorShown());
}

} // namespace
