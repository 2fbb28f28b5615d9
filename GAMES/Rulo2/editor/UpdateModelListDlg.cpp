#include "GAMES/Rulo2/editor/UpdateModelListDlg.h"

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/editor/EditorDialogs.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/navigation/StreetNet.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/WaitCursor.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/System/LogPrintf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

using platform::ui::ControlKind;

namespace {

bool SameText(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// The folder path of a definition or entry ("\Objects\Doors"); the tree's root for none.
std::string FolderPath(const CNode* folder, const CNode* root)
{
    return GetPath(folder ? folder : root);
}

// The folder of `path` below `root` (whose own name leads the path), made when missing.
CNode* EnsureFolder(CNode* root, const std::string& path)
{
    CNode* current = root;
    size_t start = path.find('\\', 1);
    while (start != std::string::npos && start + 1 < path.size()) {
        const size_t end = std::min(path.find('\\', start + 1), path.size());
        const std::string component = path.substr(start + 1, end - start - 1);
        CNode* found = nullptr;
        for (CNode* c = current->firstChild; c && !found; c = c->next)
            if (SameText(c->name, component.c_str()))
                found = c;
        if (!found) {
            found = new CNode(component.c_str());
            current->AddChild(found);
        }
        current = found;
        start = end < path.size() ? end : std::string::npos;
    }
    return current;
}

CObjectNode* FindObject(CObjectNode* list, const char* name, const std::string& path, const CNode* root)
{
    for (CObjectNode* d = list; d; d = d->NextDefinition())
        if (SameText(d->GetName(), name) && FolderPath(d->group, root) == path)
            return d;
    return nullptr;
}

// Everything the installed globals hold, with their roots; the globals are empty afterwards.
void ReleaseInstalledWorld()
{
    SWorldRoots::Current().Release();
    CTexturePage::DeleteAll();
    while (CTexture::First())
        delete CTexture::First();
}

// The load numbered the other world's objects, registered its models' animations and
// built its streets: the current world's come back, so that nothing points into the
// other world once it is released.
void RestoreCurrentWorldTables()
{
    CountWorldObjects(WorldRoot);
    AnimInfoTable.assign(5, nullptr);
    if (ModelListRoot)
        RegisterInTable(ModelListRoot->FirstEntry());
    StreetNet.Build(WorldRoot);
}

// The materials of a model tree in walk order.
std::vector<CMeshMaterial*> Materials(CModelNode* model)
{
    std::vector<CMeshMaterial*> materials;
    WalkMeshTree(model, [&](CMeshNode* mesh) {
        for (int32_t i = 0; i < mesh->materialCount; ++i)
            materials.push_back(&mesh->materials[i]);
    });
    return materials;
}

// The copy of an object in the world `to` (installed) names the definitions its source named by
// their name and folder there, as the designer sees them: the numbers the copy was read back
// with count the other world's list. A placed object of the other world has no counterpart;
// what cannot be named is dropped and listed in `lost`.
void FollowCopiedReferences(CObjectNode* source, CObjectNode* copy, const CNode* fromObjectsTree,
                            std::set<std::string>& lost)
{
    if (!source->objectLogic || !copy->objectLogic)
        return;
    std::vector<STaskReferences> was, is;
    ForEachTaskReference(source->objectLogic->ownTaskList.get(),
                         [&](STaskReferences& r) { was.push_back(r); });
    ForEachTaskReference(copy->objectLogic->ownTaskList.get(), [&](STaskReferences& r) { is.push_back(r); });
    if (was.size() != is.size())
        return;
    const std::string owner = copy->GetName() ? copy->GetName() : "";
    for (size_t i = 0; i < was.size(); ++i) {
        if (was[i].objects.size() != is[i].objects.size() || was[i].items.size() != is[i].items.size())
            continue;
        for (size_t k = 0; k < was[i].objects.size(); ++k) {
            CWorldObject* object = *was[i].objects[k];
            if (object)
                lost.insert(was[i].task + " of '" + owner + "' named the placed object '" +
                            ObjectDisplayName(object) + "'");
            *is[i].objects[k] = nullptr;
        }
        for (size_t k = 0; k < was[i].items.size(); ++k) {
            const CObjectNode* item = *was[i].items[k];
            CObjectNode* mine = nullptr;
            if (item && item->GetName()) {
                mine = FindObject(ObjectList, item->GetName(), FolderPath(item->group, fromObjectsTree),
                                  ObjectsTree);
                if (!mine && ObjectList)
                    mine = ObjectList->FindByName(item->GetName(), nullptr);
                if (!mine)
                    lost.insert(was[i].task + " of '" + owner + "' named '" + item->GetName() + "'");
            }
            *is[i].items[k] = mine;
        }
        if (is[i].pending)
            *is[i].pending = false;
    }
}

} // namespace

bool CopyUsedTexturePages(CRootNode* model, const SWorldGlobals& from, PageCopies& copies, std::string* error)
{
    for (CTexturePage* p = from.pages; p; p = p->next)
        p->used = false;
    for (CTexture* t = from.firstTexture; t; t = t->next)
        t->used = false;
    model->MarkUsedTextures();
    // A page copied before for another model of the same copy is used again.
    std::vector<CTexturePage*> wanted;
    for (CTexturePage* p = from.pages; p; p = p->next) {
        if (p->used && copies.count(p))
            p->used = false;
        if (p->used)
            wanted.push_back(p);
    }
    if (wanted.empty())
        return true;
    CTexturePage* last = nullptr;
    int32_t highest = 0;
    for (CTexturePage* p = CTexturePage::First(); p; p = p->next) {
        last = p;
        highest = std::max(highest, p->number);
    }
    const std::string path = MakeTempFileName();
    if (path.empty()) {
        if (error)
            *error = "no temporary file can be made";
        return false;
    }
    const bool read =
        SaveUsedTexturePageFile(from.pages, path.c_str(), error) && LoadTexturePageFile(path.c_str(), error);
    std::remove(path.c_str());
    // The section is written and read in list order: the n-th page read is the n-th used one.
    size_t n = 0;
    for (CTexturePage* p = last ? last->next : CTexturePage::First(); p; p = p->next, ++n) {
        p->number = ++highest;
        if (n < wanted.size())
            copies[wanted[n]] = p;
    }
    if (read && n != wanted.size() && error)
        *error = "the texture-pages read back are not the ones written";
    return read && n == wanted.size();
}

void BindCopiedPages(CRootNode* source, CRootNode* copy, const PageCopies& copies)
{
    const std::vector<CMeshMaterial*> from = Materials(source), to = Materials(copy);
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        const auto it = from[i]->page ? copies.find(from[i]->page) : copies.end();
        if (it == copies.end())
            continue;
        to[i]->page = it->second;
        to[i]->pageNumber = it->second->number;
    }
}

