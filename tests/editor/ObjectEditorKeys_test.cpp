// The Object Editor's keys on an object with two actions over a model whose
// animation runs from 0 to 10.
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/editor/EditorDialogs.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ObjectEditorKeys.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "tests/editor/EditorWindowsFixture.h"

#include <cstring>

namespace {

using platform::ui::DialogAnswer;
using platform::ui::QueueDialogAnswer;
using namespace platform;

// Reads an event's time, which the attachment keeps as the raw bytes of a float in its value;
// memcpy copies those bytes into a float without breaking aliasing rules.
float Time(const SStateAttachment& e)
{
    float t;
    std::memcpy(&t, &e.value, sizeof t);
    return t;
}

class ObjectEditor : public editortest::EditorWindowsTest
{
protected:
    void SetUp() override
    {
        EditorWindowsTest::SetUp();
        setenv("VAREK_NONINTERACTIVE", "1", 1);
        platform::ui::ClearDialogAnswers();
        // SoundNames is a global that tests overwrite, so it is saved here and restored in
        // TearDown.
        sounds = SoundNames;
        // The model's animation range 0 to 10 is the outer limit for each action's start, end and
        // position, as VK_HOME and VK_END show below.
        tile->model->animationStart = 0.0f;
        tile->model->animationEnd = 10.0f;
        object = Definition("Door", 7);
        walk = object->AddState("WALK");
        open = object->AddState("OPEN");
        for (CObjectState* s : {walk, open}) {
            s->modelEntry = tile;
            s->animStart = 2.0f;
            s->animEnd = 4.0f;
        }
        // Both actions begin as 2 to 4 with WALK chosen, field 0 and no event (-1), so each test
        // starts from the same editor state.
        CurrentObject = object;
        CurrentState = walk;
        ObjectEditorField = 0;
        ObjectEditorEvent = -1;
        SelectView(VIEW_OBJECT_EDITOR);
    }
    void TearDown() override
    {
        SoundNames = sounds;
        CurrentObject = nullptr;
        CurrentState = nullptr;
        SelectView(VIEW_PERSPECTIVE);
        platform::ui::ClearDialogAnswers();
        EditorWindowsTest::TearDown();
    }
    static bool Key(int key, bool ctrl = false, bool shift = false)
    {
        return ObjectEditorKey(key, ctrl, shift);
    }
    static void Field(int field) { ObjectEditorField = field; }

