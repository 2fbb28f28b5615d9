#include "GAMES/Rulo2/editor/ToolWindows.h"

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/EditTaskDlg.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/resources/Resources.h"

#include <algorithm>
#include <string>

using platform::HKEY_CURRENT_USER;

ModelTreeDlg* ModelTreeDialog = nullptr;
WorldTreeDlg* WorldTreeDialog = nullptr;
ModelListDlg* ModelListDialog = nullptr;
TextureListDlg* TextureListDialog = nullptr;
TextureManagerDlg* TextureManagerDialog = nullptr;
MaterialManagerDlg* MaterialManagerDialog = nullptr;
ObjectPropertiesDlg* ObjectPropertiesDialog = nullptr;
TaskListDlg* TaskListDialog = nullptr;
DependencyListDlg* DependencyListDialog = nullptr;

bool ShowModelTreeFlag = false, ShowWorldTreeFlag = false, ShowModelListFlag = false,
     ShowTextureListFlag = false, ShowTextureManagerFlag = false, ShowMaterialManagerFlag = false,
     ShowObjectPropertiesFlag = false, ShowTaskListFlag = false;

namespace {

// The main window's client size the first-start places are laid out in: the
// owner's at creation, else the editor's first-start window.
int layoutW = EditorDefaultWindowW, layoutH = EditorDefaultWindowH;

struct Place
{
    int x, y, w, h;
};

// Where a window opens when nothing is stored: the tree windows in a column on
// the left, the object tools in one on the right, the texture and material
// managers between them, so that no two windows one view shows cover each other once the
// main window has the editor's first-start size (smaller, the columns close in and
// the windows of one view keep apart where there is room).
// Fixed-size windows take only the place's corner.
Place DefaultPlace(const char* className)
{
    constexpr int top = 20;    // below the menu bar
    constexpr int right = 390; // as wide as the object properties
    constexpr int halfRight = right / 2;
    constexpr int properties = 290; // the object properties' height
    const bool smaller = layoutW < EditorDefaultWindowW || layoutH < EditorDefaultWindowH;
    const int w = std::max(layoutW, right + 160), h = std::max(layoutH, top + properties + 2 * 80);
    constexpr int left = 260; // the tree column: deep names in whole
    // Where the window is narrower the tree column gives the object tools room.
    const int treeW = std::min(left, w - right);
    const int rightX = w - right;
    const int treeH = (h - top) / 2;
    const int listH = (h - top - properties) / 2;
    const int lowerY = top + properties + listH;
    const std::string name = className;
    if (name == "WorldTreeDlg")
        return {0, top, treeW, treeH};
    if (name == "ModelListDlg")
        return {0, top + treeH, treeW, h - top - treeH};
    if (name == "ObjectPropertiesDlg")
        return {rightX, top, right, properties};
    // The two lists stand below each other, as wide as the object properties: half as wide,
    // they cut a task's and a dependency's line. Below the properties they take the place of
    // the Model Tree and the Texture List, which no view shows with them.
    if (name == "TaskListDlg")
        return {rightX, top + properties, right, listH};
    if (name == "DependencyListDlg")
        return {rightX, lowerY, right, h - lowerY};
    // In a smaller window the Model Tree takes the World Tree's place (no view shows
    // both) rather than cover the middle of the view.
    if (name == "ModelTreeDlg" && smaller)
        return {0, top, treeW, treeH};
    if (name == "ModelTreeDlg")
        return {rightX, lowerY, halfRight, h - lowerY};
    if (name == "TextureListDlg")
        return {rightX + halfRight, lowerY, right - halfRight, h - lowerY};
    // The two managers keep their own sizes (230 x 360, 300 x 330): one hangs from
    // the top beside the object tools, the other stands on the bottom beside the trees.
    if (name == "MaterialManagerDlg")
        return {std::max(rightX, left) - 230, top, 230, 360};
    if (name == "TextureManagerDlg")
        return {left, h - 330, 300, 330};
    if (name == "TerrainPropertiesDlg")
        return {left, top, 0, 0}; // beside the world view's windows, when it is opened
    return {0, top, 150, 300};
}

std::string ValueName(const char* className, const char* part)
{
    return std::string(className) + "-" + part;
}

uint32_t ReadDword(const std::string& name, uint32_t fallback)
{
    return RegReadDword(HKEY_CURRENT_USER, SettingsKey, name.c_str(), fallback);
}

void WriteDword(const std::string& name, uint32_t value)
{
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, name.c_str(), value);
}

