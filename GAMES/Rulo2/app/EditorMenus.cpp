#include "GAMES/Rulo2/app/EditorMenus.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/DialogTextEncoder.h"
#include "GAMES/Rulo2/app/EditorInputGate.h"
#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/editor/AttackPointsDlg.h"
#include "GAMES/Rulo2/editor/ContextMenus.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorDialogs.h"
#include "GAMES/Rulo2/editor/EditorEditing.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ModelListDlg.h"
#include "GAMES/Rulo2/editor/ModelTreeDlg.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/editor/UpdateModelListDlg.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ModelImport.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/WinPath.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <string>
#include <system_error>

using platform::ui::Menu;

platform::ui::Menu* GameMenu = nullptr;
platform::ui::Menu* EditorMenu = nullptr;
uint8_t RenderInnerGroupsFlag = 0;
uint8_t LightObjectsFlag = 0;
uint8_t EditorLightsFlag = 1;

namespace {

void BuildEditorMenu(Menu& m)
{
    Menu& file = m.AddPopup("&File");
    file.AddItem(ID_FILE_NEW_WORLD, "New World")
        .AddItem(ID_FILE_LOAD_WORLD, "Load World...\tCtrl+L")
        .AddItem(ID_FILE_IMPORT_WORLD, "Import World...")
        .AddItem(ID_FILE_IMPORT_UPDATED_WORLD, "Import Updated World...")
        .AddItem(ID_FILE_SAVE_WORLD_AS, "Save World As...")
        .AddItem(ID_FILE_SAVE_WORLD, "Save World\tCtrl+S")
        .AddSeparator()
        .AddItem(ID_FILE_IMPORT_MODEL, "Import Model...")
        .AddItem(ID_FILE_IMPORT_TEXTURE, "Import Texture...")
        .AddItem(ID_FILE_UPDATE_MODELLIST, "Update Modellist...")
        .AddItem(ID_FILE_ACCUMULATE_TEXTURES, "Accumulate Textures")
        .AddItem(ID_FILE_ENCODE_DIALOGS, "Encode Dialogs.txt")
        .AddSeparator()
        .AddItem(ID_FILE_START_GAME, "Start Game\tF12")
        .AddSeparator()
        .AddItem(ID_APP_EXIT, "Exit");
    Menu& edit = m.AddPopup("&Edit");
    edit.AddItem(ID_EDIT_CUT, "Cut\tCtrl+X")
        .AddItem(ID_EDIT_COPY, "Copy\tCtrl+C")
        .AddItem(ID_EDIT_DELETE, "Delete\tDel")
        .AddItem(ID_EDIT_ADD_MACRO, "Add Macro...\tCtrl+M")
        .AddSeparator()
        .AddItem(ID_EDIT_SELECT_ALL, "Select All\tCtrl+A")
        .AddItem(ID_EDIT_INVERSE_SELECTION, "Inverse Selection\tCtrl+I")
        .AddItem(ID_EDIT_HIDE_SELECTION, "Hide Selection\tCtrl+H")
        .AddItem(ID_EDIT_SHOW_ALL, "Show All\tCtrl+Shift+H")
        .AddSeparator()
        .AddItem(ID_EDIT_SNAP_GRID_LOCATORS, "Snap to Grid/Locators\t1")
        .AddItem(ID_EDIT_SNAP_GRID_LEVEL, "Snap to Grid-Level\t2")
        .AddItem(ID_EDIT_NO_SNAPPING, "No Snapping\t3")
        .AddSeparator()
        .AddItem(ID_EDIT_RECORD_CAMERA, "Record Camera\tCtrl+R")
        .AddItem(ID_EDIT_SET_CAMERA_RANGE, "Set Camera Range")
        .AddItem(ID_EDIT_SHOW_CAMERA, "Show Camera")
        .AddItem(ID_EDIT_DELETE_CAMERA, "Delete Camera")
        .AddSeparator()
        .AddItem(ID_EDIT_ATTACK_POINTS, "Edit AttackPoints...");
    Menu& view = m.AddPopup("&View");
    view.AddItem(ID_VIEW_WORLD_TREE, "View World-Tree")
        .AddItem(ID_VIEW_MODEL_LIST, "View Model-List")
        .AddItem(ID_VIEW_MODEL_TREE, "View Model-Tree")
        .AddItem(ID_VIEW_TEXTURE_LIST, "View Texture-List")
        .AddItem(ID_VIEW_TEXTURE_MANAGER, "View Texture-Manager")
        .AddItem(ID_VIEW_MATERIAL_MANAGER, "View Material-Manager")
        .AddItem(ID_VIEW_OBJECT_PROPERTIES, "View Object-Properties")
        .AddSeparator()
        .AddItem(ID_VIEW_TOP, "Top View")
        .AddItem(ID_VIEW_SIDE, "Side View")
        .AddItem(ID_VIEW_FRONT, "Front View")
        .AddItem(ID_VIEW_PERSPECTIVE, "Perspective View\tF4")
        .AddItem(ID_VIEW_WORLD_GROUND, "World Ground View\tF5")
        .AddItem(ID_VIEW_MODEL, "Model View\tF6")
        .AddItem(ID_VIEW_MODEL_GROUND, "Model Ground View\tF7")
        .AddItem(ID_VIEW_OBJECT_EDITOR, "Object Editor\tF8")
        .AddSeparator()
        .AddItem(ID_VIEW_BACKFACE_CULLING, "Backface Culling\tCtrl+B")
        .AddItem(ID_VIEW_TEXTURES, "Textures\tCtrl+T")
        .AddItem(ID_VIEW_LIGHTING, "Lighting\tCtrl+G")
        .AddItem(ID_VIEW_SHADOW_MAPS, "Shadow Maps\tCtrl+P")
        .AddItem(ID_VIEW_FOG, "Fog")
        .AddItem(ID_VIEW_FOG_PROPERTIES, "Fog Properties...")
        .AddItem(ID_VIEW_RENDER_INNER_GROUPS, "Render Inner Groups")
        .AddSeparator()
        .AddItem(ID_VIEW_SUN, "Sun\tCtrl+N")
        .AddItem(ID_VIEW_LIGHTS, "Lights\tCtrl+J")
        .AddItem(ID_VIEW_LIGHT_FLARES, "Light-Flares")
        .AddItem(ID_VIEW_LIGHT_OBJECTS, "Light-Objects")
        .AddItem(ID_VIEW_SUN_PROPERTIES, "Sun Properties...")
        .AddItem(ID_VIEW_AMBIENT_PROPERTIES, "Ambient Properties...")
        .AddItem(ID_VIEW_CLIPPING_PLANE, "Adjust Clipping Plane...");
    m.AddPopup("&Help").AddItem(ID_APP_ABOUT, "About");
}

bool WorldViewButGround()
{
    return CurrentView->worldView && !IsGameView() && CurrentViewIndex() != VIEW_WORLD_GROUND;
}

bool WorldHasName()
{
    return !CurrentWorldFile.empty();
}

void ChangeView(ViewIndex view)
{
    // A drag under way ends where it stands; a rubber band, drawn in the view that goes, selects
    // nothing.
    if (MainWindow)
        MainWindow->endDrag(false);
    EditorDrag.mode = DRAG_NONE;
    SelectView(view);
    // Model Ground View shows the model as Model View does; the Object Editor keeps its object.
    if (view == VIEW_MODEL || view == VIEW_MODEL_GROUND)
        OpenEditedObjectsModel();
    if (MainWindow)
        MainWindow->switchMode();
}

CWorldObject* MenuFirstWorldObject()
{
    return WorldRoot ? WorldRoot->FirstObject() : nullptr;
}

constexpr const char* WorldFilter = "World Files|*.wld|All Files|*.*|";

// A file chosen in an open dialog starting in `folder`, which then remembers its
// folder; empty when cancelled.
std::string ChooseFile(const char* filter, std::string& folder)
{
    platform::ui::FileDialog dialog(true, filter, folder);
    if (dialog.DoModal(MainWindow) != platform::ui::IDOK)
        return std::string();
    const std::filesystem::path chosen = dialog.GetPathName();
    folder = chosen.parent_path().string();
    return chosen.string();
}

void UnbindTextureStages()
{
    if (DX.initialised && DX.device) {
        ClearTextureStage(0);
        ClearTextureStage(1);
    }
}

// The projection follows the fog: its end is the far plane while fog is on.
void RefreshProjection()
{
    if (MainWindow)
        MainWindow->switchMode();
}

// The sun's light block through the light properties dialog.
void EditSunProperties()
{
    CD3DLight* sun = GameResourceSun();
    if (!sun)
        return;
    SWorldLight block;
    block.light = sun->light;
    block.lightWord = 0xFF;
    if (!EditLightProperties(block))
        return;
    sun->light = block.light;
    sun->Reapply();
}

void AddMacro()
{
    CWorldObject* first = MenuFirstWorldObject();
    if (!MacroListRoot)
        return;
    // The designer learns why no macro is made, rather than a command that does nothing.
    if (!PasteBufferEmpty()) {
        MessageBoxWarning("No macro is made while the paste buffer holds a copy: each click in the view "
                          "pastes it. Press Esc to empty the buffer, select what the macro should hold "
                          "and choose Add Macro... again.");
        return;
    }
    if (!first || !WorldWalk::HasSelection(first)) {
        MessageBoxWarning("No macro is made: nothing is selected. Select what the macro should hold "
                          "(\"Select Group\" in the view's right-click menu selects a whole group) "
                          "and choose Add Macro... again.");
        return;
    }
    const std::string name = AskName(NameDlg::NewMacro);
    if (name.empty())
        return;
    auto* macro = new CMacro;
    macro->SetName(name.c_str());
    macro->content = new CWorldObject;
    WorldWalk::CopyTree(WorldRoot, macro->content, false, true);
    MacroListRoot->AddChild(macro);
    // The Model List shows the macros: the new one is there at once.
    if (ModelListDialog)
        ModelListDialog->Refill();
}

// "Select Group": the whole group of the first selected node.
void SelectGroup()
{
    CWorldObject* first = MenuFirstWorldObject();
    CWorldObject* selected = first ? WorldWalk::FindSelected(first) : nullptr;
    if (!selected || !selected->parent || selected->parent == WorldRoot)
        return;
    auto* group = static_cast<CWorldObject*>(selected->parent);
    if (CWorldObject* member = group->FirstObject())
        WorldWalk::SelectAll(member);
}

void SwitchSelectionTo(uint32_t id)
{
    CWorldObject* first = MenuFirstWorldObject();
    if (!first || !ModelListRoot)
        return;
    if (id == ID_WORLD_SWITCH_TO_ORIGINAL) {
        ReplaceModelsByBaseName(first, ModelListRoot, nullptr, true);
        return;
    }
    const size_t n = id - ID_WORLD_SWITCH_TO_FIRST;
    // The names are those the menu offered: collected again for the same selection.
    VariantNames.clear();
    CollectInstanceVariantNames(first, ModelListRoot, true);
    if (n < VariantNames.size()) {
        const std::string variant = VariantNames[n];
        ReplaceModelsByBaseName(first, ModelListRoot, variant.c_str(), true);
    }
}

// The model the model views edit: the current model, else the current object's state's.
CModelEntry* EditedModel()
{
    if (CurrentModel)
        return CurrentModel;
    return CurrentState ? CurrentState->modelEntry : nullptr;
}

// The edited model's camera record: eye, unit view direction, then pitch, yaw and
// the inner and outer range (0.3 and 0.5 when it is made) as float words.
float CameraWord(uint32_t word)
{
    return std::bit_cast<float>(word);
}

uint32_t CameraWord(float value)
{
    return std::bit_cast<uint32_t>(value);
}

void RecordCamera()
{
    CModelEntry* model = EditedModel();
    if (!model)
        return;
    if (!model->camera) {
        model->camera = new SModelCamera;
        model->camera->word9 = CameraWord(0.3f);
        model->camera->word10 = CameraWord(0.5f);
    }
    SModelCamera& c = *model->camera;
    const CCameraView& v = *CurrentView;
    const CVector eye = ViewEye(v);
    CVector direction = CVector(v.target[0], v.target[1], v.target[2]) - eye;
    const float length = direction.length();
    if (length > 0)
        direction = direction * (1.0f / length);
    for (int i = 0; i < 3; ++i) {
        c.vectorA[i] = eye[i];
        c.vectorB[i] = direction[i];
    }
    c.word7 = CameraWord(v.pitch);
    c.word8 = CameraWord(v.yaw);
}

void SetCameraRange()
{
    CModelEntry* model = EditedModel();
    if (!model || !model->camera)
        return;
    SModelCamera& c = *model->camera;
    CameraRangeDlg dialog;
    dialog.innerRange = CameraWord(c.word9);
    dialog.outerRange = CameraWord(c.word10);
    if (dialog.DoModal(MainWindow) != platform::ui::IDOK)
        return;
    c.word9 = CameraWord(dialog.innerRange);
    c.word10 = CameraWord(dialog.outerRange);
}

void ShowCamera()
{
    CModelEntry* model = EditedModel();
    if (!model || !model->camera)
        return;
    const SModelCamera& c = *model->camera;
    CCameraView& v = *CurrentView;
    v.pitch = CameraWord(c.word7);
    v.yaw = CameraWord(c.word8);
    // The target lies the view's own distance ahead of the recorded eye, so that the
    // view's eye comes to stand on it.
    for (int i = 0; i < 3; ++i)
        v.target[i] = c.vectorA[i] + c.vectorB[i] * EyeDistance(v);
}

void DeleteCamera()
{
    if (CModelEntry* model = EditedModel()) {
        delete model->camera;
        model->camera = nullptr;
    }
}

constexpr const char* TextureFilter =
    "Texture Files|*.iff;*.tga;*.tif;*.rif;*.bmp|TIF Files (*.tif)|*.tif|IFF Files (*.iff)|*.iff|Targa "
    "Files (*.tga)|*.tga|RIF Files (*.rif)|*.rif|BMP Files (*.bmp)|*.bmp|All Files (*.*)|*.*|";

void ImportTexture()
{
    const std::string path = ChooseFile(TextureFilter, Settings.texturePath);
    if (path.empty())
        return;
    // As a dropped texture file: the texture object goes again when the file cannot be loaded.
    if (!DroppedFileHooks.loadTexture || !DroppedFileHooks.loadTexture(path.c_str())) {
        LogPrintf("Importing texture '%s' failed", path.c_str());
        // As Import Model: the designer learns which file gave no texture, and why.
        // The picture library names what it refused (a picture past its size) where it can.
        const std::string& problem = imgLoadProblem();
        MessageBoxFileFailure("Importing the texture failed.", path,
                              FileReadRefusal(path, problem.empty()
                                                        ? "not a picture the editor can read"
                                                        : "not a picture the editor can read: " + problem));
        return;
    }
    // The new texture is the last of the list: the Texture List selects it and the
    // Texture Manager shows it.
    CTexture* texture = CTexture::Last();
    if (TextureListDialog)
        CTexture::FillEditorTree(texture);
    if (TextureManagerDialog)
        TextureManagerDialog->Refresh();
}

// Every texture that has a file is copied as ".rif" into "Textures" beside the world file.
void AccumulateTextures()
{
    // The folder goes beside the world's file: without one there is no place to copy to.
    if (!WorldHasName()) {
        const char* why = "Accumulate Textures copied nothing: the world has no file yet, beside which "
                          "the textures go. Save it with Save World As... first.";
        LogPrintf("%s", why);
        MessageBoxWarning(why);
        return;
    }
    std::error_code ec;
    const std::filesystem::path world = CurrentWorldPath.empty() ? CurrentWorldFile : CurrentWorldPath;
    const std::filesystem::path beside = std::filesystem::absolute(world, ec).parent_path();
    // As on a file system that ignores case: an existing "textures" folder is the one.
    std::filesystem::path folder = beside / "Textures";
    for (const auto& entry : std::filesystem::directory_iterator(beside, ec))
        if (entry.is_directory(ec) && platform::EqualsNoCase(entry.path().filename().string(), "Textures")) {
            folder = entry.path();
            break;
        }
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        MessageBoxFileFailure("Accumulate Textures copied nothing.", folder.string(),
                              ec ? ec.message() : "not a folder");
        return;
    }
    if (platform::GetApp())
        platform::GetApp()->BeginWaitCursor();
    int copied = 0;
    std::vector<std::string> failed, taken;
    // Each copy's name (as a file system that ignores case sees it) and the picture it holds.
    std::vector<std::pair<std::string, const CTexture*>> targets;
    for (CTexture* t = CTexture::First(); t; t = t->next) {
        // The file as it was found: the current folder moves with every model imported.
        const std::string& source = !t->fileIdentity.empty()   ? t->fileIdentity
                                    : !t->resolvedPath.empty() ? t->resolvedPath
                                                               : t->sourcePath;
        if (t->name.empty())
            continue;
        const std::string target = (folder / (t->name + ".rif")).string();
        // Two pictures of one name from two folders would go to one file, the later over the
        // earlier: the later is not copied, and the designer learns which.
        const auto same = std::find_if(targets.begin(), targets.end(), [&t](const auto& done) {
            return platform::EqualsNoCase(done.first, t->name);
        });
        if (same != targets.end()) {
            const CTexture* first = same->second;
            if (first->fileIdentity.empty() || first->fileIdentity != t->fileIdentity) {
                LogPrintf(
                    "Copying '%s' refused: '%s' holds another texture's picture of the same name ('%s')",
                    source.c_str(), target.c_str(), first->resolvedPath.c_str());
                taken.push_back(t->name + " (" + source + ")");
            }
            continue;
        }
        targets.emplace_back(t->name, t);
        LogPrintf("Copying '%s' to '%s'", source.c_str(), target.c_str());
        // The path comes from the world: backslashes, and names in any case.
        const std::filesystem::path file = platform::ResolvePath(source);
        imgImage image;
        if (source.empty() || !platform::InsideFileRoots(file) || image.load(file.string().c_str()) != 1 ||
            image.save(target.c_str()) != 1) {
            LogPrintf("Copying '%s' failed", source.c_str());
            failed.push_back(t->name);
        } else {
            ++copied;
        }
    }
    // A texture whose file was gone when the world was read never came into the list; its
    // texture-page keeps its entry. It is one that could not be copied, named as the others are.
    std::vector<std::string> lost;
    for (CTexturePage* p = CTexturePage::First(); p; p = p->next)
        for (const CTexturePageEntry& e : p->entries)
            if (!e.texture && !e.path.empty() && std::find(lost.begin(), lost.end(), e.path) == lost.end())
                lost.push_back(e.path);
    for (const std::string& file : lost) {
        LogPrintf("Copying '%s' failed", file.c_str());
        const size_t slash = file.find_last_of("\\/");
        const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        failed.push_back(name.substr(0, name.rfind('.')));
    }
    if (platform::GetApp())
        platform::GetApp()->EndWaitCursor();
    // The designer learns what the folder now holds and what it lacks.
    std::string summary = "Accumulate Textures copied " + std::to_string(copied) + " texture" +
                          (copied == 1 ? "" : "s") + " into '" + folder.string() + "'.";
    if (!failed.empty()) {
        summary += "\n\n" + std::to_string(failed.size()) + " could not be copied (named in the log):";
        for (const std::string& name : failed)
            summary += " " + name;
    }
    if (!taken.empty()) {
        summary += "\n\n" + std::to_string(taken.size()) +
                   " not copied, as another texture's picture of the same name went there first (give "
                   "one of the two files another name):";
        for (const std::string& name : taken)
            summary += "\n" + name;
    }
    LogPrintf("%s", summary.c_str());
    if (failed.empty() && taken.empty())
        MessageBoxInfo(summary.c_str());
    else
        MessageBoxWarning(summary.c_str());
}