SWorldGlobals SWorldGlobals::Current()
{
    SWorldGlobals set;
    static_cast<SWorldRoots&>(set) = SWorldRoots::Current();
    set.firstTexture = CTexture::First();
    set.lastTexture = CTexture::Last();
    set.pages = CTexturePage::First();
    set.modelTable = ModelTable;
    set.objectTable = ObjectTable;
    set.logicTable = ObjectLogicTable;
    return set;
}

void SWorldGlobals::Install() const
{
    SWorldRoots::Install();
    CTexture::SetFirst(firstTexture);
    CTexture::SetLast(lastTexture);
    CTexturePage::SetFirst(pages);
    ModelTable = modelTable;
    ObjectTable = objectTable;
    ObjectLogicTable = logicTable;
}

namespace {

// The lists as wide as the game's smallest window (640) leaves room for, the buttons between
// them wide enough for their captions.
constexpr int kListWidth = 256, kButtonWidth = 88;
// The room a list gives a row's text: its frame's padding and its scroll bar go off.
constexpr int kRowRoom = kListWidth - 24;

// A row as the list has room for it: the folder's path, a backslash and the name. A path too
// long for the list loses its leading folders ("...\Doors and windows\Door_Left"), so that the
// rows of one deep folder still show their names, and their nearest folder where it fits.
std::string RowText(const std::string& folder, const std::string& name)
{
    const std::string full = folder + "\\" + name;
    if (platform::ui::TextExtent(full).cx <= kRowRoom)
        return full;
    std::string kept = "\\" + name;
    for (size_t end = folder.size(); end > 0;) {
        const size_t start = folder.rfind('\\', end - 1);
        if (start == std::string::npos || start == 0)
            break;
        const std::string longer = folder.substr(start, end - start) + kept;
        if (platform::ui::TextExtent("..." + longer).cx > kRowRoom)
            break;
        kept = longer;
        end = start;
    }
    return "..." + kept;
}

} // namespace

