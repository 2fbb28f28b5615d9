/*
 * Answers which question of a speech bubble lies under a screen point, using the rectangle and
 * question bottoms the drawing stored. Bubbles are searched newest first, from the end of
 * TextBubbleList.
 */
#include "GAMES/Rulo2/interface/TextBubbles.h"

#include <cstddef>

#include "GAMES/Rulo2/interface/InterfaceGlobals.h"

std::vector<STextBubble> TextBubbleList;
int32_t QuestionMarker = 0;

namespace {

bool Inside(const STextBubble& b, int x, int y)
{
    return x >= b.rect[0] && x < b.rect[2] && y >= b.rect[1] && y < b.rect[3];
}

// The screen line at which the question begins: the bubble's top for the first, so that every
// point of the bubble belongs to a question.
int QuestionTop(const STextBubble& b, size_t question)
{
    return question == 0 ? b.rect[1] : b.questionBottoms[question - 1];
}

} // namespace

int32_t QuestionAt(const STextBubble& b, int x, int y)
{
    // Empty bottoms mean the bubble offers no questions or has not been drawn yet.
    if (b.questionBottoms.empty() || !Inside(b, x, y))
        return -1;
    for (size_t i = 0; i < b.questionBottoms.size(); ++i)
        if (y < b.questionBottoms[i])
            return int32_t(i);
    // A point below the last question's bottom but still inside the rectangle counts as the last
    // question: with bottoms 20 and 40, a rectangle ending at 50 and y 45, the result is 1.
    return int32_t(b.questionBottoms.size()) - 1;
}

STextBubble* QuestionBubbleAt(int x, int y)
{
    for (size_t i = TextBubbleList.size(); i-- > 0;)
        if (QuestionAt(TextBubbleList[i], x, y) >= 0)
            return &TextBubbleList[i];
    return nullptr;
}

bool QuestionPoint(int32_t question, int* x, int* y)
{
    for (size_t i = TextBubbleList.size(); i-- > 0;) {
        const STextBubble& b = TextBubbleList[i];
        if (b.questionBottoms.empty())
            continue;
        // Only the newest bubble with questions is tried: a bad index fails here instead of moving
        // on to an older bubble.
        if (question < 0 || size_t(question) >= b.questionBottoms.size())
            return false;
        *x = (b.rect[0] + b.rect[2]) / 2;
        *y = (QuestionTop(b, size_t(question)) + b.questionBottoms[size_t(question)]) / 2;
        return true;
    }
    return false;
}
