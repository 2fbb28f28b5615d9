#pragma once
// Runs driven from outside, the way tests and demonstrations play the game:
//   VAREK_FIXED_STEP=1         every frame takes 40 ms of frame time, whatever the real time
//   VAREK_SNAPSHOTS=all|N,M,.. those frames are saved as "c:\snapshot%05d.bmp" with the
//                              frame number; an entry LN names frame N of the loading
//                              screen, saved as "c:\loading%05d.bmp" ("all" saves those too);
//                              an entry "fake" lets the plan recorder's fake recording save
//                              its pictures (none otherwise: one a frame fills a disk)
//   VAREK_INPUT_SCRIPT=FILE    the script's input is queued before the frame it names
//   VAREK_TASK_COUNTS=FILE     at the end of the run FILE gets how often each task type
//                              was started and updated (a test instrument; nothing is
//                              counted without it)
// Frames count from 0. None of this touches the game's fake-recording flag, which
// belongs to the plan recorder.

#include "platform/win/InputScript.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SScriptedRun
{
    bool fixedStep = false;
    bool snapshotAll = false;
    bool fakeRecordingSnapshots = false;
    std::vector<int32_t> snapshotFrames;
    std::vector<int32_t> loadingSnapshotFrames;
    int32_t loadingFrame = 0; // the loading screen's next frame
    platform::InputScript script;
    int32_t frame = 0;        // the frame that runs next
    int32_t queuedFrame = -1; // the last frame whose input has been queued
    bool quit = false;        // a script asked to end before this frame
    bool held = false;        // a `waitfor` line held the script before the frame drawn now
    uint32_t stepTime = 0;    // frame time of the fixed step
    int32_t fakeRecordingFrames = 0;
    std::string taskCountsFile; // where the task type counts go at the end; empty: not counted
    // A click on an object: the pointer comes over it a frame before the press, as the game
    // picks what lies under the pointer once a frame. Frame (-1 none), then client x, y.
    int32_t objectPress[3] = {-1, 0, 0};
    // The object a `point` or `clickobject` named, and the frame before which the pick under the
    // pointer is known (-1 none): another object picked there is logged.
    std::string pickPath;
    int32_t pickCheckFrame = -1;
    bool pickByClick = false;
    // An `inmovie` line's step and the passes of the movie's loop still to go before it runs.
    std::shared_ptr<platform::InputScript> movieStep;
    int32_t movieStepPasses = 0;
};
extern SScriptedRun ScriptedRun;

// Reads the switches (and the script, with the game's verbs "snapshot FILE", "probe X Y" (logs
// where a click there would order a walk to), "point PATH", "clickobject PATH", "where PATH" (logs
// the object's position and the game clock once the frame is drawn), "inmovie N VERB ..." (the
// verb after N passes of a playing movie's loop) and "quit" added to the input
// verbs). False with the reason in `error`: "FILE(LINE): reason" for a script line,
// "VAREK_SNAPSHOTS: reason".
bool ReadScriptedRun(std::string& error);

// VAREK_EXIT_AFTER_FRAMES=N: the frames before the program leaves through its normal shut-down.
// Unset leaves `frames` as it is; anything but a number 0 or more is refused with the reason
// in `error` ("VAREK_EXIT_AFTER_FRAMES: reason").
bool ReadExitAfterFrames(int32_t& frames, std::string& error);

// Whether any switch is set.
bool ScriptedRunActive();

// Before a frame: queues the script's input for it. True when something was
// done, so the message loop delivers the input before the frame runs.
bool ScriptedRunBeforeFrame();
// A pass of the loop while a movie plays: runs an `inmovie` line once its passes are gone. True
// when it queued input, so the message loop delivers it before the movie goes on.
bool ScriptedRunMoviePass();
// After a frame: its snapshots; counts the frame. False when a `waitfor` line held the script
// (the frame does not count).
bool ScriptedRunAfterFrame();
// Before a frame of a modal dialog that takes the script's input: queues the frame's input;
// false once the script has nothing left for this or a later frame (or asked to quit).
bool ScriptedModalFrameBefore();
// Logs how the run went (frames, fake recording never on) and writes the task type counts.
void EndScriptedRun();
// Whether the frame being drawn is one whose picture the run takes (a snapshot of it).
bool ScriptedRunPictureDue();

// In a fixed-step run every chunk a world load reads takes one 40 ms step of the loading screen's
// clock, so its pictures come at the same chunk every time; chosen loading-screen frames are saved.
void UseScriptedLoadingScreen();

// Frame time of the fixed step: 40 ms more at each call.
uint32_t FixedStepTime();
