// Conversations: questions offered on the partner, the picked one answered,
// entries switched by the answer's lists (numbers outside the entries are
// passed over), the follow-up request, and the conversation's end.
#include "GAMES/Rulo2/behaviour/tasks/DialogTasks.h"

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "tests/behaviour/TaskWorld.h"

namespace {

// A realtime scene at burglary level 1: a dealer holds the dialog entries and a hero talks to him.
// Entry appends to the dealer's list, Talk starts the conversation, Pick queues the hero's choice,
// and Tick advances the clock and runs one Update.
class Dialog : public TaskWorldTest
{
protected:
    void SetUp() override
    {
        TaskWorldTest::SetUp();
        GamePhase = PHASE_REALTIME;
        BurglaryLevel = 1;
        for (const char* key : {"Q1", "Q2", "Q3", "A1", "A2"})
            TextTree.Insert(key, key);
        // The text of BLANK is a single space. An answer with that text ends the conversation.
        TextTree.Insert("BLANK", " ");
        dealer = Object("Dealer", KIND_CHARACTER_B, {0, 0, 0},
                        {"STAND", "SIT", "TALK", "START_TALK", "STOP_TALK"});
        hero = Character("Hero", {0, 0, 1});
        CurrentCharacter = hero;
    }
    void TearDown() override
    {
        CurrentCharacter = nullptr;
        TextTree.Clear();
        TaskWorldTest::TearDown();
    }
    CDialogEntry& Entry(const char* question, const char* answer, uint8_t active = 1)
    {
        // The entry numbers in dlgPlus, alwaysMinus and the activate task refer to this list.
        auto* state = static_cast<CCharacterState*>(dealer->objectLogic->conditions.get());
        auto e = std::make_unique<CDialogEntry>();
        e->active = active;
        e->question = question;
        e->answer = answer;
        state->entries.push_back(std::move(e));
        // A reference to the stored entry lets a test set dlgMinus or dialogEvent afterwards.
        // Later push_backs move only the unique_ptrs, so the reference stays valid.
        return *state->entries.back();
    }
    CDialogEntry& EntryAt(size_t i)
    {
        return *static_cast<CCharacterState*>(dealer->objectLogic->conditions.get())->entries[i];
    }
    CDialogTask* Talk()
    {
        dealer->objectLogic->action.source = hero;
        return Start<CDialogTask>(dealer);
    }
    void Pick(int32_t question)
    {
        CActionEntry r;
        // Request 10 carries the chosen line. The choice counts the lines shown, not the entries:
        // in TheQuestionsArePickedAsShown, choice 0 is answered with A2.
        r.action = 10;
        r.source = hero;
        r.target = hero;
        r.choice = question;
        PushRequest(r);
    }
    bool Tick(CDialogTask* task, int32_t ms = 50)
    {
        GameClock.gameClock += ms;
        const bool on = task->Update(*dealer->objectLogic);
        // Handled requests at the front are dropped, and RequestPending follows the queue, so the
        // next Tick sees only requests still open.
        while (!RequestQueue.empty() && RequestQueue.front().handled)
            RequestQueue.erase(RequestQueue.begin());
        RequestPending = RequestQueue.empty() ? 0 : 1;
        return on;
    }

    CWorldObject* dealer = nullptr;
    CWorldObject* hero = nullptr;
};

} // namespace

TEST_F(Dialog, TheOfferedQuestionsShowOnThePartnerAndThePickedOneIsAnswered)
{
    Entry("Q1", "A1").dlgMinus = "1";
    Entry("Q2", "A2");
    // Inactive, Q3 is not offered, which leaves the bubble at "Q1\nQ2".
    Entry("Q3", "A2", 0);
    CDialogTask* task = Talk();
    EXPECT_EQ(Bubble(hero), "Q1\nQ2");
    EXPECT_TRUE(Tick(task));
    Pick(0);
    EXPECT_TRUE(Tick(task));
    EXPECT_EQ(Bubble(hero), "") << "the pick takes the questions away";
    // The answer shows 300 ms after the pick.
    EXPECT_TRUE(Tick(task, 300));
    EXPECT_EQ(Bubble(dealer), "A1");
    EXPECT_EQ(EntryAt(0).available, 0) << "the answer made its own entry unavailable";
    // After the answer the remaining question is offered again.
    EXPECT_TRUE(Tick(task, 3000));
    EXPECT_EQ(Bubble(hero), "Q2");
}

TEST_F(Dialog, AOneBlankAnswerEndsTheConversation)
{
    Entry("Q1", "BLANK");
    CDialogTask* task = Talk();
    Pick(0);
    EXPECT_TRUE(Tick(task));
    EXPECT_FALSE(Tick(task, 300));
    EXPECT_EQ(Bubble(dealer), "");
    EXPECT_TRUE(dealer->objectLogic->IsCurrentAnimation("SIT"));
}

TEST_F(Dialog, EntryNumbersOutsideTheEntriesArePassedOver)
{
    CDialogEntry& first = Entry("Q1", "A1");
    first.dlgPlus = "0 2 7 -1 abc 3";
    first.alwaysPlus = "99 2";
    // In "0 2 7 -1 x 3" with three entries, 0, 7 and -1 are dropped, the word is skipped and 3 is
    // kept, so the numbers run from 1. Here 3 turns off the third entry, and the number too big
    // for an int32 is passed over.
    first.alwaysMinus = "3 1000000000000";
    Entry("Q2", "A2", 0);
    Entry("Q3", "A2", 1);
    EXPECT_EQ(EntryNumbers("0 2 7 -1 x 3", 3), (std::vector<int32_t>{2, 3}));
    CDialogTask* task = Talk();
    Pick(0);
    Tick(task);
    EXPECT_TRUE(Tick(task, 300));
    EXPECT_EQ(EntryAt(1).available, 1);
    EXPECT_EQ(EntryAt(1).active, 1);
    EXPECT_EQ(EntryAt(2).active, 0);
}