template <class T>
void DestroyAndDelete(T*& window)
{
    if (!window)
        return;
    window->DestroyWindow();
    delete window;
    window = nullptr;
}

void ShowAs(CToolWindow* window, bool show)
{
    if (!window)
        return;
    if (show)
        window->KeepInsideMainWindow();
    window->ShowWindow(show ? platform::SW_SHOWNA : platform::SW_HIDE);
}

} // namespace

CToolWindow::CToolWindow(int resourceId, const char* className, const char* caption, bool sizeable,
                         const char* showValue, bool* showFlag, int width, int height)
    : platform::ui::Dialog(resourceId, caption, width, height), className_(className), showValue_(showValue),
      showFlag_(showFlag), sizeable_(sizeable)
{
    SetResizable(sizeable);
    // The editor's shortcuts work while a tool window has the keys.
    PassOnOtherKeys();
}

bool CToolWindow::OnInitDialog()
{
    // Stored values are pixels relative to the game window, brought into it here and whenever the
    // window shows (the main window may have become smaller meanwhile).
    const Place place = DefaultPlace(className_);
    const int x = int32_t(ReadDword(ValueName(className_, "X"), uint32_t(place.x)));
    const int y = int32_t(ReadDword(ValueName(className_, "Y"), uint32_t(place.y)));
    if (sizeable_) {
        const int w = int32_t(ReadDword(ValueName(className_, "W"), uint32_t(place.w)));
        const int h = int32_t(ReadDword(ValueName(className_, "H"), uint32_t(place.h)));
        SetWindowPos(x, y, w, h, platform::ui::SWP_NOZORDER);
    } else {
        SetWindowPos(x, y, 0, 0, platform::ui::SWP_NOSIZE | platform::ui::SWP_NOZORDER);
    }
    KeepInsideMainWindow();
    if (showFlag_ && showValue_)
        *showFlag_ = ReadDword(showValue_, 0) != 0;
    return true;
}

void CToolWindow::KeepInsideMainWindow()
{
    int areaW = layoutW, areaH = layoutH;
    platform::RECT client{};
    if (Owner() && Owner()->GetClientRect(client) && client.right > 0 && client.bottom > 0) {
        areaW = client.right;
        areaH = client.bottom;
    }
    constexpr int top = 20; // below the menu bar, as the first-start places
    // Room for the caption and three rows of a list, as the first-start places have at the least; a
    // main window smaller than that sets the bound.
    constexpr int usableW = 150, usableH = 80;
    const int roomH = std::max(areaH - top, 1);
    const platform::RECT r = GetWindowRect();
    int w = r.right - r.left, h = r.bottom - r.top;
    if (sizeable_) {
        w = std::clamp(w, std::min(usableW, areaW), std::max(areaW, 1));
        h = std::clamp(h, std::min(usableH, roomH), roomH);
    }
    int x = std::clamp(int(r.left), 0, std::max(areaW - w, 0));
    int y = std::clamp(int(r.top), top, std::max(areaH - h, top));
    if (x == r.left && y == r.top && w == r.right - r.left && h == r.bottom - r.top)
        return;
    // The two lists below the object properties, each brought inside on its own, would come to
    // the same corner: they take their places as a window of this size lays them out.
    if (const std::string name = className_;
        sizeable_ && (name == "TaskListDlg" || name == "DependencyListDlg")) {
        const int laidW = layoutW, laidH = layoutH;
        layoutW = areaW;
        layoutH = areaH;
        const Place place = DefaultPlace(className_);
        layoutW = laidW;
        layoutH = laidH;
        if (place.x >= 0 && place.y >= top && place.x + place.w <= areaW && place.y + place.h <= areaH) {
            x = place.x;
            y = place.y;
            w = place.w;
            h = place.h;
        }
    }
    LogPrintf("The %s at %d %d size %d x %d comes to %d %d size %d x %d: the main window is %d x %d",
              Caption().c_str(), int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top), x, y,
              w, h, areaW, areaH);
    SetWindowPos(x, y, w, h,
                 sizeable_ ? platform::ui::SWP_NOZORDER
                           : platform::ui::SWP_NOSIZE | platform::ui::SWP_NOZORDER);
}

