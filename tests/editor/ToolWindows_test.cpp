// The tool-window frame: placement and show values in the registry, close box,
// Enter and Esc, the View toggles and which windows each editor view shows.
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "platform/win/Registry.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform::HKEY_CURRENT_USER;

class ToolWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (dir.path / "config").c_str(), 1);
        setenv("VAREK_NONINTERACTIVE", "1", 1);
    }
    void TearDown() override { DestroyToolWindows(); }

    static uint32_t Stored(const char* name, uint32_t fallback = 0xDEAD)
    {
        return RegReadDword(HKEY_CURRENT_USER, SettingsKey, name, fallback);
    }

    TempDir dir;
};

std::vector<CToolWindow*> Framed()
{
    return {ModelTreeDialog,        WorldTreeDialog,      ModelListDialog,
            TextureListDialog,      TextureManagerDialog, MaterialManagerDialog,
            ObjectPropertiesDialog, TaskListDialog,       DependencyListDialog};
}

// The first start lays the windows out side by side in the editor's first-start
// window: none covers another that a view shows with it (the object tools stand where the
// Model View's tree and texture list do), none reaches out of it, and the trees are wide
// enough for deep names.
TEST_F(ToolWindows, FirstStartPlacesTheWindowsApartInsideTheEditorWindowAndShowsNone)
{
    CreateToolWindows(nullptr);
    ASSERT_TRUE(TerrainProperties);
    EXPECT_FALSE(TerrainProperties->IsWindowVisible());
    const std::vector<CToolWindow*> framed = Framed();
    for (size_t i = 0; i < framed.size(); ++i) {
        CToolWindow* w = framed[i];
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->IsWindowVisible()) << w->ClassName();
        const platform::RECT r = w->GetWindowRect();
        EXPECT_GE(r.left, 0) << w->ClassName();
        EXPECT_GE(r.top, 20) << w->ClassName(); // below the menu bar
        EXPECT_LE(r.right, EditorDefaultWindowW) << w->ClassName();
        EXPECT_LE(r.bottom, EditorDefaultWindowH) << w->ClassName();
        if (w->Sizeable()) {
            EXPECT_GE(r.right - r.left, 195) << w->ClassName();
            EXPECT_GE(r.bottom - r.top, 200) << w->ClassName();
        }
        const auto objectTool = [](const CToolWindow* t) {
            return t == ObjectPropertiesDialog || t == TaskListDialog || t == DependencyListDialog;
        };
        const auto modelViewOnly = [](const CToolWindow* t) {
            return t == ModelTreeDialog || t == TextureListDialog || t == TextureManagerDialog ||
                   t == MaterialManagerDialog;
        };
        for (size_t j = 0; j < i; ++j) {
            if ((objectTool(w) && modelViewOnly(framed[j])) || (modelViewOnly(w) && objectTool(framed[j])))
                continue;
            const platform::RECT o = framed[j]->GetWindowRect();
            const bool apart =
                r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top;
            EXPECT_TRUE(apart) << w->ClassName() << " covers " << framed[j]->ClassName();
        }
    }
    EXPECT_GE(WorldTreeDialog->GetWindowRect().right - WorldTreeDialog->GetWindowRect().left, 260);
    // Nothing is written before the windows are destroyed.
    EXPECT_EQ(Stored("WorldTreeDlg-X"), 0xDEADu);
}