// Delete in World Ground View takes every path connection of the selected place, and the
// links of its neighbours to it: nothing brings them back, so the designer is asked first.
bool ConfirmConnectionsRemoval()
{
    CWorldObject* node = WorldRoot ? WorldWalk::FindSelected(WorldRoot) : nullptr;
    if (!node || (node->connections.size() == 0 && node->incoming.size() == 0))
        return false;
    std::string name = ObjectDisplayName(node);
    const char* own = node->GetName();
    if (const CModelEntry* entry = node->ModelEntry(); entry && !(own && *own) && entry->GetName())
        name = entry->GetName();
    const std::string question = "Remove every path connection of '" + name + "' (" +
                                 std::to_string(node->connections.size()) + " of its own, " +
                                 std::to_string(node->incoming.size()) + " of other places to it)?";
    LogPrintf("%s", question.c_str());
    return MessageBoxConfirm(question.c_str());
}

// Choosing a group in the World Tree selects the objects it shows, never the group itself, so
// Delete on an empty or hidden group finds nothing: the designer is told where groups go.
void SayWhyAGroupWasNotDeleted()
{
    if (!WorldRoot || !WorldTreeDialog || !WorldTreeDialog->IsWindowVisible() ||
        WorldWalk::HasSelection(WorldRoot))
        return;
    const CWorldObject* group = WorldTreeDialog->CaretNode();
    if (!group || group->objectKind != CWorldObject::KIND_GROUP)
        return;
    const char* name = group->GetName();
    const std::string text = "Nothing was deleted: the group \"" + std::string(name ? name : "") +
                             "\" holds no shown object. A group itself is deleted by \"Delete Group\" on its "
                             "menu in the World Tree.";
    MessageBoxWarning(text.c_str());
}

} // namespace

