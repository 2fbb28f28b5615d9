#pragma once
// The speech bubbles shown over world objects.
#include <cstdint>
#include <string>
#include <vector>

class CNode;

struct STextBubble
{
    CNode* owner = nullptr;
    // Owned here, so a bubble still shown when the program ends frees its text too.
    std::string text;
    int time = 0; // expiry in ms of the bubbles' clock (GameClock.bubbleTime), -1 stays until removed
    int rect[4] = {};
    unsigned lines = 0; // a permanent bubble's line count; 0 for a timed one
    // The questions a conversation offers in this bubble, one after the other in the text: where
    // each begins in it. Empty for a bubble that only says something.
    std::vector<uint32_t> questionStarts{};
    // Filled by the drawing with the rectangle: the screen line at which each question ends.
    std::vector<int> questionBottoms{};
};

// The question (0 for the first) of the bubble under the screen point as the bubble was drawn
// last; -1 when the point is outside it or the bubble offers no questions.
int32_t QuestionAt(const STextBubble& bubble, int x, int y);
// The newest bubble offering questions that lies under the screen point, or null.
STextBubble* QuestionBubbleAt(int x, int y);
// The middle of question `question` (0 for the first) of the newest bubble offering questions, as
// drawn last; false when there is none drawn or it has no such question.
bool QuestionPoint(int32_t question, int* x, int* y);