void CToolWindow::OnDestroy()
{
    const platform::RECT r = GetWindowRect();
    WriteDword(ValueName(className_, "X"), uint32_t(r.left));
    WriteDword(ValueName(className_, "Y"), uint32_t(r.top));
    if (sizeable_) {
        WriteDword(ValueName(className_, "W"), uint32_t(r.right - r.left));
        WriteDword(ValueName(className_, "H"), uint32_t(r.bottom - r.top));
    }
    if (showFlag_ && showValue_)
        WriteDword(showValue_, *showFlag_ ? 1 : 0);
}

void CToolWindow::OnClose()
{
    ShowWindow(platform::SW_HIDE);
    if (showFlag_)
        *showFlag_ = false;
}

void CToolWindow::SetSizedControl(int id)
{
    const platform::ui::Control* c = GetDlgItem(id);
    if (!c)
        return;
    sizedControl = id;
    marginW = ClientWidth() - c->width;
    marginH = ClientHeight() - c->height;
}

void CToolWindow::OnSize(int clientWidth, int clientHeight)
{
    if (!sizedControl)
        return;
    if (platform::ui::Control* c = GetDlgItem(sizedControl)) {
        c->width = std::max(0, clientWidth - marginW);
        c->height = std::max(0, clientHeight - marginH);
    }
}

std::shared_ptr<platform::ui::Bitmap> EditorTreeImages()
{
    static std::shared_ptr<platform::ui::Bitmap> images;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto bitmap = std::make_shared<platform::ui::Bitmap>();
        std::string error;
        if (platform::ui::LoadBitmapResource(184, *bitmap, error))
            images = bitmap;
        else {
            LogPrintf("The editor trees show no images: %s", error.c_str());
            // Named in the start's box with the installation's other missing pieces.
            const bool unreadable = !platform::WhyResourceUnreadable("BITMAP", 184).empty();
            NoteResourceProblem("BITMAP", 184, unreadable ? "" : "not a readable picture");
        }
    }
    return images;
}

void CToolWindow::AddSizedTree(int id, CEditorTree& tree)
{
    AddTree(id, tree, 0, 0, ClientWidth(), ClientHeight());
    tree.SetImageList(EditorTreeImages());
    SetSizedControl(id);
}

void CreateToolWindows(platform::HWND owner)
{
    platform::RECT client{};
    if (owner && owner->GetClientRect(client) && client.right > 0 && client.bottom > 0) {
        layoutW = client.right;
        layoutH = client.bottom;
    } else {
        layoutW = EditorDefaultWindowW;
        layoutH = EditorDefaultWindowH;
    }
    (ModelTreeDialog = new ModelTreeDlg())->Create(owner);
    (TerrainProperties = new TerrainPropertiesDlg())->Create(owner);
    TerrainProperties->ShowWindow(platform::SW_HIDE);
    // It stores no place: it opens where it covers none of the world view's windows.
    const Place terrain = DefaultPlace("TerrainPropertiesDlg");
    TerrainProperties->SetWindowPos(terrain.x, terrain.y, 0, 0,
                                    platform::ui::SWP_NOSIZE | platform::ui::SWP_NOZORDER);
    (WorldTreeDialog = new WorldTreeDlg())->Create(owner);
    (ModelListDialog = new ModelListDlg())->Create(owner);
    (TextureListDialog = new TextureListDlg())->Create(owner);
    (TextureManagerDialog = new TextureManagerDlg())->Create(owner);
    (MaterialManagerDialog = new MaterialManagerDlg())->Create(owner);
    (ObjectPropertiesDialog = new ObjectPropertiesDlg())->Create(owner);
    (TaskListDialog = new TaskListDlg())->Create(owner);
    (DependencyListDialog = new DependencyListDlg())->Create(owner);
}