void OpenEditedObjectsModel()
{
    if (CurrentModel || !CurrentObject)
        return;
    // As a click on the model in the Model List: it becomes the open model, shown in the Model Tree.
    if (CModelEntry* model = EditedObjectsModel())
        EditorSelectModel(model, false);
}

std::unique_ptr<Menu> LoadMenuResource(int id)
{
    auto menu = std::make_unique<Menu>(id);
    switch (id) {
    case 1202:
        BuildEditorMenu(*menu);
        break;
    case 197:
        // The game view's menu: only the way out.
        menu->AddPopup("&File").AddItem(ID_APP_EXIT, "Exit");
        break;
    case 186:
        return LoadContextMenus();
    default:
        return nullptr;
    }
    return menu;
}

bool WorldIncomplete = false;

namespace {

// A fingerprint of what Save World would write of the editor's world now; 0 when nothing
// could be written.
uint64_t WorldPrint()
{
    if (GameModeFlag || !WorldRoot || IsGameView())
        return 0;
    CChunkWriter w;
    // Written for the comparison only: the writer's remarks belong to the saves the designer makes.
    const uint8_t logging = LoggingSwitch;
    LoggingSwitch = 0;
    const bool written = WriteWorld(w);
    LoggingSwitch = logging;
    if (!written)
        return 0;
    uint64_t print = 14695981039346656037ull;
    for (const uint8_t byte : w.Data())
        print = (print ^ byte) * 1099511628211ull;
    return print;
}

// The world's fingerprint when it was last loaded or saved.
uint64_t SavedWorldPrint = 0;

} // namespace

