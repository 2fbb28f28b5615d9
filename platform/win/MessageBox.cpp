/*
 * Shows modal message boxes through SDL or, when NonInteractive() is true, answers them without
 * showing anything. Non-interactive answers come first-in first-out from a queue guarded by
 * answerMutex and filled by QueueMessageBoxAnswer. An answer the box has no button for is
 * reported, and the box's default answer is used instead. Every non-interactive box ends as one
 * line on standard error and one through the hook set by SetMessageBoxLog. Interactive boxes turn
 * the button and icon bits of `type` into SDL buttons and flags, and fall back to the default
 * answer when SDL shows nothing.
 */
#include "platform/win/MessageBox.h"

#include "platform/files/Cp1252.h"
#include "platform/win/NativeWindow.h"

#include "platform/win/SdlApi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

std::mutex answerMutex;
// Made with the first answer queued or asked for (a deque allocates as it is made) and
// destroyed where it always was.
constinit std::optional<std::deque<int>> answerQueue;
// Every caller shown holds answerMutex while using the returned queue.
std::deque<int>& QueuedAnswers()
{
    if (!answerQueue)
        answerQueue.emplace();
    return *answerQueue;
}
MessageBoxLogFn logHook = nullptr;

// The answer for a button kind that was not chosen by anyone. For example, MB_YESNOCANCEL (3)
// gives IDNO, and MB_OK or any unknown kind gives IDOK.
int DefaultAnswer(uint32_t buttons)
{
    switch (buttons) {
    case MB_OKCANCEL:
        return IDCANCEL;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDNO;
    default:
        return IDOK;
    }
}

// The buttons a box of that kind shows, in its order.
std::vector<int> Buttons(uint32_t buttons)
{
    switch (buttons) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    default:
        return {IDOK};
    }
}

const char* AnswerName(int answer)
{
    switch (answer) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        return "?";
    }
}

} // namespace

bool NonInteractive()
{
    const char* v = std::getenv("VAREK_NONINTERACTIVE");
    return v && *v && std::string(v) != "0";
}

void QueueMessageBoxAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(answerMutex);
    QueuedAnswers().push_back(answer);
}

void ClearMessageBoxAnswers()
{
    std::lock_guard<std::mutex> lock(answerMutex);
    QueuedAnswers().clear();
}

void SetMessageBoxLog(MessageBoxLogFn log)
{
    logHook = log;
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, uint32_t type)
{
    // The low four bits choose the buttons and the next four the icon. For example, type 0x34 is
    // MB_YESNO with MB_ICONEXCLAMATION.
    uint32_t buttons = type & 0x0F;
    if (NonInteractive()) {
        int answer = DefaultAnswer(buttons);
        std::optional<int> queued;
        {
            std::lock_guard<std::mutex> lock(answerMutex);
            if (!QueuedAnswers().empty()) {
                // The answer is taken and removed under the lock, so one queued answer serves only
                // one box.
                queued = QueuedAnswers().front();
                QueuedAnswers().pop_front();
            }
        }
        if (queued) {
            // A button the box does not have would come back as no answer of it: the caller
            // would take it for its own idea of the default, unseen by the script's writer.
            const std::vector<int> offered = Buttons(buttons);
            if (std::find(offered.begin(), offered.end(), *queued) != offered.end()) {
                answer = *queued;
            } else {
                // For example, a queued IDYES for an MB_OKCANCEL box gives "Script: answer Yes
                // refused: the box [caption] has OK and Cancel". A code with no name is written as
                // its number.
                std::string refused =
                    "Script: answer " +
                    (std::strcmp(AnswerName(*queued), "?") ? std::string(AnswerName(*queued))
                                                           : std::to_string(*queued)) +
                    " refused: the box [" + std::string(caption) + "] has ";
                // Nothing goes before the first name, " and " goes before the last, and ", " goes
                // between the others.
                for (size_t i = 0; i < offered.size(); ++i)
                    refused += std::string(i == 0                    ? ""
                                           : i + 1 == offered.size() ? " and "
                                                                     : ", ") +
                               AnswerName(offered[i]);
                std::fprintf(stderr, "%s\n", TextWithNamesToUtf8(refused).c_str());
                if (logHook)
                    logHook(refused.c_str());
            }
        }
        std::string line =
            "MessageBox [" + std::string(caption) + "] " + std::string(text) + " -> " + AnswerName(answer);
        std::fprintf(stderr, "%s\n", TextWithNamesToUtf8(line).c_str());
        if (logHook)
            logHook(line.c_str());
        return answer;
    }

    // Three slots are enough, since the largest kind, Yes/No/Cancel, adds three buttons.
    SDL_MessageBoxButtonData data[3];
    int count = 0;
    // Each button's SDL id is its ID constant, so the id SDL reports back is already the answer.
    auto add = [&](int id, const char* label, uint32_t flags) { data[count++] = {flags, id, label}; };
    const uint32_t enter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const uint32_t escape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    switch (buttons) {
    case MB_OKCANCEL:
        add(IDOK, "OK", enter);
        add(IDCANCEL, "Cancel", escape);
        break;
    case MB_YESNO:
        add(IDYES, "Yes", enter);
        add(IDNO, "No", escape);
        break;
    case MB_YESNOCANCEL:
        add(IDYES, "Yes", enter);
        add(IDNO, "No", 0);
        add(IDCANCEL, "Cancel", escape);
        break;
    default:
        // The lone OK button takes both Enter and Escape, so either key closes the box with IDOK.
        add(IDOK, "OK", enter | escape);
        break;
    }
    uint32_t icon = type & 0xF0;
    // Any icon other than hand or exclamation, question included, is shown as information.
    uint32_t flags = icon == MB_ICONHAND          ? SDL_MESSAGEBOX_ERROR
                     : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    // The text may name files as the system spells them: those stay as they are.
    std::string utfText = TextWithNamesToUtf8(text), utfCaption = TextWithNamesToUtf8(caption);
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.window = NativeWindow(owner);
    box.title = utfCaption.c_str();
    box.message = utfText.c_str();
    box.numbuttons = count;
    box.buttons = data;
    int pressed = -1;
    // When SDL fails or reports no button, the text still reaches standard error and the kind's
    // default answer is returned, as in the non-interactive path.
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) {
        std::fprintf(stderr, "%s: %s\n", utfCaption.c_str(), utfText.c_str());
        return DefaultAnswer(buttons);
    }
    return pressed;
}

} // namespace platform