void DestroyToolWindows()
{
    // A dialog editing one element of an object goes first, as Cancel ends it.
    if (OpenElementEditor)
        OpenElementEditor->OnCancel();
    DestroyAndDelete(TerrainProperties);
    DestroyAndDelete(ModelTreeDialog);
    DestroyAndDelete(WorldTreeDialog);
    DestroyAndDelete(ModelListDialog);
    DestroyAndDelete(TextureListDialog);
    DestroyAndDelete(TextureManagerDialog);
    DestroyAndDelete(MaterialManagerDialog);
    DestroyAndDelete(ObjectPropertiesDialog);
    DestroyAndDelete(TaskListDialog);
    DestroyAndDelete(DependencyListDialog);
}

void ToggleToolWindow(CToolWindow* window)
{
    if (!window)
        return;
    const bool show = !window->IsWindowVisible();
    if (show)
        window->KeepInsideMainWindow();
    window->ShowWindow(show ? platform::SW_SHOWNA : platform::SW_HIDE);
    if (window->ShowFlag())
        *window->ShowFlag() = show;
}

void KeepToolWindowsInside()
{
    for (CToolWindow* window :
         {static_cast<CToolWindow*>(ModelTreeDialog), static_cast<CToolWindow*>(WorldTreeDialog),
          static_cast<CToolWindow*>(ModelListDialog), static_cast<CToolWindow*>(TextureListDialog),
          static_cast<CToolWindow*>(TextureManagerDialog), static_cast<CToolWindow*>(MaterialManagerDialog),
          static_cast<CToolWindow*>(ObjectPropertiesDialog), static_cast<CToolWindow*>(TaskListDialog),
          static_cast<CToolWindow*>(DependencyListDialog)})
        if (window && window->IsWindowVisible())
            window->KeepInsideMainWindow();
}

void ShowObjectTools(bool show)
{
    ShowAs(ObjectPropertiesDialog, show);
    if (ShowTaskListFlag || !show) {
        ShowAs(TaskListDialog, show);
        ShowAs(DependencyListDialog, show);
    }
}

void ToggleObjectTools()
{
    if (!ObjectPropertiesDialog)
        return;
    const bool show = !ObjectPropertiesDialog->IsWindowVisible();
    ShowObjectTools(show);
    ShowObjectPropertiesFlag = show;
}

void ShowToolWindowsForView(int view)
{
    const bool game = view == VIEW_GAME;
    const bool ground = view == VIEW_WORLD_GROUND;
    const bool world = !game && CameraViews[view].worldView;
    const bool model = view == VIEW_MODEL;
    const bool modelGround = view == VIEW_MODEL_GROUND;
    ShowAs(ModelListDialog, !game && !ground && ShowModelListFlag);
    ShowAs(WorldTreeDialog, world && !ground && ShowWorldTreeFlag);
    ShowAs(ModelTreeDialog, (model || modelGround) && ShowModelTreeFlag);
    ShowAs(TextureListDialog, model && ShowTextureListFlag);
    ShowAs(TextureManagerDialog, model && ShowTextureManagerFlag);
    ShowAs(MaterialManagerDialog, model && ShowMaterialManagerFlag);
    ShowObjectTools(world && !ground && ShowObjectPropertiesFlag);
}

void RefillToolWindowsAfterLoad()
{
    // What an open element editor edits went with the old world.
    if (OpenElementEditor)
        OpenElementEditor->OnCancel();
    ForgetCurrentEntry();
    if (ModelListDialog)
        ModelListDialog->Refill();
    if (WorldTreeDialog && WorldRoot)
        WorldRoot->InsertIntoTree(0);
    if (ObjectPropertiesDialog)
        ObjectPropertiesDialog->SetObject(nullptr, nullptr, nullptr);
    if (TextureListDialog)
        CTexture::FillEditorTree(nullptr);
    if (TextureManagerDialog)
        TextureManagerDialog->Refresh();
    if (MaterialManagerDialog)
        MaterialManagerDialog->Refresh(true);
}

void RefillToolWindowsForView()
{
    RefillWorldTree();
    if (ModelTreeDialog && CurrentModel && CurrentModel->model)
        CurrentModel->model->InsertIntoTree(0, nullptr);
}

void RefillWorldTree()
{
    if (WorldTreeDialog && WorldRoot)
        WorldRoot->InsertIntoTree(0);
}

void RefreshTreesAfterEscape()
{
    if (WorldTreeDialog)
        WorldTreeDialog->Redraw();
    if (ModelTreeDialog)
        ModelTreeDialog->tree.SelectItem(0);
}