void NoteWorldAsSaved()
{
    SavedWorldPrint = WorldPrint();
}

bool MayLeaveEditedWorld()
{
    // While the game runs on it the world stands where the game moved it: what it would write
    // then is not the designer's work.
    if (GameModeFlag || !WorldRoot || IsGameView())
        return true;
    const uint64_t now = WorldPrint();
    if (now != 0 && now == SavedWorldPrint)
        return true;
    LogPrintf("The world has changes that are not saved");
    const int answer = MessageBoxYesNoCancel(
        "The world has changes that are not saved. Save them before the editor closes?");
    if (answer == platform::IDCANCEL)
        return false;
    if (answer != platform::IDYES)
        return true;
    // A world without a file of its own is given one first; a save that did not happen keeps
    // the editor open with the work.
    if (CurrentWorldFile.empty())
        return SaveWorldAsChosenFile();
    return SaveCurrentWorld();
}

void NoteWorldLoad(const std::string& path, int mode, bool loaded, const std::string& error)
{
    // A world opened in place of the last one is the file's: nothing of it is unsaved yet.
    if (mode == LOADWORLD_OPEN && (loaded || LastLoadChangedWorld))
        NoteWorldAsSaved();
    if (loaded) {
        if (mode == LOADWORLD_OPEN && !GameModeFlag)
            WorldIncomplete = false;
        // Told now, not first when Save World refuses the designer's work on it.
        const std::string beyond = GameModeFlag ? std::string() : PlaceBeyondSavedGames();
        if (!beyond.empty()) {
            LogPrintf("'%s': %s: Save World refuses the world until it is moved nearer", path.c_str(),
                      beyond.c_str());
            MessageBoxWarning(("The world holds a place farther out than a saved game keeps.\n\n" + beyond +
                               ".\n\nSave World refuses the world until it is moved nearer.")
                                  .c_str());
        }
        // Told now, not first when the hero stands still on it in the game.
        if (!GameModeFlag)
            TellGroundsTooLargeToWalk("'" + path + "': ", "Split it into smaller grounds, or scale it down.");
        return;
    }
    // Refused before anything changed: in the game too, the player learns why nothing happened.
    if (LastLoadKeptWorld) {
        MessageBoxWarning(
            ("The world could not be loaded.\n\n" + error + "\n\nThe open world was kept.").c_str());
        return;
    }
    // A file that could not be opened changed nothing; the designer learns why.
    if (!GameModeFlag && LastLoadCannotOpen) {
        MessageBoxWarning(("The world could not be loaded.\n\n" + error).c_str());
        return;
    }
    if (GameModeFlag || !LastLoadChangedWorld)
        return;
    WorldIncomplete = true;
    LogPrintf("'%s' was loaded only in part: Save World will not write over the world file", path.c_str());
    MessageBoxWarning(("The world could not be loaded whole.\n\n" + error +
                       "\n\nWhat was read is shown. Save World does not write it over the world file; "
                       "Save World As... keeps it under another name.")
                          .c_str());
}

