#pragma once
// The speech bubbles shown over world objects.
#include <string>
#include <vector>

class CNode;

struct STextBubble
{
    CNode* owner = nullptr;
    // Owned here, so a bubble still shown when the program ends frees its text too.
    std::string text;
    int time = 0; // real-time expiry in ms, -1 stays until removed
    int rect[4] = {};
    unsigned lines = 0; // a permanent bubble's line count; 0 for a timed one
};
extern std::vector<STextBubble> TextBubbleList;
