/*
 * Handles keys in the Object Editor view for the current action (CurrentState) of the current
 * object. ObjectEditorField picks one of six rows, 0 to 5, and Up and Down move between them.
 * Left/Right, Page Up/Down, Home and End then change that row: row 0 steps through the object's
 * actions, 1 and 2 set the animation start and end, 3 the speed, 4 the shown position, and 5 the
 * sound event list. The globals keep the row and the selected event between calls.
 */
#include "GAMES/Rulo2/editor/ObjectEditorKeys.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorDialogs.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>

int32_t ObjectEditorField = 0;
// -1 means no event is selected; otherwise it indexes the current action's attachments.
int32_t ObjectEditorEvent = -1;
int32_t ObjectEditorTime = 0;

namespace {

// Where the position stands while the action shows no single frame.
constexpr float kNoPosition = -100.0f;

// An event's time is kept as the bytes of a float inside its value field, copied byte for byte in
// both directions.
float EventTime(const SStateAttachment& e)
{
    float t;
    std::memcpy(&t, &e.value, sizeof t);
    return t;
}

void SetEventTime(SStateAttachment& e, float t)
{
    std::memcpy(&e.value, &t, sizeof t);
}

struct SRange
{
    float first = 0, last = 0;
};

// The animation range of the model the action shows.
SRange AnimationRange(const CObjectState& action)
{
    const CRootNode* model = action.GetModelRoot();
    if (!model)
        return {};
    return {model->animationStart, model->animationEnd};
}

// A change of start, end or position by `step`, kept within the model's range,
// start not above end, the position within start to end.
void ChangeField(CObjectState& a, float step)
{
    const SRange range = AnimationRange(a);
    switch (ObjectEditorField) {
    case 1:
        // Example: range 0 to 10, animEnd 4, animStart 3.5 plus step 1 gives clamp(4.5, 0, 4) = 4.
        // The max keeps the low bound from passing the high bound when animEnd is below
        // range.first.
        a.animStart = std::clamp(a.animStart + step, range.first, std::max(range.first, a.animEnd));
        break;
    case 2:
        // The mirror of start: the min keeps the bounds ordered when animStart is above
        // range.last.
        a.animEnd = std::clamp(a.animEnd + step, std::min(a.animStart, range.last), range.last);
        break;
    case 4: {
        // Stepping up from "no position" lands on animStart. Stepping below animStart goes back to
        // kNoPosition: with start 2 and value 2.005, a step of -0.01 gives 1.995, which becomes
        // kNoPosition. Values above animEnd stop at animEnd.
        if (a.value == kNoPosition && step > 0) {
            a.value = a.animStart;
            break;
        }
        const float v = a.value + step;
        a.value = v < a.animStart ? kNoPosition : std::min(v, a.animEnd);
        break;
    }
    default:
        break;
    }
}

void ChooseAction(int direction)
{
    CObjectState* first = CurrentObject->firstState;
    if (!first)
        return;
    CObjectState* chosen = nullptr;
    if (direction > 0) {
        // Forward wraps from the last action to the first.
        chosen = CurrentState->next ? CurrentState->next : first;
    } else {
        CObjectState* before = nullptr;
        for (CObjectState* s = first; s && s != CurrentState; s = s->next)
            before = s;
        // When the current action is the first, or is not in the list, nothing comes before it, so
        // the last action is chosen.
        if (!before)
            for (CObjectState* s = first; s; s = s->next)
                before = s;
        chosen = before;
    }
    CurrentState = chosen;
    // A new action clears the event selection and restarts the editor's time from the game clock.
    ObjectEditorEvent = -1;
    ObjectEditorTime = GameClock.gameClock;
}

void AddSoundEvent(CObjectState& a)
{
    AddSoundFxDlg dialog;
    if (dialog.DoModal(platform::GetApp() ? platform::GetApp()->mainWindow : nullptr) != platform::IDOK)
        return;
    // The dialog offers the first definition even when there is none: then nothing names the event.
    if (dialog.soundIndex < 0 || size_t(dialog.soundIndex) >= SoundNames.size())
        return;
    SStateAttachment event;
    event.name = SoundNames[size_t(dialog.soundIndex)];
    SetEventTime(event, a.animStart);
    a.attachments.push_back(event);
    // The added event becomes the selected one.
    ObjectEditorEvent = int32_t(a.attachments.size()) - 1;
}

bool EventListKey(CObjectState& a, int key, bool ctrl, bool shift)
{
    const int32_t count = int32_t(a.attachments.size());
    const bool valid = ObjectEditorEvent >= 0 && ObjectEditorEvent < count;
    switch (key) {
    case platform::VK_LEFT:
    case platform::VK_RIGHT: {
        const int direction = key == platform::VK_RIGHT ? 1 : -1;
        if (ctrl) {
            if (count > 0)
                ObjectEditorEvent = std::clamp(ObjectEditorEvent + direction, int32_t(0), count - 1);
        } else if (valid) {
            // The time moves by 0.01, or by 0.1 with Shift. It is clamped to animStart..animEnd,
            // and to animStart alone when the end is below the start.
            SStateAttachment& e = a.attachments[size_t(ObjectEditorEvent)];
            const float t = EventTime(e) + float(direction) * (shift ? 0.1f : 0.01f);
            SetEventTime(e, std::clamp(t, a.animStart, std::max(a.animStart, a.animEnd)));
        }
        return true;
    }
    case platform::VK_RETURN:
        AddSoundEvent(a);
        return true;
    case platform::VK_DELETE:
        if (valid) {
            a.attachments.erase(a.attachments.begin() + ObjectEditorEvent);
            // count - 2 is the new last index. Deleting index 2 of 3 selects 1, while deleting
            // index 0 keeps 0, which is now the former second event.
            ObjectEditorEvent = a.attachments.empty() ? -1 : std::min(ObjectEditorEvent, count - 2);
        }
        return true;
    default:
        return false;
    }
}

} // namespace