UpdateModelListDlg::UpdateModelListDlg(std::string otherWorld)
    : Dialog(IDD, "Update Model-List", 8 + kListWidth + 6 + kButtonWidth + 6 + kListWidth + 8, 330),
      path_(std::move(otherWorld))
{
    const int buttons = 8 + kListWidth + 6, right = buttons + kButtonWidth + 6;
    AddControl(ControlKind::ListBox, kLeft, "", 8, 8, kListWidth, 300);
    AddControl(ControlKind::Button, kExport, "Export -->", buttons, 120, kButtonWidth, 24);
    AddControl(ControlKind::Button, kImport, "<-- Import", buttons, 160, kButtonWidth, 24);
    AddControl(ControlKind::ListBox, kRight, "", right, 8, kListWidth, 300);
    // Several rows of each list are copied at once: each shows the rows it holds selected.
    for (int list : {kLeft, kRight})
        GetDlgItem(list)->multiSelect = true;
}

bool UpdateModelListDlg::LoadOther(std::string* error)
{
    SWaitCursor wait;
    current = SWorldGlobals::Current();
    // The other world is read into empty globals of its own.
    SWorldGlobals empty;
    empty.world = new CWorldObject;
    empty.models = new CModelEntry;
    empty.macros = new CMacro;
    empty.modelsTree = new CNode("Models");
    empty.objectsTree = new CNode("Objects");
    empty.Install();
    // Read as Load World reads: a file read to its end only past damaged parts is shown, but
    // writing it back would lose those parts.
    std::string why;
    const bool whole = LoadWorldWhole(path_.c_str(), LOADWORLD_ADD, &why);
    if (!whole && !LastLoadHadLosses) {
        LogPrintf("Update Model-List: %s", why.c_str());
        ReleaseInstalledWorld();
        current.Install();
        RestoreCurrentWorldTables();
        if (error)
            *error = why;
        return false;
    }
    loaded = true;
    partial = !whole;
    if (partial) {
        LogPrintf("Update Model-List: %s", why.c_str());
        if (error)
            *error = why;
    }
    other = SWorldGlobals::Current();
    current.Install();
    RestoreCurrentWorldTables();
    return true;
}

bool UpdateModelListDlg::OnInitDialog()
{
    if (loaded)
        Fill();
    return true;
}

UpdateModelListDlg::~UpdateModelListDlg()
{
    if (!loaded)
        return;
    const SWorldGlobals kept = SWorldGlobals::Current();
    other.Install();
    // A world read only in part is written back only when the designer agrees to lose what was skipped.
    const bool write =
        modified && (!partial || MessageBoxYesNo(("'" + path_ +
                                                  "' was read only in part: writing the exported "
                                                  "models into it replaces it with what was read, "
                                                  "and the damaged parts skipped are lost.\n\n"
                                                  "Write it anyway?")
                                                     .c_str()));
    if (modified && !write)
        LogPrintf("Update Model-List: '%s' was read only in part and is not written", path_.c_str());
    if (write) {
        SWaitCursor wait;
        std::string error;
        if (!SaveWorld(path_.c_str(), &error)) {
            LogPrintf("Update Model-List: %s", error.c_str());
            MessageBoxError("Saving world with exported models failed!");
        }
    }
    ReleaseInstalledWorld();
    kept.Install();
    // Definitions copied in still carry the other world's numbers: a plan or saved game would
    // name them by those.
    CObjectNode::RenumberDefinitions();
}

void UpdateModelListDlg::FillList(int list, const SWorldGlobals& set, std::vector<SRow>& rows)
{
    rows.clear();
    platform::ui::Control* control = GetDlgItem(list);
    control->list.clear();
    control->selection = -1;
    control->marked.clear();
    for (CObjectNode* d = set.objects; d; d = d->NextDefinition()) {
        rows.push_back({d, nullptr});
        control->list.push_back(
            RowText(FolderPath(d->group, set.objectsTree), d->GetName() ? d->GetName() : ""));
    }
    if (set.models)
        WalkModelList(set.models->FirstEntry(), [&](CModelEntry* e) {
            rows.push_back({nullptr, e});
            control->list.push_back(RowText(FolderPath(e->group, set.modelsTree), e->name ? e->name : ""));
            return true;
        });
}

