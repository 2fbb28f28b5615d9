/*
 * Checks the time and sync layer: a ManualClock installed as the time source drives timeGetTime
 * and the performance counter, and SetTimeSource({}) restores real time. Timers made by
 * timeSetEvent call back on their own until timeKillEvent, which waits for a running callback yet
 * may be called from inside one. Events and a reentrant critical section are checked across
 * threads.
 */
#include "platform/time/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform;

namespace {

TEST(Clock, InjectedClockDrivesMillisecondsAndCounter)
{
    ManualClock clock(1000);
    clock.Install();
    EXPECT_EQ(timeGetTime(), 1000u);
    int64_t freq = 0, a = 0, b = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    clock.AdvanceMs(40);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_EQ(timeGetTime(), 1040u);
    // Counter ticks divided by the frequency and scaled by 1000 give back the 40 ms the clock
    // advanced.
    EXPECT_EQ((b - a) * 1000 / freq, 40);
    // The millisecond clock wraps at 2^32 like the original.
    clock.SetMs((1ull << 32) + 5);
    // Only the low 32 bits of the millisecond count are returned: 2^32 + 5 reads as 5.
    EXPECT_EQ(timeGetTime(), 5u);
    // Restores the real clock; the Sleep below measures real elapsed time.
    SetTimeSource({});

    uint32_t t0 = timeGetTime();
    Sleep(30);
    uint32_t elapsed = timeGetTime() - t0;
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 2000u);
}

// ticks counts calls across all timers; user points at each test's own counter.
std::atomic<int> ticks{0};
void CountTick(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t)
{
    ++ticks;
    ++*reinterpret_cast<std::atomic<int>*>(user);
}

TEST(Timers, PeriodicTimerFiresAboutTenTimesASecondAndStopsWhenKilled)
{
    std::atomic<int> mine{0};
    // 100 ms period with 10 ms resolution; over 1050 ms this should fire about 10 times.
    uint32_t id = timeSetEvent(100, 10, &CountTick, reinterpret_cast<uintptr_t>(&mine), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    int fired = mine.load();
    // Loaded CI machines: generous bounds, but a burst or a silent timer fails.
    EXPECT_GE(fired, 6);
    EXPECT_LE(fired, 11);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(mine.load(), fired) << "no call after the kill returned";
    // A second kill of the same id is refused.
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(Timers, OneShotFiresOnce)
{
    std::atomic<int> mine{0};
    uint32_t id = timeSetEvent(20, 0, &CountTick, reinterpret_cast<uintptr_t>(&mine), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    // Polls for up to 200 * 5 ms, then waits 100 ms more to catch a second call.
    for (int i = 0; i < 200 && mine.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(mine.load(), 1);
    // A null callback gets id 0.
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_ONESHOT), 0u);
}

struct SlowState
{
    // Manual-reset and initially clear, as Event(true, false) is in EventsManualAndAutoReset.
    Event entered{true, false};
    std::atomic<bool> done{false};
};
void SlowTick(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t)
{
    auto* s = reinterpret_cast<SlowState*>(user);
    s->entered.Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    s->done = true;
}

TEST(Timers, KillWaitsForARunningCallback)
{
    SlowState s;
    // A 1 ms period against a 150 ms callback, so the kill below lands while the callback runs.
    uint32_t id = timeSetEvent(1, 0, &SlowTick, reinterpret_cast<uintptr_t>(&s), TIME_PERIODIC);
    ASSERT_EQ(s.entered.Wait(5000), WAIT_OBJECT_0);
    timeKillEvent(id);
    // done is already true, so timeKillEvent returned only after the running callback finished.
    EXPECT_TRUE(s.done.load());
}

// A callback may kill its own timer without waiting for itself.
uint32_t selfId = 0;
std::atomic<int> selfCalls{0};
void KillSelf(uint32_t id, uint32_t, uintptr_t, uintptr_t, uintptr_t)
{
    ++selfCalls;
    timeKillEvent(id);
}

TEST(Timers, CallbackCanKillItsOwnTimer)
{
    selfId = timeSetEvent(5, 0, &KillSelf, 0, TIME_PERIODIC);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Exactly one call: the kill from inside the callback stopped the timer and did not wait on
    // itself.
    EXPECT_EQ(selfCalls.load(), 1);
}

TEST(Sync, EventsManualAndAutoReset)
{
    Event manual(true, false);
    EXPECT_EQ(manual.Wait(10), WAIT_TIMEOUT);
    manual.Set();
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "stays set";
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());

    Event automatic(false, true);
    // Event(false, true) is auto-reset and starts set.
    EXPECT_EQ(automatic.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(automatic.Wait(10), WAIT_TIMEOUT) << "cleared by the wait";

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        automatic.Set();
    });
    EXPECT_EQ(automatic.Wait(5000), WAIT_OBJECT_0);
    setter.join();
}

TEST(Sync, CriticalSectionIsReentrantAndExcludesOthers)
{
    CriticalSection cs;
    cs.Enter();
    // The same thread enters twice and must leave twice before another thread can enter.
    cs.Enter();
    std::atomic<bool> otherGot{true};
    std::thread other([&] {
        otherGot = cs.TryEnter();
        if (otherGot)
            cs.Leave();
    });
    other.join();
    EXPECT_FALSE(otherGot.load());
    cs.Leave();
    cs.Leave();
    std::thread again([&] {
        otherGot = cs.TryEnter();
        if (otherGot)
            cs.Leave();
    });
    again.join();
    EXPECT_TRUE(otherGot.load());
}

} // namespace