bool DiscardCurrentWorld()
{
    if (DecideWorldReplace("Replacing the world") == EditorVerdict::Refuse)
        return false;
    const bool hasContent = (WorldRoot && WorldRoot->firstChild) ||
                            (ModelListRoot && ModelListRoot->firstChild) ||
                            (MacroListRoot && MacroListRoot->firstChild) || WorldHasName();
    if (hasContent && !MessageBoxConfirm("This will destroy your current data. Proceed anyway?"))
        return false;
    if (platform::GetApp())
        platform::GetApp()->BeginWaitCursor();
    // A game running on the world ends with it, while all it names is still there.
    EndGameWithoutSave();
    EditorDrag.mode = DRAG_NONE;
    // The copies refer to the models and objects that go now.
    EmptyPasteBuffer();
    ClearWorld();
    CurrentWorldFile.clear();
    CurrentWorldPath.clear();
    ForgetTextureNamesFolder();
    platform::SetLevelFolder({});
    WorldIncomplete = false;
    NoteWorldAsSaved();
    if (platform::GetApp())
        platform::GetApp()->EndWaitCursor();
    return true;
}

bool NewWorld()
{
    if (!DiscardCurrentWorld())
        return false;
    if (GameModeFlag)
        return true;
    RefillToolWindowsAfterLoad();
    ChangeView(VIEW_PERSPECTIVE);
    return true;
}

bool SaveWorldAsChosenFile()
{
    platform::ui::FileDialog dialog(false, "World Files|*.wld|All Files|*.*|", Settings.worldPath);
    dialog.SetDefaultExtension(".wld");
    if (dialog.DoModal(MainWindow) != platform::ui::IDOK)
        return false;
    const std::filesystem::path chosen = dialog.GetPathName();
    Settings.worldPath = chosen.parent_path().string();
    return SaveWorldAs(chosen.string());
}

bool SaveWorldAs(const std::string& chosen)
{
    if (chosen.empty())
        return false;
    std::filesystem::path p(chosen);
    // "Stadt.v2" is saved as "Stadt.v2.wld", never over "Stadt.wld".
    if (!platform::EqualsNoCase(p.extension().string(), ".wld"))
        p += ".wld";
    KeepTextureNamesFolder();
    CurrentWorldFile = p.string();
    std::error_code ec;
    CurrentWorldPath = std::filesystem::absolute(p, ec).string();
    platform::SetLevelFolder(std::filesystem::path(CurrentWorldPath).parent_path());
    if (MainWindow)
        MainWindow->switchMode();
    // A file of the designer's choosing holds the world whole once saved.
    const bool incomplete = WorldIncomplete;
    WorldIncomplete = false;
    const bool saved = SaveCurrentWorld();
    if (!saved)
        WorldIncomplete = incomplete;
    return saved;
}

void SwitchWorldLights(bool on)
{
    if (!WorldRoot)
        return;
    WorldRoot->ForEach(
        [](CWorldObject* n, void* argument) {
            if (SWorldLight* light = n->Light())
                if (light->deviceLight)
                    light->deviceLight->enable(*static_cast<bool*>(argument));
            return int(NODE_WALK_CONTINUE);
        },
        &on);
}

bool LoadWorldInEditor(const std::string& path, int mode)
{
    if (path.empty())
        return false;
    if (DecideWorldReplace(("Loading '" + path + "'").c_str()) == EditorVerdict::Refuse)
        return false;
    if (platform::GetApp())
        platform::GetApp()->BeginWaitCursor();
    // A world that replaces this one empties the buffer only once the designer agreed.
    if (mode != LOADWORLD_OPEN)
        EmptyPasteBuffer();
    std::string error;
    const bool loaded = LoadWorldWhole(path.c_str(), mode, &error);
    if (loaded && mode == LOADWORLD_OPEN) {
        CurrentWorldFile = path;
        std::error_code ec;
        CurrentWorldPath = std::filesystem::absolute(path, ec).string();
    }
    if (!loaded)
        LogPrintf("Loading '%s' failed: %s", path.c_str(), error.c_str());
    NoteWorldLoad(path, mode, loaded, error);
    // A file made elsewhere (or an import) may hold more objects than a saved game keeps: said
    // once, the world kept whole for the designer to thin out.
    if (loaded && WorldRoot)
        if (const size_t objects = CountObjectsTakingIds(WorldRoot->FirstObject()); objects > kMaxObjectId)
            MessageBoxWarning(("The world holds " + std::to_string(objects) + " objects, more than the " +
                               std::to_string(kMaxObjectId) +
                               " a saved game keeps the state of: the objects past them lose their state "
                               "in a saved game. Delete some before the world is played.")
                                  .c_str());
    RecomputeWorldBounds();
    // A world opened in place of this one is seen where it lies; one imported into it is not
    // looked for.
    if (mode == LOADWORLD_OPEN && (loaded || LastLoadChangedWorld))
        BringWorldViewsToWorld();
    // The world, model and texture trees and the texture and material managers show
    // the world now loaded (or what is left of the old one), never the items of the one before.
    RefillToolWindowsAfterLoad();
    if (platform::GetApp())
        platform::GetApp()->EndWaitCursor();
    EditorDrag.mode = DRAG_NONE;
    if (MainWindow)
        MainWindow->switchMode();
    return loaded;
}

void StartGameFromEditor(bool burglary)
{
    // A burglary needs what the game's burglary menu chooses: the target, the car and the
    // gang. Without them it would start with none of them, so it does not start.
    if (burglary && (PlanBurglaryNumber <= 0 || !PlanCar || PlanMemberArray.empty())) {
        const char* why =
            "No burglary can start: its target, car and gang have not been chosen. Choose them in "
            "the game's burglary menu (F12 or F10) first.";
        LogPrintf("%s", why);
        MessageBoxWarning(why);
        return;
    }
    SetPlanMode(burglary ? PHASE_BURGLARY : PHASE_REALTIME);
    RecordState = RECORD_NORMAL;
    // The world's positions are stored before the game moves anything, as at start-up.
    StartupInitFlag = 1;
    InitGame();
}