void UpdateModelListDlg::Fill()
{
    FillList(kRight, other, rightRows);
    FillList(kLeft, current, leftRows);
    leftSelected.clear();
    rightSelected.clear();
}

bool UpdateModelListDlg::OnCommand(int id)
{
    switch (id) {
    case kLeft:
    case kRight: {
        // A click on a row adds it to the selection or takes it out again.
        const int row = GetDlgItem(id)->selection;
        std::vector<int>& selected = id == kLeft ? leftSelected : rightSelected;
        const auto it = std::find(selected.begin(), selected.end(), row);
        if (it != selected.end())
            selected.erase(it);
        else if (row >= 0)
            selected.push_back(row);
        GetDlgItem(id)->marked = selected;
        return true;
    }
    case kExport:
        Export();
        return true;
    case kImport:
        Import();
        return true;
    default:
        return Dialog::OnCommand(id);
    }
}

int UpdateModelListDlg::AskConflict(const std::string& text, bool exporting)
{
    if (exporting) {
        const int answer = MessageBoxYesNoCancel(text.c_str());
        return answer == platform::IDYES ? 1 : answer == platform::IDNO ? 3 : -1;
    }
    // Yes to all and No to all answer every further conflict of this import.
    if (lastAnswer == -1 || lastAnswer == 1 || lastAnswer == 3)
        lastAnswer = ShowPromptDialog(text);
    return lastAnswer;
}

bool UpdateModelListDlg::Copy(const std::vector<SRow>& rows, const SWorldGlobals& from, SWorldGlobals& to,
                              bool exporting)
{
    const SWorldGlobals home = SWorldGlobals::Current();
    // The copy may change the heads of `to`'s lists: if they were the installed
    // ones, they stay installed as the copy leaves them.
    const bool toWasHome = home.world == to.world;
    to.Install();
    bool stopped = false;
    std::vector<CModelEntry*> models;
    // Each state's model in the world it came from, to be bound to its copy afterwards.
    std::vector<std::pair<CObjectState*, CModelEntry*>> stateModels;
    std::vector<std::pair<CObjectNode*, CObjectNode*>> copied;
    for (const SRow& row : rows)
        if (row.model && std::find(models.begin(), models.end(), row.model) == models.end())
            models.push_back(row.model);
    for (const SRow& row : rows) {
        if (!row.object)
            continue;
        CObjectNode* source = row.object;
        const std::string path = FolderPath(source->group, from.objectsTree);
        CObjectNode* existing = FindObject(ObjectList, source->GetName(), path, ObjectsTree);
        if (existing) {
            const int answer = AskConflict(
                "Object '" + std::string(source->GetName()) + "' already exists. Replace it?", exporting);
            if (answer == -1) {
                stopped = true;
                break;
            }
            if (answer != 1 && answer != 2)
                continue;
        }
        CObjectNode* copy = source->Clone();
        if (!copy) {
            LogPrintf("Update Model-List: object '%s' cannot be copied", source->GetName());
            continue;
        }
        CObjectNode* target = copy;
        if (existing) {
            // The existing definition keeps its place (placed objects refer to it) and takes
            // the copy's states and data.
            while (existing->firstState)
                existing->RemoveState(existing->firstState);
            existing->firstState = copy->firstState;
            copy->firstState = nullptr;
            delete existing->objectLogic;
            existing->objectLogic = copy->objectLogic;
            copy->objectLogic = nullptr;
            existing->word = copy->word;
            delete copy;
            target = existing;
        }
        target->group = EnsureFolder(ObjectsTree, path);
        target->groupPath = path;
        if (target->objectLogic)
            target->objectLogic->objectNode = target;
        CObjectState* mine = source->firstState;
        for (CObjectState* s = target->firstState; s && mine; s = s->next, mine = mine->next) {
            stateModels.emplace_back(s, mine->modelEntry);
            if (mine->modelEntry && std::find(models.begin(), models.end(), mine->modelEntry) == models.end())
                models.push_back(mine->modelEntry);
            s->modelEntry = nullptr;
        }
        copied.emplace_back(source, target);
        if (exporting)
            modified = true;
    }
    // Once every object of the rows is there: a tool copied with the object is found too.
    std::set<std::string> lost;
    for (const auto& [source, target] : copied)
        FollowCopiedReferences(source, target, from.objectsTree, lost);
    if (!lost.empty()) {
        std::string text = std::string(exporting ? "Exported" : "Imported") +
                           " objects name what the other world lacks; these references were dropped:";
        for (const std::string& line : lost)
            text += "\n" + line;
        LogPrintf("Update Model-List: %s", text.c_str());
        MessageBoxWarning(text.c_str());
    }
    std::map<CModelEntry*, CModelEntry*> copies;
    PageCopies pages;
    for (CModelEntry* source : models) {
        if (stopped)
            break;
        const std::string path = FolderPath(source->group, from.modelsTree);
        CModelEntry* entry = FindByNameAndPath(ModelListRoot->FirstEntry(), source->name, path.c_str());
        if (entry) {
            const int answer = AskConflict("Model '" + std::string(source->name ? source->name : "") +
                                               "' already exists. Replace it?",
                                           exporting);
            if (answer == -1) {
                stopped = true;
                break;
            }
            copies[source] = entry;
            if (answer != 1 && answer != 2)
                continue;
        }
        std::string error;
        // The pages the model shows go with it, so that it looks the same there.
        if (source->model && !CopyUsedTexturePages(source->model, from, pages, &error)) {
            LogPrintf("Update Model-List: the texture-pages of model '%s' cannot be copied: %s", source->name,
                      error.c_str());
            stopped = true;
            break;
        }
        CRootNode* model = source->model ? CopyModelThroughTempFile(source->model, &error) : nullptr;
        if (model)
            BindCopiedPages(source->model, model, pages);
        if (source->model && !model) {
            LogPrintf("Update Model-List: model '%s' cannot be copied: %s", source->name, error.c_str());
            stopped = true;
            break;
        }
        if (!entry) {
            entry = new CModelEntry;
            entry->SetName(source->name);
            entry->group = EnsureFolder(ModelsTree, path);
            entry->groupPath = path;
            ModelListRoot->AddChild(entry);
        } else {
            delete entry->model;
        }
        entry->model = model;
        entry->influencesCamera = source->influencesCamera;
        entry->noCameraCheck = source->noCameraCheck;
        entry->antiGround = source->antiGround;
        entry->points = source->points;
        delete entry->camera;
        entry->camera = source->camera ? new SModelCamera(*source->camera) : nullptr;
        ValidateModel(entry);
        copies[source] = entry;
        if (exporting)
            modified = true;
    }
    // A model left out (skipped, or the copy stopped first) binds to the one of its name there, if any.
    for (const auto& [state, source] : stateModels) {
        const auto it = source ? copies.find(source) : copies.end();
        state->modelEntry = it != copies.end() ? it->second
                            : source           ? FindByNameAndPath(ModelListRoot->FirstEntry(), source->name,
                                                                   FolderPath(source->group, from.modelsTree).c_str())
                                               : nullptr;
    }
    to = SWorldGlobals::Current();
    if (!toWasHome)
        home.Install();
    return !stopped;
}