TEST_F(Dialog, AnAnswerWithAnEventSendsItsFollowUpAndSetsTheFlag)
{
    Entry("Q1", "A1").dialogEvent = 3;
    CDialogTask* task = Talk();
    Pick(0);
    Tick(task);
    Tick(task, 300);
    // The event sets bit 0x4 on the dealer. Once the answer's time is up, the conversation ends
    // and queues request 7 from the hero to the dealer.
    EXPECT_EQ(dealer->objectLogic->flags & 0x4u, 0x4u);
    EXPECT_FALSE(Tick(task, 3000));
    ASSERT_FALSE(RequestQueue.empty());
    EXPECT_EQ(RequestQueue.back().action, 7);
    EXPECT_EQ(RequestQueue.back().source, hero);
    EXPECT_EQ(RequestQueue.back().target, dealer);
}

TEST_F(Dialog, APartnerThatMovesEndsItAndLosesTheQuestions)
{
    Entry("Q1", "A1");
    CDialogTask* task = Talk();
    EXPECT_EQ(Bubble(hero), "Q1");
    // Even a move of 0.001 ends the talk.
    hero->position.x += 0.001f;
    EXPECT_FALSE(Tick(task));
    EXPECT_EQ(Bubble(hero), "");
}

TEST_F(Dialog, NothingToOfferEndsAtOnceAndOtherPhasesDoNotTalk)
{
    Entry("Q1", "A1", 0);
    EXPECT_FALSE(Tick(Talk()));
    // In planning no questions are shown and the first update ends the task.
    GamePhase = PHASE_PLANNING;
    Entry("Q2", "A2");
    CDialogTask* task = Talk();
    EXPECT_EQ(Bubble(hero), "");
    EXPECT_FALSE(Tick(task));
}

TEST_F(Dialog, ActivateDialogSwitchesOneEntryAndIgnoresOtherNumbers)
{
    Entry("Q1", "A1", 0);
    // Here the number is an index from 0 into the entries. With a single entry, 1 and -1 change
    // nothing.
    Start<CActivateDialogTask<true>>(dealer, List(Number(PARAM_NUMBER, 0)));
    EXPECT_EQ(EntryAt(0).active, 1);
    Start<CActivateDialogTask<false>>(dealer, List(Number(PARAM_NUMBER, 1)));
    Start<CActivateDialogTask<false>>(dealer, List(Number(PARAM_NUMBER, -1)));
    EXPECT_EQ(EntryAt(0).active, 1);
    Start<CActivateDialogTask<false>>(dealer, List(Number(PARAM_NUMBER, 0)));
    EXPECT_EQ(EntryAt(0).active, 0);
}

TEST_F(Dialog, TheQuestionsArePickedAsShownAndTheHerosOrdersStayHis)
{
    Entry("", "A1");   // offered, but without a question it has no line
    Entry("Q2", "A2"); // the first line
    Entry("Q3", "BLANK");
    CDialogTask* task = Talk();
    ASSERT_EQ(TextBubbleList.size(), 1u);
    EXPECT_EQ(Bubble(hero), "Q2\nQ3");
    // The offsets are where each line starts: "Q2\n" is three characters long, so Q3 starts at 3.
    EXPECT_EQ(TextBubbleList[0].questionStarts, (std::vector<uint32_t>{0, 3}));
    // Each step of the conversation clears the marker of the question under the pointer.
    QuestionMarker = 2;
    EXPECT_TRUE(Tick(task));
    EXPECT_EQ(QuestionMarker, 0);
    Pick(0);
    Tick(task);
    EXPECT_TRUE(Tick(task, 300));
    EXPECT_EQ(Bubble(dealer), "A2") << "the first line shown is the one picked";
    EXPECT_TRUE(TextBubbleList.back().questionStarts.empty()) << "an answer offers nothing to pick";
    // A second conversation, with one question.
    for (auto& e : static_cast<CCharacterState*>(dealer->objectLogic->conditions.get())->entries)
        e->active = 0;
    Entry("Q1", "A1");
    RemoveAllTextBubbles();
    task = Talk();
    // An order the hero has not taken yet: the conversation leaves it in the queue for him, takes
    // the questions away and offers them again 300 ms on.
    Request(8, hero, nullptr);
    EXPECT_TRUE(Tick(task));
    ASSERT_EQ(RequestQueue.size(), 1u);
    EXPECT_EQ(RequestQueue.front().action, 8);
    EXPECT_EQ(Bubble(hero), "");
    // 200 ms after the order the questions are still hidden.
    EXPECT_TRUE(Tick(task, 200));
    EXPECT_EQ(Bubble(hero), "") << "the same order does not put the next line off again";
    // They come back 300 ms after the order.
    EXPECT_TRUE(Tick(task, 100));
    EXPECT_EQ(Bubble(hero), "Q1");
    // The hero takes it and walks off: the conversation ends.
    RequestQueue.front().handled = 1;
    // The hero moves away, so the conversation ends and the questions are removed.
    hero->position.z += 0.5f;
    EXPECT_FALSE(Tick(task));
    EXPECT_EQ(Bubble(hero), "");
}