bool OpenWorldContextMenu(int x, int y)
{
    CWorldObject* first = MenuFirstWorldObject();
    if (!first || !WorldWalk::HasSelection(first) || !ModelTreeDialog)
        return false;
    static std::unique_ptr<Menu> resource;
    resource = LoadMenuResource(186);
    Menu* world = resource ? resource->FindSubMenu("World") : nullptr;
    if (!world)
        return false;
    CWorldObject* selected = WorldWalk::FindSelected(first);
    world->EnableMenuItem(ID_WORLD_LIGHT_PROPERTIES, selected && selected->Light());
    VariantNames.clear();
    if (ModelListRoot)
        CollectInstanceVariantNames(first, ModelListRoot, true);
    const size_t offered =
        std::min<size_t>(VariantNames.size(), ID_WORLD_SWITCH_TO_LAST - ID_WORLD_SWITCH_TO_FIRST + 1);
    for (size_t i = 0; i < offered; ++i)
        world->AddItem(ID_WORLD_SWITCH_TO_FIRST + uint32_t(i), "Switch To '" + VariantNames[i] + "'");
    platform::ui::TrackPopupMenu(*world, x, y, *ModelTreeDialog);
    return true;
}

bool OnEditorCommand(uint32_t id, bool byKey)
{
    if (DecideEditorCommand(id, byKey) == EditorVerdict::Refuse)
        return true;
    if (id >= ID_WORLD_SWITCH_TO_ORIGINAL && id <= ID_WORLD_SWITCH_TO_LAST) {
        SwitchSelectionTo(id);
        return true;
    }
    switch (id) {
    case ID_FILE_NEW_WORLD:
        NewWorld();
        return true;
    case ID_FILE_SAVE_WORLD_AS:
        SaveWorldAsChosenFile();
        return true;
    case ID_FILE_SAVE_WORLD:
        SaveCurrentWorld();
        return true;
    case ID_FILE_ENCODE_DIALOGS: {
        std::string error;
        // The game would read the old texts: the designer learns which file stopped the encoding.
        if (!EncodeDialogTexts(ProgramFolder, &error)) {
            LogPrintf("%s", error.c_str());
            MessageBoxError(
                ("Encoding the dialog texts failed: the game reads the texts encoded before.\n\n" + error)
                    .c_str());
        }
        return true;
    }
    case ID_APP_EXIT:
        if (MainWindow && MainWindow->IsWindow() && MayLeaveEditedWorld())
            MainWindow->DestroyWindow();
        return true;
    case ID_EDIT_SELECT_ALL:
        if (CWorldObject* first = MenuFirstWorldObject())
            WorldWalk::SelectAll(first);
        return true;
    case ID_EDIT_INVERSE_SELECTION:
        if (CWorldObject* first = MenuFirstWorldObject())
            WorldWalk::InvertSelection(first);
        return true;
    case ID_EDIT_HIDE_SELECTION:
        if (CWorldObject* first = MenuFirstWorldObject())
            WorldWalk::HideSelected(first, true);
        return true;
    case ID_EDIT_SHOW_ALL:
        if (CWorldObject* first = MenuFirstWorldObject())
            WorldWalk::UnhideAll(first);
        return true;
    case ID_EDIT_SNAP_GRID_LOCATORS:
        SnappingMode = 1;
        return true;
    case ID_EDIT_SNAP_GRID_LEVEL:
        SnappingMode = 2;
        return true;
    case ID_EDIT_NO_SNAPPING:
        SnappingMode = 0;
        return true;
    case ID_VIEW_WORLD_TREE:
        ToggleToolWindow(WorldTreeDialog);
        return true;
    case ID_VIEW_MODEL_LIST:
        ToggleToolWindow(ModelListDialog);
        return true;
    case ID_VIEW_MODEL_TREE:
        ToggleToolWindow(ModelTreeDialog);
        // Shown, it holds the open model; outside Model View without one, the edited object's.
        if (ModelTreeDialog && ModelTreeDialog->IsWindowVisible()) {
            CModelEntry* shown = CurrentModel                       ? CurrentModel
                                 : CurrentViewIndex() != VIEW_MODEL ? EditedObjectsModel()
                                                                    : nullptr;
            if (shown && shown->model)
                shown->model->InsertIntoTree(0, nullptr);
        }
        return true;
    case ID_VIEW_TEXTURE_LIST:
        ToggleToolWindow(TextureListDialog);
        return true;
    case ID_VIEW_TEXTURE_MANAGER:
        ToggleToolWindow(TextureManagerDialog);
        return true;
    case ID_VIEW_MATERIAL_MANAGER:
        ToggleToolWindow(MaterialManagerDialog);
        return true;
    case ID_VIEW_OBJECT_PROPERTIES:
        ToggleObjectTools();
        return true;
    case ID_VIEW_TOP:
        ChangeView(VIEW_TOP);
        return true;
    case ID_VIEW_SIDE:
        ChangeView(VIEW_SIDE);
        return true;
    case ID_VIEW_FRONT:
        ChangeView(VIEW_FRONT);
        return true;
    case ID_VIEW_PERSPECTIVE:
        ChangeView(VIEW_PERSPECTIVE);
        return true;
    case ID_VIEW_WORLD_GROUND:
        if (CWorldObject* first = MenuFirstWorldObject())
            WorldWalk::ClearSelection(first);
        ChangeView(VIEW_WORLD_GROUND);
        return true;
    case ID_VIEW_MODEL:
        ChangeView(VIEW_MODEL);
        return true;
    case ID_VIEW_MODEL_GROUND:
        ChangeView(VIEW_MODEL_GROUND);
        return true;
    case ID_VIEW_OBJECT_EDITOR:
        ChangeView(VIEW_OBJECT_EDITOR);
        return true;
    case ID_VIEW_AMBIENT_PROPERTIES:
        return true;
    case ID_WORLD_LIGHT_PROPERTIES: {
        CWorldObject* first = MenuFirstWorldObject();
        CWorldObject* selected = first ? WorldWalk::FindSelected(first) : nullptr;
        if (SWorldLight* light = selected ? selected->Light() : nullptr)
            EditLightProperties(*light);
        return true;
    }
    case ID_VIEW_CLIPPING_PLANE: {
        ClippingPlaneDlg dialog;
        dialog.farPlane = EditorFarPlane;
        dialog.nearPlane = EditorNearPlane;
        if (dialog.DoModal(MainWindow) == platform::ui::IDOK) {
            EditorFarPlane = dialog.farPlane;
            EditorNearPlane = dialog.nearPlane;
            if (MainWindow)
                MainWindow->switchMode();
        }
        return true;
    }
    case ID_FILE_LOAD_WORLD:
    case ID_FILE_IMPORT_WORLD:
    case ID_FILE_IMPORT_UPDATED_WORLD: {
        if (id != ID_FILE_LOAD_WORLD && !WorldHasName())
            return true;
        const std::string path = ChooseFile(WorldFilter, Settings.worldPath);
        if (!path.empty())
            LoadWorldInEditor(path, id == ID_FILE_LOAD_WORLD     ? LOADWORLD_OPEN
                                    : id == ID_FILE_IMPORT_WORLD ? LOADWORLD_MERGE
                                                                 : LOADWORLD_UPDATE);
        return true;
    }
    case ID_FILE_IMPORT_MODEL: {
        const std::string path = ChooseFile(kModelFileFilter, Settings.modelPath);
        std::string why;
        if (!path.empty() && !ImportModelFromProject(path.c_str(), &why)) {
            LogPrintf("Importing '%s' failed", path.c_str());
            // The designer learns which file gave no model, and why.
            MessageBoxFileFailure("Importing the model failed.", path, why);
        } else if (path.size() > 4 && platform::EqualsNoCase(path.substr(path.size() - 4), ".obj")) {
            // The format names no axis: the one taken is said, so that a model written with y up
            // (it lies on its side) is told from one that is broken.
            LogPrintf(
                "%s: read with z up, each (x, y, z) as (y, z, x); a model written with y up lies on its "
                "side: export it with z up",
                path.c_str());
        }
        return true;
    }
    case ID_FILE_START_GAME:
        StartGameFromEditor(false);
        return true;
    case ID_EDIT_CUT:
        if (WorldViewButGround() && CutSelection()) {
            // The World menu open over the view was built for what is gone.
            platform::ui::CloseTrackedMenu();
            RefillWorldTree();
        }
        return true;
    case ID_EDIT_COPY:
        if (WorldViewButGround())
            CopySelection();
        return true;
    case ID_EDIT_DELETE:
        if (CurrentViewIndex() == VIEW_MODEL) {
            DeletePickedModelNode();
            return true;
        }
        if (CurrentViewIndex() == VIEW_WORLD_GROUND && !ConfirmConnectionsRemoval())
            return true;
        if (!CurrentView->worldView || IsGameView())
            return true;
        if (DeleteSelection(CurrentViewIndex()) > 0) {
            // The World menu open over the view was built for what is gone.
            platform::ui::CloseTrackedMenu();
            RefillWorldTree();
        } else if (CurrentViewIndex() != VIEW_WORLD_GROUND) {
            SayWhyAGroupWasNotDeleted();
        }
        return true;
    case ID_EDIT_ADD_MACRO:
        AddMacro();
        return true;
    case ID_VIEW_BACKFACE_CULLING:
        CullingFlag = !CullingFlag;
        if (DX.initialised && DX.device)
            SetCulling(CullingFlag != 0);
        return true;
    case ID_VIEW_TEXTURES:
        TexturesFlag = !TexturesFlag;
        UnbindTextureStages();
        return true;
    case ID_VIEW_LIGHTING:
        LightingFlag = !LightingFlag;
        if (DX.initialised && DX.device)
            SetLighting(LightingFlag != 0);
        return true;
    case ID_VIEW_SHADOW_MAPS:
        ShadowDisplayFlag = !ShadowDisplayFlag;
        UnbindTextureStages();
        return true;
    case ID_VIEW_FOG:
        if (!WorldViewButGround())
            return true;
        EditorFogFlag = !EditorFogFlag;
        SetFog(FogInView(IsGameView()));
        if (DX.initialised && DX.device && DX.deviceInfo)
            SetFogStates(*DX.deviceInfo);
        RefreshProjection();
        return true;
    case ID_VIEW_FOG_PROPERTIES: {
        SelectColorDlg dialog;
        dialog.red = CurrentFogColor[0];
        dialog.green = CurrentFogColor[1];
        dialog.blue = CurrentFogColor[2];
        dialog.start = std::to_string(Settings.fogStart);
        dialog.end = std::to_string(Settings.fogEnd);
        if (dialog.DoModal(MainWindow) != platform::ui::IDOK)
            return true;
        CurrentFogColor[0] = int16_t(dialog.red);
        CurrentFogColor[1] = int16_t(dialog.green);
        CurrentFogColor[2] = int16_t(dialog.blue);
        // The dialog takes only finite numbers for the distances.
        float start = 0, end = 0;
        if (SelectColorDlg::ParseDistance(dialog.start, start) &&
            SelectColorDlg::ParseDistance(dialog.end, end)) {
            Settings.fogStart = start;
            Settings.fogEnd = end;
            SceneFogSet = 0;
        }
        RefreshProjection();
        if (DX.initialised && DX.device && DX.deviceInfo)
            SetFogStates(*DX.deviceInfo);
        return true;
    }
    case ID_VIEW_RENDER_INNER_GROUPS:
        if (WorldViewButGround())
            RenderInnerGroupsFlag = !RenderInnerGroupsFlag;
        return true;
    case ID_VIEW_SUN:
        SunLightFlag = !SunLightFlag;
        SwitchSun(SunLightFlag != 0);
        return true;
    case ID_VIEW_LIGHTS:
        if (WorldViewButGround()) {
            EditorLightsFlag = !EditorLightsFlag;
            SwitchWorldLights(EditorLightsFlag != 0);
        }
        return true;
    case ID_VIEW_LIGHT_FLARES:
        LightFlaresFlag = !LightFlaresFlag;
        return true;
    case ID_VIEW_LIGHT_OBJECTS:
        LightObjectsFlag = !LightObjectsFlag;
        return true;
    case ID_VIEW_SUN_PROPERTIES:
        EditSunProperties();
        return true;
    case ID_WORLD_SELECT_GROUP:
        SelectGroup();
        return true;
    case ID_FILE_IMPORT_TEXTURE:
        ImportTexture();
        return true;
    case ID_FILE_ACCUMULATE_TEXTURES:
        AccumulateTextures();
        return true;
    case ID_EDIT_RECORD_CAMERA:
        RecordCamera();
        return true;
    case ID_EDIT_SET_CAMERA_RANGE:
        SetCameraRange();
        return true;
    case ID_EDIT_SHOW_CAMERA:
        ShowCamera();
        return true;
    case ID_EDIT_DELETE_CAMERA:
        DeleteCamera();
        return true;
    case ID_FILE_UPDATE_MODELLIST:
        UpdateModelList(ChooseFile(WorldFilter, Settings.worldPath));
        return true;
    case ID_EDIT_ATTACK_POINTS:
        OpenAttackPointsDialog(EditedModel(), MainWindow);
        return true;
    case ID_APP_ABOUT: {
        AboutDlg about;
        about.DoModal(MainWindow);
        return true;
    }
    default:
        break;
    }
    return false;
}

