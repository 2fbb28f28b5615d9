/*
 * Provides a clock with a replaceable source, multimedia-style timers run by one background
 * thread, and an event built on a mutex and a condition variable. Now calls the installed source
 * under sourceMutex and otherwise falls back to steady_clock nanoseconds; timeGetTime and
 * QueryPerformanceCounter both derive from it. timeSetEvent starts the TimerQueue thread on first
 * use and adds entries under the queue's mutex. Loop fires the earliest due timer and releases the
 * mutex only while its callback runs. timeKillEvent uses the running id and the finished condition
 * to wait out a callback in progress.
 */
#include "platform/time/Time.h"

#include <chrono>
#include <map>
#include <optional>
#include <thread>

namespace platform {

namespace {

std::mutex sourceMutex;
// Empty until a source is set; a function object cannot be laid out by the compiler.
constinit std::optional<TimeSource> timeSource;

// The source is called while sourceMutex is held, so it must not call SetTimeSource itself. An
// installed but empty function counts as no source.
uint64_t Now()
{
    {
        std::lock_guard<std::mutex> lock(sourceMutex);
        if (timeSource && *timeSource)
            return (*timeSource)();
    }
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

using Clock = std::chrono::steady_clock;

// periodMs is the delay given to timeSetEvent and also serves as the period of a periodic timer.
// due is the next steady_clock instant at which it fires.
struct Timer
{
    uint32_t periodMs;
    bool periodic;
    LPTIMECALLBACK callback;
    uintptr_t user;
    Clock::time_point due;
};

// Lives for the whole process; its thread is detached and sleeps while no timer exists.
struct TimerQueue
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::map<uint32_t, Timer> timers;
    uint32_t nextId = 1;
    // Id of the timer whose callback is executing, 0 when none. Ids start at 1, so 0 never names a
    // timer.
    uint32_t running = 0;
    // Lets timeKillEvent recognise a call made from inside a callback, which must not wait for
    // itself.
    std::thread::id threadId;
    bool started = false;

    // The map is ordered by id, not by time, so each pass scans it for the earliest due timer.
    // timeSetEvent and timeKillEvent wake the wait, and the scan then repeats.
    void Loop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (timers.empty()) {
                wake.wait(lock);
                continue;
            }
            auto first = timers.begin();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.due < first->second.due)
                    first = it;
            Clock::time_point due = first->second.due;
            if (Clock::now() < due) {
                wake.wait_until(lock, due);
                continue;
            }
            uint32_t id = first->first;
            // Copied before unlocking, because the entry can be erased or rescheduled while the
            // callback runs.
            Timer t = first->second;
            // A 10 ms periodic timer due at t is rescheduled to t+10. If the thread only got to it
            // at t+25, t+10 is already past, so the next firing is set to now+10.
            if (t.periodic) {
                first->second.due += std::chrono::milliseconds(t.periodMs);
                // Late by more than a period (a loaded machine): do not fire a burst.
                if (first->second.due < Clock::now())
                    first->second.due = Clock::now() + std::chrono::milliseconds(t.periodMs);
            } else {
                timers.erase(first);
            }
            running = id;
            // The lock is dropped during the callback so that it can set or kill timers, its own
            // included.
            lock.unlock();
            t.callback(id, 0, t.user, 0, 0);
            lock.lock();
            running = 0;
            finished.notify_all();
        }
    }
};

TimerQueue& Queue()
{
    // Allocated and never deleted, so the detached thread never sees the queue destroyed at exit.
    static TimerQueue* queue = new TimerQueue;
    return *queue;
}

} // namespace

void SetTimeSource(TimeSource source)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    timeSource = std::move(source);
}

uint32_t timeGetTime()
{
    // Nanoseconds to milliseconds, truncated to 32 bits, so the value wraps about every 49.7 days.
    return uint32_t(Now() / 1000000ull);
}

bool QueryPerformanceCounter(int64_t* count)
{
    if (!count)
        return false;
    *count = int64_t(Now());
    return true;
}

bool QueryPerformanceFrequency(int64_t* frequency)
{
    if (!frequency)
        return false;
    *frequency = 1000000000;
    return true;
}

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint32_t timeSetEvent(uint32_t delayMs, uint32_t, LPTIMECALLBACK callback, uintptr_t user, uint32_t flags)
{
    if (!callback)
        return 0;
    if (delayMs == 0)
        delayMs = 1;
    TimerQueue& q = Queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    // The thread starts on first use, under the queue lock. Its id is taken before detach, because
    // a detached std::thread no longer reports it.
    if (!q.started) {
        std::thread t([&q] { q.Loop(); });
        q.threadId = t.get_id();
        t.detach();
        q.started = true;
    }
    // Ids wrap from 0xFFFFFFFF back to 1, skipping 0, which is the failure value.
    uint32_t id = q.nextId++;
    if (q.nextId == 0)
        q.nextId = 1;
    q.timers[id] = Timer{delayMs, (flags & TIME_PERIODIC) != 0, callback, user,
                         Clock::now() + std::chrono::milliseconds(delayMs)};
    q.wake.notify_all();
    return id;
}

uint32_t timeKillEvent(uint32_t timerId)
{
    TimerQueue& q = Queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    bool existed = q.timers.erase(timerId) > 0;
    // Waits only while this timer's callback is running. On the timer thread itself that wait
    // could never end.
    if (std::this_thread::get_id() != q.threadId)
        q.finished.wait(lock, [&] { return q.running != timerId; });
    q.wake.notify_all();
    return existed ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

void Event::Set()
{
    std::lock_guard<std::mutex> lock(mutex);
    set = true;
    if (manual)
        cv.notify_all();
    else
        cv.notify_one();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    set = false;
}

bool Event::IsSet() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return set;
}

// An auto-reset event clears itself after a successful wait, so only that waiter gets through; a
// manual one stays set.
uint32_t Event::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    auto ready = [this] { return set; };
    if (timeoutMs == INFINITE)
        cv.wait(lock, ready);
    else if (!cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return WAIT_TIMEOUT;
    if (!manual)
        set = false;
    return WAIT_OBJECT_0;
}

} // namespace platform