bool ObjectEditorKey(int key, bool ctrl, bool shift)
{
    // False leaves the key unhandled outside this view or without a selected object and action.
    if (CurrentViewIndex() != VIEW_OBJECT_EDITOR || !CurrentObject || !CurrentState)
        return false;
    CObjectState& a = *CurrentState;
    switch (key) {
    case platform::VK_UP:
        ObjectEditorField = std::max(0, ObjectEditorField - 1);
        return true;
    case platform::VK_DOWN:
        ObjectEditorField = std::min(5, ObjectEditorField + 1);
        return true;
    case platform::VK_PRIOR:
    case platform::VK_NEXT:
        ChangeField(a, key == platform::VK_PRIOR ? -1.0f : 1.0f);
        return true;
    case platform::VK_HOME: {
        const SRange range = AnimationRange(a);
        if (ObjectEditorField == 1)
            a.animStart = range.first;
        else if (ObjectEditorField == 2)
            a.animEnd = a.animStart;
        else if (ObjectEditorField == 4)
            a.value = a.animStart;
        return true;
    }
    case platform::VK_END: {
        const SRange range = AnimationRange(a);
        if (ObjectEditorField == 1)
            a.animStart = a.animEnd;
        else if (ObjectEditorField == 2)
            a.animEnd = range.last;
        else if (ObjectEditorField == 4)
            a.value = a.animEnd;
        return true;
    }
    default:
        break;
    }
    // Keys other than Left, Right, Return and Delete return false from the event list.
    if (ObjectEditorField == 5)
        return EventListKey(a, key, ctrl, shift);
    if (key != platform::VK_LEFT && key != platform::VK_RIGHT)
        return false;
    const int direction = key == platform::VK_RIGHT ? 1 : -1;
    switch (ObjectEditorField) {
    case 0:
        ChooseAction(direction);
        break;
    case 3:
        // An action that plays at no speed never moves: the field stops at 1 %.
        a.animSpeed = std::max(1, a.animSpeed + direction * (shift ? 10 : 1));
        break;
    default:
        // Rows 1, 2 and 4 step by 0.01, or by 0.1 with Shift, while the Page keys step by whole
        // units.
        ChangeField(a, float(direction) * (shift ? 0.1f : 0.01f));
        break;
    }
    return true;
}