    std::vector<std::string> sounds;
    CObjectNode* object = nullptr;
    CObjectState* walk = nullptr;
    CObjectState* open = nullptr;
};

TEST_F(ObjectEditor, TheArrowsChooseTheFieldAndTheActionWhichWraps)
{
    // The clock is set so the test can check that choosing another action copies the game clock
    // into ObjectEditorTime.
    GameClock.gameClock = 5000;
    EXPECT_TRUE(Key(VK_RIGHT));
    EXPECT_EQ(CurrentState, open);
    EXPECT_EQ(ObjectEditorTime, 5000);
    Key(VK_RIGHT);
    EXPECT_EQ(CurrentState, walk);
    Key(VK_LEFT);
    EXPECT_EQ(CurrentState, open);
    Key(VK_UP);
    EXPECT_EQ(ObjectEditorField, 0);
    // Seven presses from field 4 stop at 5: the fields run from 0 to 5 and do not wrap, unlike the
    // actions.
    for (int i = 0; i < 7; ++i)
        Key(VK_DOWN);
    EXPECT_EQ(ObjectEditorField, 5);
    Key(VK_UP);
    EXPECT_EQ(ObjectEditorField, 4);

    // Other views, or no action, leave the keys alone.
    SelectView(VIEW_MODEL);
    EXPECT_FALSE(Key(VK_DOWN));
    SelectView(VIEW_OBJECT_EDITOR);
    CurrentState = nullptr;
    EXPECT_FALSE(Key(VK_DOWN));
}

// The speed stops at 1 going down: an action at no speed never moves.
TEST_F(ObjectEditor, StartEndCountAndPositionStayWithinTheirLimits)
{
    // Rows run in order and each starts from the state the last left. For example, field 1
    // (start): right adds 0.01 (2 to 2.01), shift+left takes 0.1 (1.91), each VK_NEXT adds 1
    // (2.91, 3.91) until the end, 4, stops it. With start at 10, VK_HOME on field 2 leaves the end
    // at 10, because the end cannot go below the start. On field 3 the count goes 0, 10, 9, then
    // 1, since 9 minus 10 stops at 1.
    const struct
    {
        int field, key;
        bool shift;
        float start, end, position;
        int count;
    } steps[] = {
        {1, VK_RIGHT, false, 2.01f, 4, -100, 0}, {1, VK_LEFT, true, 1.91f, 4, -100, 0},
        {1, VK_NEXT, false, 2.91f, 4, -100, 0},  {1, VK_NEXT, false, 3.91f, 4, -100, 0},
        {1, VK_NEXT, false, 4, 4, -100, 0},      {1, VK_HOME, false, 0, 4, -100, 0},
        {1, VK_PRIOR, false, 0, 4, -100, 0},     {2, VK_NEXT, false, 0, 5, -100, 0},
        {2, VK_END, false, 0, 10, -100, 0},      {2, VK_RIGHT, true, 0, 10, -100, 0},
        {1, VK_END, false, 10, 10, -100, 0},     {2, VK_HOME, false, 10, 10, -100, 0},
        {1, VK_HOME, false, 0, 10, -100, 0},     {3, VK_RIGHT, true, 0, 10, -100, 10},
        {3, VK_LEFT, false, 0, 10, -100, 9},     {3, VK_LEFT, true, 0, 10, -100, 1},
        {4, VK_RIGHT, false, 0, 10, 0, 1},       {4, VK_RIGHT, true, 0, 10, 0.1f, 1},
        {4, VK_LEFT, true, 0, 10, 0, 1},         {4, VK_LEFT, false, 0, 10, -100, 1},
        {4, VK_END, false, 0, 10, 10, 1},        {4, VK_NEXT, false, 0, 10, 10, 1},
        {4, VK_PRIOR, false, 0, 10, 9, 1},       {4, VK_HOME, false, 0, 10, 0, 1},
    };
    // n is the row index, printed with each failure to name the failing step.
    int n = 0;
    for (const auto& s : steps) {
        Field(s.field);
        Key(s.key, false, s.shift);
        EXPECT_NEAR(walk->animStart, s.start, 1e-4f) << n;
        EXPECT_NEAR(walk->animEnd, s.end, 1e-4f) << n;
        EXPECT_NEAR(walk->value, s.position, 1e-4f) << n;
        EXPECT_EQ(walk->animSpeed, s.count) << n;
        ++n;
    }
}

TEST_F(ObjectEditor, EnterInTheEventListAppendsTheChosenSoundAtTheActionsStart)
{
    Field(5);
    SoundNames = {"STEPS", "DOOR_CREAK"};
    // "#1" chooses the second name in SoundNames. A new event takes the action's start, 2.0, as
    // its time, and it becomes the chosen event.
    QueueDialogAnswer(DialogAnswer{AddSoundFxDlg::IDD, {{AddSoundFxDlg::kName, "#1"}}, platform::ui::IDOK});
    EXPECT_TRUE(Key(VK_RETURN));
    ASSERT_EQ(walk->attachments.size(), 1u);
    EXPECT_STREQ(walk->attachments[0].name.c_str(), "DOOR_CREAK");
    EXPECT_EQ(Time(walk->attachments[0]), 2.0f);
    EXPECT_EQ(ObjectEditorEvent, 0);
    // With no fields in the answer, the first sound is used. A cancelled dialog adds nothing.
    QueueDialogAnswer(DialogAnswer{AddSoundFxDlg::IDD, {}, platform::ui::IDOK});
    Key(VK_RETURN);
    ASSERT_EQ(walk->attachments.size(), 2u);
    EXPECT_STREQ(walk->attachments[1].name.c_str(), "STEPS");
    EXPECT_EQ(ObjectEditorEvent, 1);
    QueueDialogAnswer(DialogAnswer{AddSoundFxDlg::IDD, {}, platform::ui::IDCANCEL});
    Key(VK_RETURN);
    EXPECT_EQ(walk->attachments.size(), 2u);

    // Ctrl+arrows choose the event, plain arrows move its time within start and end.
    Key(VK_LEFT, true);
    // Ctrl+left stops at event 0 and does not wrap.
    EXPECT_EQ(ObjectEditorEvent, 0);
    Key(VK_LEFT, true);
    EXPECT_EQ(ObjectEditorEvent, 0);
    Key(VK_RIGHT, false, true);
    // Shift+right moves the time by 0.1, and 30 more presses stop at the action's end, 4.
    EXPECT_NEAR(Time(walk->attachments[0]), 2.1f, 1e-5f);
    for (int i = 0; i < 30; ++i)
        Key(VK_RIGHT, false, true);
    EXPECT_EQ(Time(walk->attachments[0]), 4.0f);
    // Delete removes the chosen event. Removing the last one leaves no event chosen (-1), and a
    // further Delete must cope with the empty list.
    Key(VK_DELETE);
    ASSERT_EQ(walk->attachments.size(), 1u);
    EXPECT_STREQ(walk->attachments[0].name.c_str(), "STEPS");
    Key(VK_DELETE);
    EXPECT_TRUE(walk->attachments.empty());
    EXPECT_EQ(ObjectEditorEvent, -1);
    Key(VK_DELETE);
}

TEST_F(ObjectEditor, WithoutSoundDefinitionsEnterAddsNoEvent)
{
    Field(5);
    SoundNames.clear();
    QueueDialogAnswer(DialogAnswer{AddSoundFxDlg::IDD, {}, platform::ui::IDOK});
    // Enter is still taken as handled, but with no sound names nothing is added.
    EXPECT_TRUE(Key(VK_RETURN));
    EXPECT_TRUE(walk->attachments.empty());
    EXPECT_EQ(ObjectEditorEvent, -1);
}

} // namespace