void OnEditorInitMenuPopup(Menu& popup, int position)
{
    const ViewIndex view = CurrentViewIndex();
    const bool worldEdits = WorldViewButGround();
    switch (position) {
    case POPUP_FILE:
        popup.EnableMenuItem(ID_FILE_SAVE_WORLD, WorldHasName());
        popup.EnableMenuItem(ID_FILE_IMPORT_WORLD, WorldHasName());
        popup.EnableMenuItem(ID_FILE_IMPORT_UPDATED_WORLD, WorldHasName());
        break;
    case POPUP_EDIT: {
        const uint32_t selection[] = {ID_EDIT_CUT,
                                      ID_EDIT_COPY,
                                      ID_EDIT_DELETE,
                                      ID_EDIT_ADD_MACRO,
                                      ID_EDIT_SELECT_ALL,
                                      ID_EDIT_INVERSE_SELECTION,
                                      ID_EDIT_HIDE_SELECTION,
                                      ID_EDIT_SHOW_ALL};
        const uint32_t camera[] = {ID_EDIT_RECORD_CAMERA, ID_EDIT_SET_CAMERA_RANGE, ID_EDIT_SHOW_CAMERA,
                                   ID_EDIT_DELETE_CAMERA};
        for (uint32_t id : selection) {
            bool on = worldEdits;
            if (view == VIEW_WORLD_GROUND)
                on = id == ID_EDIT_DELETE || id == ID_EDIT_HIDE_SELECTION || id == ID_EDIT_SHOW_ALL;
            else if (view == VIEW_MODEL || view == VIEW_MODEL_GROUND)
                on = id == ID_EDIT_DELETE;
            popup.EnableMenuItem(id, on);
        }
        const bool hasCamera = EditedModel() && EditedModel()->camera;
        for (uint32_t id : camera)
            popup.EnableMenuItem(id, view == VIEW_MODEL && (id == ID_EDIT_RECORD_CAMERA || hasCamera));
        popup.EnableMenuItem(ID_EDIT_ATTACK_POINTS, view == VIEW_MODEL && EditedModel());
        for (uint32_t id = ID_EDIT_SNAP_GRID_LOCATORS; id <= ID_EDIT_NO_SNAPPING; ++id)
            popup.EnableMenuItem(id, worldEdits);
        const uint32_t mark = SnappingMode == 1   ? ID_EDIT_SNAP_GRID_LOCATORS
                              : SnappingMode == 2 ? ID_EDIT_SNAP_GRID_LEVEL
                                                  : ID_EDIT_NO_SNAPPING;
        popup.CheckMenuRadioItem(ID_EDIT_SNAP_GRID_LOCATORS, ID_EDIT_NO_SNAPPING, mark);
        break;
    }
    case POPUP_VIEW: {
        const bool world = CurrentView->worldView && !IsGameView();
        const bool ground = view == VIEW_WORLD_GROUND;
        struct Toggle
        {
            uint32_t id;
            platform::ui::Dialog* window;
            bool enabled;
        };
        const Toggle toggles[] = {
            {ID_VIEW_WORLD_TREE, WorldTreeDialog, world && !ground},
            {ID_VIEW_MODEL_LIST, ModelListDialog,
             world || view == VIEW_MODEL || view == VIEW_MODEL_GROUND || view == VIEW_OBJECT_EDITOR},
            {ID_VIEW_MODEL_TREE, ModelTreeDialog, view == VIEW_MODEL || view == VIEW_MODEL_GROUND},
            {ID_VIEW_TEXTURE_LIST, TextureListDialog, view == VIEW_MODEL},
            {ID_VIEW_TEXTURE_MANAGER, TextureManagerDialog, view == VIEW_MODEL},
            {ID_VIEW_MATERIAL_MANAGER, MaterialManagerDialog, view == VIEW_MODEL},
            {ID_VIEW_OBJECT_PROPERTIES, ObjectPropertiesDialog, world && !ground},
        };
        for (const Toggle& t : toggles) {
            popup.EnableMenuItem(t.id, t.enabled);
            popup.CheckMenuItem(t.id, t.window && t.window->IsWindowVisible());
        }
        popup.EnableMenuItem(ID_VIEW_RENDER_INNER_GROUPS, !ground);
        const std::pair<uint32_t, bool> marks[] = {
            {ID_VIEW_BACKFACE_CULLING, CullingFlag != 0},
            {ID_VIEW_TEXTURES, TexturesFlag != 0},
            {ID_VIEW_LIGHTING, LightingFlag != 0},
            {ID_VIEW_SHADOW_MAPS, ShadowDisplayFlag != 0},
            {ID_VIEW_FOG, EditorFogFlag != 0},
            {ID_VIEW_RENDER_INNER_GROUPS, RenderInnerGroupsFlag != 0},
            {ID_VIEW_SUN, SunLightFlag != 0},
            {ID_VIEW_LIGHTS, EditorLightsFlag != 0},
            {ID_VIEW_LIGHT_FLARES, LightFlaresFlag != 0},
            {ID_VIEW_LIGHT_OBJECTS, LightObjectsFlag != 0},
        };
        for (const auto& [item, on] : marks)
            popup.CheckMenuItem(item, on);
        const uint32_t viewItem = ID_VIEW_TOP + uint32_t(view == VIEW_TOP            ? 0
                                                         : view == VIEW_SIDE         ? 1
                                                         : view == VIEW_FRONT        ? 2
                                                         : view == VIEW_PERSPECTIVE  ? 3
                                                         : view == VIEW_WORLD_GROUND ? 4
                                                         : view == VIEW_MODEL        ? 5
                                                         : view == VIEW_MODEL_GROUND ? 6
                                                                                     : 7);
        popup.CheckMenuRadioItem(ID_VIEW_TOP, ID_VIEW_OBJECT_EDITOR, viewItem);
        // The view follows the attack points while their dialog is open.
        for (uint32_t item = ID_VIEW_TOP; item <= ID_VIEW_OBJECT_EDITOR; ++item)
            popup.EnableMenuItem(item, !AttackPointDialogOpen());
        break;
    }
    default:
        break;
    }
}
