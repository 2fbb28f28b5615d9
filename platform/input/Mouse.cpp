/*
 * Gives a DirectInput-style mouse device built on SDL events. Create registers an event observer
 * that adds relative motion and wheel into a shared State while the device is acquired, and
 * records button presses. GetDeviceState hands over that sum and zeroes the motion, so each read
 * gets the movement since the previous one. Create must come first; every other call returns
 * DIERR_NOTINITIALIZED until it has run. Release unregisters the observer before freeing the State
 * it captures.
 */
#include "platform/input/Mouse.h"

#include "platform/win/NativeWindow.h"

#include "platform/win/SdlApi.h"

#include <mutex>

namespace platform {

struct MouseDevice::State
{
    // The handle from AddEventObserver, needed to unregister in Release.
    int observer = 0;
    HWND window = nullptr;
    uint32_t flags = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
    bool acquired = false;
    bool lost = false;
    // Motion and wheel are summed between reads; buttons hold their current state.
    DIMOUSESTATE sum;
};

MouseDevice::~MouseDevice()
{
    Release();
}

HRESULT MouseDevice::Create()
{
    if (state)
        return DI_OK;
    if (!InitVideo())
        return DIERR_NOTINITIALIZED;
    state = new State;
    State* s = state;
    // The lambda keeps a raw State pointer, valid only because Release removes the observer before
    // deleting it.
    s->observer = AddEventObserver([s](const SDL_Event& e) {
        switch (e.type) {
        case SDL_MOUSEMOTION:
            // Motion that SDL synthesizes from touch input is ignored.
            if (s->acquired && e.motion.which != SDL_TOUCH_MOUSEID) {
                s->sum.lX += e.motion.xrel;
                s->sum.lY += e.motion.yrel;
            }
            break;
        case SDL_MOUSEWHEEL:
            // One wheel notch adds 120, or subtracts it when the wheel reports flipped direction.
            if (s->acquired && e.wheel.which != SDL_TOUCH_MOUSEID)
                s->sum.lZ += (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y) * 120;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Buttons are recorded even while not acquired; buttons beyond X1 are ignored.
            int index = e.button.button == SDL_BUTTON_LEFT     ? 0
                        : e.button.button == SDL_BUTTON_RIGHT  ? 1
                        : e.button.button == SDL_BUTTON_MIDDLE ? 2
                        : e.button.button == SDL_BUTTON_X1     ? 3
                                                               : -1;
            if (index >= 0)
                s->sum.rgbButtons[index] = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
            break;
        }
        case SDL_WINDOWEVENT:
            // The device is lost only for a foreground device whose own window lost focus, and
            // only when the program follows system focus.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && FollowsSystemFocus() && s->acquired &&
                (s->flags & DISCL_FOREGROUND) && s->window &&
                WindowFromNative(e.window.windowID) == s->window) {
                s->acquired = false;
                s->lost = true;
            }
            break;
        default:
            break;
        }
        return false;
    });
    return DI_OK;
}

HRESULT MouseDevice::SetCooperativeLevel(HWND window, uint32_t flags)
{
    if (!state)
        return DIERR_NOTINITIALIZED;
    // A window is required, and flag pairs that contradict each other are rejected.
    if (!window || ((flags & DISCL_EXCLUSIVE) && (flags & DISCL_NONEXCLUSIVE)) ||
        ((flags & DISCL_FOREGROUND) && (flags & DISCL_BACKGROUND)))
        return DIERR_INVALIDPARAM;
    state->window = window;
    state->flags = flags;
    return DI_OK;
}

HRESULT MouseDevice::Acquire()
{
    if (!state)
        return DIERR_NOTINITIALIZED;
    // Only a fresh acquire clears the sum; acquiring again while acquired keeps the movement
    // gathered so far.
    if (!state->acquired)
        state->sum = DIMOUSESTATE{};
    state->acquired = true;
    state->lost = false;
    return DI_OK;
}

HRESULT MouseDevice::Unacquire()
{
    if (!state)
        return DIERR_NOTINITIALIZED;
    state->acquired = false;
    return DI_OK;
}

HRESULT MouseDevice::GetDeviceState(DIMOUSESTATE& out)
{
    if (!state)
        return DIERR_NOTINITIALIZED;
    // Loss is reported once; the next read then gives DIERR_NOTACQUIRED until Acquire is called.
    if (state->lost) {
        state->lost = false;
        return DIERR_INPUTLOST;
    }
    if (!state->acquired)
        return DIERR_NOTACQUIRED;
    // The message loop hands over every event before a frame starts (frames run
    // only when nothing is waiting), so the sum is complete here.
    out = state->sum;
    // Buttons are not cleared, since they describe what is held rather than an amount.
    state->sum.lX = state->sum.lY = state->sum.lZ = 0;
    return DI_OK;
}

void MouseDevice::Release()
{
    if (!state)
        return;
    RemoveEventObserver(state->observer);
    delete state;
    state = nullptr;
}

} // namespace platform
