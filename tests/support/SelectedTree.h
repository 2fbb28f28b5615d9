#pragma once
// A tree control whose selected item is a variable of the test: set as the model
// tree window's control, it is what the window reports as selected.
#include <cstdint>

#include "GAMES/Rulo2/world/TreeControl.h"

class SelectedTree : public CTreeControl
{
public:
    explicit SelectedTree(const uint32_t* selected) : selected_(selected) {}
    uint32_t InsertItem(const char*, uint32_t) override { return ++next; }
    void SetItemImage(uint32_t, int, int) override {}
    void Expand(uint32_t) override {}
    void EnsureVisible(uint32_t) override {}
    void DeleteAllItems() override {}
    void SelectItem(uint32_t) override {}
    void AddToSelection(uint32_t) override {}
    uint32_t GetSelectedItem() override { return *selected_; }

private:
    const uint32_t* selected_;
    uint32_t next = 0;
};