void UpdateModelListDlg::Export()
{
    if (!loaded)
        return;
    std::vector<SRow> rows;
    for (int i : leftSelected)
        if (i >= 0 && i < int(leftRows.size()))
            rows.push_back(leftRows[size_t(i)]);
    Copy(rows, current, other, true);
    Fill();
}

void UpdateModelListDlg::Import()
{
    if (!loaded)
        return;
    std::vector<SRow> rows;
    for (int i : rightSelected)
        if (i >= 0 && i < int(rightRows.size()))
            rows.push_back(rightRows[size_t(i)]);
    lastAnswer = -1;
    Copy(rows, other, current, false);
    Fill();
}

void UpdateModelList(const std::string& otherWorld)
{
    if (otherWorld.empty())
        return;
    {
        UpdateModelListDlg dialog(otherWorld);
        std::string why;
        // A file that gives no world opens no exchange: the designer learns which and why.
        if (!dialog.LoadOther(&why)) {
            MessageBoxWarning(("The world to exchange with could not be read.\n\n" + why).c_str());
            return;
        }
        if (dialog.Partial())
            MessageBoxWarning(("The world to exchange with could not be read whole.\n\n" + why +
                               "\n\nIts lists show what was read. Exported models are written into it only "
                               "if you agree when the dialog closes.")
                                  .c_str());
        dialog.DoModal(platform::GetApp() ? platform::GetApp()->mainWindow : nullptr);
    }
    // Imports changed the current world's lists.
    RefillToolWindowsAfterLoad();
}