TEST_F(ToolWindows, PlacementAndShowFlagsSurviveARestart)
{
    CreateToolWindows(nullptr);
    WorldTreeDialog->SetWindowPos(-40, 25, 180, 260, platform::ui::SWP_NOZORDER);
    TextureManagerDialog->SetWindowPos(300, 12, 999, 999, platform::ui::SWP_NOSIZE);
    // Shown, the World Tree placed past the main window's left edge comes inside it.
    ToggleToolWindow(WorldTreeDialog);
    EXPECT_EQ(WorldTreeDialog->GetWindowRect().left, 0);
    ToggleToolWindow(ModelListDialog);
    // The close box hides and clears the flag; the window object stays.
    ModelListDialog->CloseBox();
    EXPECT_TRUE(ModelListDialog->IsWindow());
    EXPECT_FALSE(ModelListDialog->IsWindowVisible());
    const platform::RECT dependencies = DependencyListDialog->GetWindowRect();
    DestroyToolWindows();

    const std::pair<const char*, uint32_t> stored[] = {
        {"WorldTreeDlg-X", 0},        {"WorldTreeDlg-Y", 25},      {"WorldTreeDlg-W", 180},
        {"WorldTreeDlg-H", 260},      {"ShowWorldTree", 1},        {"ShowModelList", 0},
        {"TextureManagerDlg-X", 300}, {"TextureManagerDlg-Y", 12},
    };
    for (const auto& [name, value] : stored)
        EXPECT_EQ(Stored(name), value) << name;
    // Fixed-size windows store no size; the dependency list has no show value.
    EXPECT_EQ(Stored("TextureManagerDlg-W"), 0xDEADu);
    EXPECT_EQ(Stored("ShowDependencyList"), 0xDEADu);
    // An untouched window stores its first-start place.
    EXPECT_EQ(Stored("DependencyListDlg-H"), uint32_t(dependencies.bottom - dependencies.top));

    ShowWorldTreeFlag = ShowModelListFlag = false;
    CreateToolWindows(nullptr);
    EXPECT_TRUE(ShowWorldTreeFlag);
    EXPECT_FALSE(ShowModelListFlag);
    const platform::RECT r = WorldTreeDialog->GetWindowRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 25);
    EXPECT_EQ(r.bottom - r.top, 260);
    // A set flag alone shows nothing: the view decides.
    EXPECT_FALSE(WorldTreeDialog->IsWindowVisible());
    ShowToolWindowsForView(VIEW_PERSPECTIVE);
    EXPECT_TRUE(WorldTreeDialog->IsWindowVisible());
    EXPECT_FALSE(ModelListDialog->IsWindowVisible());
}

TEST_F(ToolWindows, EnterAndEscLeaveAToolWindowOpenAndTogglesTakeNoFocus)
{
    CreateToolWindows(nullptr);
    ToggleToolWindow(TaskListDialog);
    EXPECT_TRUE(ShowTaskListFlag);
    EXPECT_FALSE(TaskListDialog->HasFocus());
    for (int key : {platform::VK_RETURN, platform::VK_ESCAPE}) {
        TaskListDialog->PressKey(key);
        EXPECT_TRUE(TaskListDialog->IsWindowVisible()) << key;
    }
    // The terrain window keeps the standard handling: either key hides it.
    TerrainProperties->ShowWindow(platform::SW_SHOW);
    TerrainProperties->PressKey(platform::VK_ESCAPE);
    EXPECT_FALSE(TerrainProperties->IsWindowVisible());
    ToggleToolWindow(TaskListDialog);
    EXPECT_FALSE(TaskListDialog->IsWindowVisible());
    EXPECT_FALSE(ShowTaskListFlag);
}

TEST_F(ToolWindows, EachViewShowsTheWindowsItUsesWhoseFlagIsSet)
{
    CreateToolWindows(nullptr);
    ShowModelTreeFlag = ShowWorldTreeFlag = ShowModelListFlag = ShowTextureListFlag = ShowTextureManagerFlag =
        ShowMaterialManagerFlag = ShowObjectPropertiesFlag = ShowTaskListFlag = true;
    struct Case
    {
        ViewIndex view;
        // model list, world tree, model tree, texture list, texture manager, material manager,
        // object properties, task list
        std::vector<bool> shown;
    } cases[] = {
        {VIEW_GAME, {false, false, false, false, false, false, false, false}},
        {VIEW_TOP, {true, true, false, false, false, false, true, true}},
        {VIEW_PERSPECTIVE, {true, true, false, false, false, false, true, true}},
        {VIEW_WORLD_GROUND, {false, false, false, false, false, false, false, false}},
        {VIEW_MODEL, {true, false, true, true, true, true, false, false}},
        {VIEW_MODEL_GROUND, {true, false, true, false, false, false, false, false}},
        {VIEW_OBJECT_EDITOR, {true, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        ShowToolWindowsForView(c.view);
        const std::vector<bool> shown = {
            ModelListDialog->IsWindowVisible(),        WorldTreeDialog->IsWindowVisible(),
            ModelTreeDialog->IsWindowVisible(),        TextureListDialog->IsWindowVisible(),
            TextureManagerDialog->IsWindowVisible(),   MaterialManagerDialog->IsWindowVisible(),
            ObjectPropertiesDialog->IsWindowVisible(), TaskListDialog->IsWindowVisible()};
        EXPECT_EQ(shown, c.shown) << int(c.view);
    }
    // Without the task list's flag the object properties come alone.
    ShowTaskListFlag = false;
    ShowToolWindowsForView(VIEW_PERSPECTIVE);
    EXPECT_TRUE(ObjectPropertiesDialog->IsWindowVisible());
    EXPECT_FALSE(TaskListDialog->IsWindowVisible());
    EXPECT_FALSE(DependencyListDialog->IsWindowVisible());
}

} // namespace
