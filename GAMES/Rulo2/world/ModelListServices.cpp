/*
 * Helpers over the model list and its users. Entry names are split into a base, an optional
 * bracketed variant and an optional " - " suffix, and those parts drive finding, collecting and
 * swapping variants on world instances. Entries are registered by index and by animation slot;
 * RegisterInTable fills AnimInfoTable, which LinkToSkeleton and ResolveLinkedModels then read, so
 * it must run first. Other walks refit or drop textures, edit the world objects inside macros, and
 * rebuild the model tree control. FillModelTree sets the item ids in ModelListView, on entries,
 * folders and macros, and SelectWhere later uses those ids to select entries.
 */
#include "GAMES/Rulo2/world/ModelListServices.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CMeshMaterials.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ModelImport.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/TreeControl.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/Files.h"

// Filled by CollectVariantNames, which only appends names not yet present; nothing in this file
// clears it, so names from earlier collections stay.
std::vector<std::string> VariantNames;
// The same vector as ModelTable under a second name; RegisterByIndex rebuilds it from scratch.
std::vector<CModelEntry*>& ModelIndexTable = ModelTable;
// Indexed by an entry's animIndex. Entries link to another entry's slot through linkIndex, so a
// slot must be registered before links to it resolve.
std::vector<CModelEntry*> AnimInfoTable;
// Holds the tree control and the item ids of the category roots, all rewritten by each
// FillModelTree.
SModelListView ModelListView;

// ---------------------------------------------------------------- names

namespace {

const char* ModelNameOf(const CNode* node)
{
    return node ? node->name : nullptr;
}

// The first " - " with at least one character behind it.
const char* SuffixDash(const char* name)
{
    if (!name)
        return nullptr;
    for (const char* p = std::strstr(name, " - "); p; p = std::strstr(p + 1, " - "))
        if (p[3] != '\0')
            return p;
    return nullptr;
}

// A null wanted part matches anything. A given one needs the part to be present and equal, so an
// entry without a suffix never matches a given suffix, even an empty one.
bool SameOrAny(const char* wanted, const std::string& have, bool has)
{
    return !wanted || (has && have == wanted);
}

// The visitor returns false to stop the walk at the first match and stores it in out. The result
// is the negated walk result: true when a match stopped the walk. out is left untouched when
// nothing matches, so callers set it to null first.
template <class Visit>
bool FindEntry(CModelEntry* first, Visit&& match, CModelEntry** out)
{
    return !WalkModelList(first, [&](CModelEntry* e) {
        if (!match(e))
            return true;
        *out = e;
        return false;
    });
}

// The flags tell an absent part from an empty one, as in "Fence[]".
struct SNameParts
{
    std::string base, variant, suffix;
    bool hasVariant = false, hasSuffix = false;
};

// Example: "Fence[red] - L" gives base "Fence", variant "red" and suffix "L"; "Fence" alone gives
// only the base, with both flags false.
SNameParts PartsOf(const CNode* node)
{
    SNameParts parts;
    GetBaseName(node, parts.base);
    parts.hasVariant = GetBracketedPart(node, parts.variant);
    if (const char* s = GetNameAfterDash(node)) {
        parts.suffix = s;
        parts.hasSuffix = true;
    }
    return parts;
}

} // namespace

bool HasBracketedPart(const CNode* node)
{
    const char* name = ModelNameOf(node);
    const char* open = name ? std::strchr(name, '[') : nullptr;
    // A '[' without a later ']' does not count, so "A[b" has no bracketed part.
    return open && std::strchr(open + 1, ']');
}

bool GetBracketedPart(const CNode* node, std::string& out)
{
    if (!HasBracketedPart(node))
        return false;
    // Both searches repeat those of HasBracketedPart, which has already shown the name exists and
    // holds both characters.
    const char* open = std::strchr(node->name, '[');
    const char* close = std::strchr(open + 1, ']');
    out.assign(open + 1, close);
    return true;
}

bool GetBaseName(const CNode* node, std::string& out)
{
    const char* name = ModelNameOf(node);
    if (!name)
        return false;
    // The base ends at whichever comes first, the first '[' or the first " - ". This dash need not
    // have text after it, unlike SuffixDash, so "Road - " has base "Road" and no suffix.
    size_t end = std::strlen(name);
    if (const char* open = std::strchr(name, '['))
        end = std::min(end, size_t(open - name));
    if (const char* dash = std::strstr(name, " - "))
        end = std::min(end, size_t(dash - name));
    out.assign(name, end);
    // Spaces before the cut are dropped: "Fence [red]" gives "Fence", not "Fence ".
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return true;
}

const char* GetNameAfterDash(const CNode* node)
{
    const char* name = ModelNameOf(node);
    // " - x" is the shortest name that can carry a suffix, four characters.
    if (!name || std::strlen(name) < 4)
        return nullptr;
    // Everything after the first qualifying dash is the suffix, so "A - B - C" has suffix "B - C".
    const char* dash = SuffixDash(name);
    return dash ? dash + 3 : nullptr;
}

// ---------------------------------------------------------------- variants

CModelEntry* FindByBaseName(CModelEntry* first, const char* base, const char* variant, const char* suffix)
{
    // The first entry in walk order wins. A null base matches nothing, while a null variant or
    // suffix matches any.
    CModelEntry* found = nullptr;
    FindEntry(
        first,
        [&](CModelEntry* e) {
            const SNameParts p = PartsOf(e);
            return base && p.base == base && SameOrAny(variant, p.variant, p.hasVariant) &&
                   SameOrAny(suffix, p.suffix, p.hasSuffix);
        },
        &found);
    return found;
}

void CollectVariantNames(CModelEntry* first, const char* base, const char* suffix)
{
    WalkModelList(first, [&](CModelEntry* e) {
        const SNameParts p = PartsOf(e);
        // A null suffix accepts entries with or without one; the variant must be present.
        if (!p.hasVariant || !base || p.base != base || !SameOrAny(suffix, p.suffix, p.hasSuffix))
            return;
        if (std::find(VariantNames.begin(), VariantNames.end(), p.variant) == VariantNames.end())
            VariantNames.push_back(p.variant);
    });
}

// Walks siblings through NextObject and children through FirstObject. An instance whose model has
// no suffix passes null, so its base's variants under every suffix are collected.
void CollectInstanceVariantNames(CWorldObject* first, CModelEntry* modelList, bool onlySelected)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        if (CModelEntry* entry = n->ModelEntry())
            if (!onlySelected || n->selected) {
                const SNameParts p = PartsOf(entry);
                CollectVariantNames(modelList, p.base.c_str(), p.hasSuffix ? p.suffix.c_str() : nullptr);
            }
        if (CWorldObject* c = n->FirstObject())
            CollectInstanceVariantNames(c, modelList, onlySelected);
    }
}

namespace {

// The entry without a variant: base and suffix equal, no bracketed part.
CModelEntry* FindPlain(CModelEntry* first, const SNameParts& like)
{
    CModelEntry* found = nullptr;
    FindEntry(
        first,
        [&](CModelEntry* e) {
            const SNameParts p = PartsOf(e);
            return !p.hasVariant && p.base == like.base && p.hasSuffix == like.hasSuffix &&
                   p.suffix == like.suffix;
        },
        &found);
    return found;
}

} // namespace

// A given variant moves each chosen instance to the entry of that variant with its model's base
// and suffix. A null variant moves variant instances back to their plain entry, and plain
// instances stay. When no entry fits, the instance keeps its reference. Children are handled after
// their parent.
void ReplaceModelsByBaseName(CWorldObject* first, CModelEntry* modelList, const char* variant,
                             bool onlySelected)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        CModelEntry* entry = n->ModelEntry();
        if (entry && (!onlySelected || n->selected)) {
            const SNameParts p = PartsOf(entry);
            CModelEntry* replacement = nullptr;
            // The first search ignores the suffix. For instance "Fence - L" and variant "red" it
            // may return "Fence[red] - R", and the check below then searches again for "Fence[red]
            // - L".
            if (variant)
                replacement = FindByBaseName(modelList, p.base.c_str(), variant, nullptr);
            else if (p.hasVariant)
                replacement = FindPlain(modelList, p);
            if (replacement && variant) {
                // The suffix must match too, and an entry without one only matches another without.
                const SNameParts r = PartsOf(replacement);
                if (r.hasSuffix != p.hasSuffix || r.suffix != p.suffix) {
                    replacement = nullptr;
                    FindEntry(
                        modelList,
                        [&](CModelEntry* e) {
                            const SNameParts q = PartsOf(e);
                            return q.base == p.base && q.hasVariant && q.variant == variant &&
                                   q.hasSuffix == p.hasSuffix && q.suffix == p.suffix;
                        },
                        &replacement);
                }
            }
            if (replacement)
                n->reference = replacement;
        }
        if (CWorldObject* c = n->FirstObject())
            ReplaceModelsByBaseName(c, modelList, variant, onlySelected);
    }
}

// ---------------------------------------------------------------- model-list walkers

CModelEntry* FindEntryById(CModelEntry* first, uint32_t id)
{
    CModelEntry* found = nullptr;
    FindEntry(
        first, [id](CModelEntry* e) { return e->id == id; }, &found);
    return found;
}

CModelEntry* FindByNameAndPath(CModelEntry* first, const char* name, const char* path)
{
    CModelEntry* found = nullptr;
    FindEntry(
        first,
        [&](CModelEntry* e) {
            // An entry with no group is compared against the path of ModelsTree; both name and
            // path must be given.
            return name && path && e->name && std::strcmp(e->name, name) == 0 &&
                   GetPath(e->group ? e->group : ModelsTree) == path;
        },
        &found);
    return found;
}

void RegisterByIndex(CModelEntry* first)
{
    // Reset to a single null slot, so slot 0 never holds an entry and stale entries from an
    // earlier call are gone. Gaps stay null, and when two entries share an index the later one in
    // walk order wins.
    ModelIndexTable.assign(1, nullptr);
    WalkModelList(first, [](CModelEntry* e) {
        if (e->index == 0 || e->index == NODE_INDEX_EXCLUDED)
            return;
        if (ModelIndexTable.size() <= e->index)
            ModelIndexTable.resize(size_t(e->index) + 1, nullptr);
        ModelIndexTable[e->index] = e;
    });
}

// Unlike RegisterByIndex, the table is not cleared here, so slots from earlier calls remain unless
// overwritten. An entry with a negative slot has none.
void RegisterInTable(CModelEntry* first)
{
    WalkModelList(first, [](CModelEntry* e) {
        if (e->animIndex < 0)
            return;
        // A damaged file's slot must not size the table; the entry keeps its
        // number and is only left out.
        if (e->animIndex >= kMaxAnimSlot) {
            LogPrintf("Model '%s': animation slot %d out of range, not registered",
                      e->GetName() ? e->GetName() : "", e->animIndex);
            return;
        }
        if (AnimInfoTable.size() <= size_t(e->animIndex))
            AnimInfoTable.resize(size_t(e->animIndex) + 1, nullptr);
        AnimInfoTable[size_t(e->animIndex)] = e;
    });
}

void ResetCopyNumbers(CModelEntry* first)
{
    WalkModelList(first, [](CModelEntry* e) { e->copyNumber = -1; });
}

void LinkToSkeleton(CModelEntry* e)
{
    // Needs the linked entry's slot in AnimInfoTable. A missing model, a slot outside the table,
    // an empty slot or a link to itself leaves the entry's animation unchanged.
    if (!e || !e->model || e->linkIndex < 0 || size_t(e->linkIndex) >= AnimInfoTable.size())
        return;
    CModelEntry* linked = AnimInfoTable[size_t(e->linkIndex)];
    if (!linked || !linked->model || linked == e)
        return;
    // The entry's own animation is dropped before the linked model lends it its animation.
    e->model->RemoveAnimation();
    linked->model->LendAnimationTo(e->model);
    // The seeds lie far outside any usual range. When the getters leave them as they are, the span
    // is negative (-200000) and the model is marked not animated.
    float start = 100000.0f, end = -100000.0f;
    e->model->GetAnimationStart(start);
    e->model->GetAnimationEnd(end);
    if (end - start > 0.0f) {
        e->model->animationStart = start;
        e->model->animationEnd = end;
        e->model->animated = 1;
    } else {
        e->model->animated = 0;
    }
}

void ResolveLinkedModels(CModelEntry* first)
{
    WalkModelList(first, [](CModelEntry* e) { LinkToSkeleton(e); });
}

void ValidateModel(CModelEntry* e)
{
    if (!e || !e->model)
        return;
    e->model->Prepare();
    ClassifyModelEntry(e);
}

// Every use count is set to zero, including those of entries without a model.
void ReleaseVertexBuffers(CModelEntry* first)
{
    WalkModelList(first, [](CModelEntry* e) {
        if (e->model)
            e->model->ReleaseVertexBuffer();
        e->useCount = 0;
    });
}

// Each changed model is refreshed straight after its change.
void RefitAllTexturesInModels(CModelEntry* first)
{
    WalkModelList(first, [](CModelEntry* e) {
        if (!e->model)
            return;
        e->model->RefitAllTexCoords();
        e->model->Refresh();
    });
}

void RemoveTextureFromModels(CModelEntry* first, CTexturePage* page, int32_t entry)
{
    WalkModelList(first, [&](CModelEntry* e) {
        if (!e->model)
            return;
        e->model->RemoveTexture(page, entry);
        e->model->Refresh();
    });
}

// Only models using that page entry are refitted and refreshed.
void RefitTextureInModels(CModelEntry* first, CTexturePage* page, int32_t entry)
{
    WalkModelList(first, [&](CModelEntry* e) {
        if (!e->model || !e->model->IsTextureUsed(page, entry))
            return;
        e->model->RefitTextureCoords(page, entry);
        e->model->Refresh();
    });
}

bool IsTextureUsedByModels(CModelEntry* first, CTexturePage* page, int32_t entry)
{
    CModelEntry* found = nullptr;
    return FindEntry(
        first, [&](CModelEntry* e) { return e->model && e->model->IsTextureUsed(page, entry); }, &found);
}

// Every entry linked to the target's slot loses its link, the target itself included if it links
// to its own slot. A target without a slot has nothing linked to it.
void ClearLinkTo(CModelEntry* first, const CModelEntry* target)
{
    if (!target || target->animIndex < 0)
        return;
    WalkModelList(first, [target](CModelEntry* e) {
        if (e->linkIndex == target->animIndex)
            e->linkIndex = -1;
    });
}

bool ReplaceModelFromFile(CModelEntry* entry, const char* path, std::string* why)
{
    if (!entry || !path)
        return false;
    // The current folder is restored when this function returns, whichever importer changed it.
    const platform::CurrentDirectoryScope keepFolder;
    const char* dot = std::strrchr(path, '.');
    CRootNode* loaded = nullptr;
    std::string error;
    // A ".tmf" name, in any letter case, goes straight to LoadTmf with the path as given; any
    // other goes through the whole importer chain.
    if (dot && strcasecmp(dot, ".tmf") == 0)
        loaded = LoadTmf(path, &error);
    else
        loaded = ImportModelFile(path, &error);
    // A file that gives no node would leave the entry without its model.
    if (std::string refusal = ImportRefusal(path, loaded, error); !refusal.empty()) {
        delete loaded;
        // When nothing loaded and the importer gave a reason, the caller gets that raw text, which
        // keeps its file-and-line prefix, rather than the reworded refusal.
        if (why)
            *why = !loaded && !error.empty() ? error : refusal;
        return false;
    }
    // The entry takes the loaded model's name, and its old model is deleted only after the new one
    // has been accepted.
    entry->SetName(loaded->name);
    delete entry->model;
    entry->model = loaded;
    return true;
}

void RepairModel(CModelEntry* e)
{
    if (!e || !e->model)
        return;
    ValidateModel(e);
    // A model still reporting no vertices after the first pass is prepared a second time.
    if (e->model->vertexCount == 0)
        ValidateModel(e);
    // The drawn coordinates of each material's vertices made again from the stored ones. A
    // mesh whose materials list the importer's vertices they were copied from keeps its own.
    WalkMeshTree(e->model, [](CMeshNode* mesh) {
        // Meshes without triangles are left alone.
        if (mesh->triangleCount == 0)
            return;
        for (int32_t i = 0; i < mesh->materialCount; ++i)
            if (mesh->materials[i].vertexList)
                return;
        for (int32_t i = 0; i < mesh->materialCount; ++i) {
            const CMeshMaterial& m = mesh->materials[i];
            mesh->RestoreTexCoords(m);
            mesh->ApplyTexTransform(m);
            // Fitting to the page only happens for an entry index inside the page whose slot holds
            // a texture. Otherwise the coordinates keep just the stored values and the material's
            // transform.
            if (m.page && m.pageEntry >= 0 && m.pageEntry < m.page->count() &&
                m.page->entries[size_t(m.pageEntry)].texture)
                mesh->FitTexCoordsToPage(m);
        }
    });
    // The model is prepared again so it reflects the rebuilt coordinates.
    ValidateModel(e);
}

void ApplyToModelsSlot14(CModelEntry* first, CTexture* texture)
{
    WalkModelList(first, [&](CModelEntry* e) {
        if (!e->model)
            return;
        e->model->ResetTextureCoords(texture);
        e->model->Refresh();
    });
}

void ApplyToModelsSlot18(CModelEntry* first, CTexturePage* oldPage, CTexturePage* newPage)
{
    WalkModelList(first, [&](CModelEntry* e) {
        if (!e->model)
            return;
        e->model->ReplacePage(oldPage, newPage);
        e->model->Refresh();
    });
}

void ApplyToModelsSlot41(CModelEntry* first)
{
    WalkModelList(first, [](CModelEntry* e) {
        if (e->model)
            e->model->MarkUsedTextures();
    });
}

namespace {

// Counts the models with at least one texture use the predicate accepts. Only entries with a tree
// item (nonzero id) are added to the selection and scrolled into view, so variants left out of the
// tree count but are not selected. The existing selection is not cleared.
template <class Match>
int32_t SelectWhere(CModelEntry* first, Match&& match)
{
    CTreeControl* tree = ModelListView.control;
    int32_t selected = 0;
    WalkModelList(first, [&](CModelEntry* e) {
        if (!e->model)
            return;
        std::vector<STextureUse> uses;
        int32_t paged = 0, unpaged = 0;
        e->model->CollectTextures(uses, paged, unpaged);
        if (std::none_of(uses.begin(), uses.end(), [&](const STextureUse& u) { return match(*e->model, u); }))
            return;
        ++selected;
        if (tree && e->id) {
            tree->AddToSelection(e->id);
            tree->EnsureVisible(e->id);
        }
    });
    return selected;
}

} // namespace

int32_t SelectUsersInTree(CModelEntry* first, const CTexturePage* page)
{
    // A null page matches nothing.
    return SelectWhere(first, [page](CRootNode&, const STextureUse& u) { return page && u.page == page; });
}

int32_t SelectInTreeByTexture(CModelEntry* first, const CTexture* texture)
{
    // A texture on a page is used too. The usage list holds one record per page, named after
    // the first texture the model takes from it, so each entry of that page holding the
    // texture is asked for a user of its own.
    return SelectWhere(first, [texture](CRootNode& model, const STextureUse& u) {
        if (!texture)
            return false;
        // A texture not on a page is compared directly with the record's texture.
        if (!u.page)
            return u.texture == texture;
        for (int32_t i = 0; i < u.page->count(); ++i)
            if (u.page->entries[size_t(i)].texture == texture && model.FindTextureUser(nullptr, u.page, i))
                return true;
        return false;
    });
}

// Textures are told apart by pointer, so each one is listed once, under the first model in walk
// order that uses it. Example of an item: "rock.png (Cliff)". The source path stands in when the
// texture has no name.
std::vector<std::string> TexturesOnNoPage(CModelEntry* first)
{
    std::vector<const CTexture*> seen;
    std::vector<std::string> found;
    WalkModelList(first, [&](CModelEntry* e) {
        if (!e->model)
            return;
        std::vector<STextureUse> uses;
        int32_t paged = 0, unpaged = 0;
        e->model->CollectTextures(uses, paged, unpaged);
        for (const STextureUse& u : uses) {
            if (u.page || !u.texture || std::find(seen.begin(), seen.end(), u.texture) != seen.end())
                continue;
            seen.push_back(u.texture);
            const std::string& name = u.texture->name.empty() ? u.texture->sourcePath : u.texture->name;
            const char* model = e->model->GetName();
            found.push_back(name + " (" + (model ? model : "unnamed") + ")");
        }
    });
    return found;
}

void MarkUnused(CModelEntry* first)
{
    WalkModelList(first, [](CModelEntry* e) {
        // A root that is null counts as having no users; any single user marks the entry used.
        const bool used = (WorldRoot && WorldWalk::FindByModel(WorldRoot, e)) ||
                          (PasteRoot && WorldWalk::FindByModel(PasteRoot, e)) ||
                          (MacroListRoot && FindMacroUserOfModel(MacroListRoot, e)) ||
                          (ObjectList && ObjectList->IsModelEntryUsed(e));
        e->noUsers = !used;
    });
}

// Reads the noUsers flags set by MarkUnused, so MarkUnused must run first; nameless entries are
// passed over.
CModelEntry* FindFirstUnused(CModelEntry* first)
{
    CModelEntry* found = nullptr;
    FindEntry(
        first, [](CModelEntry* e) { return e->noUsers && e->name; }, &found);
    return found;
}

// ---------------------------------------------------------------- macros

namespace {

// Depth first, each macro before its children; a visitor returning true stops the walk, and the
// function then returns true.
template <class Visit>
bool WalkMacros(CMacro* first, Visit&& visit)
{
    for (CMacro* m = first; m; m = m->NextMacro()) {
        if (visit(m))
            return true;
        if (CMacro* c = m->FirstMacro())
            if (WalkMacros(c, visit))
                return true;
    }
    return false;
}

// Pre-order: a node is tested before its children, and its children before its later siblings.
template <class Match>
CWorldObject* FindInTree(CWorldObject* first, Match match)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        if (match(n))
            return n;
        if (CWorldObject* c = n->FirstObject())
            if (CWorldObject* found = FindInTree(c, match))
                return found;
    }
    return nullptr;
}

template <class Match>
void DeleteAllIn(CMacro* first, Match match)
{
    WalkMacros(first, [&](CMacro* m) {
        if (!m->content)
            return false;
        // A deleted node's children move up; search again until none is left.
        while (CWorldObject* n = FindInTree(m->content, match)) {
            // When the content root itself matches, the search stops there, leaving that root and
            // the rest of this macro unchanged.
            if (n == m->content)
                break;
            n->Delete();
        }
        return false;
    });
}

template <class Match, class Change>
void ChangeAllIn(CMacro* first, Match match, Change change)
{
    WalkMacros(first, [&](CMacro* m) {
        // Each pass searches again from the macro's content root, so the change must make the node
        // stop matching, or the same node is found again.
        for (CWorldObject* n = m->content; n;) {
            CWorldObject* hit = FindInTree(n, match);
            if (!hit)
                break;
            change(hit);
        }
        return false;
    });
}

} // namespace

CMacro* FindMacroById(CMacro* first, uint32_t id)
{
    CMacro* found = nullptr;
    WalkMacros(first, [&](CMacro* m) {
        if (m->id != id)
            return false;
        found = m;
        return true;
    });
    return found;
}

void DeleteMacroUsersOfModel(CMacro* first, const CModelEntry* entry)
{
    // Matches every world object in any macro whose model entry is this one.
    DeleteAllIn(first, [entry](CWorldObject* n) { return n->ModelEntry() == entry; });
}

void DeleteMacroUsersOfObject(CMacro* first, const CObjectNode* definition)
{
    DeleteAllIn(first, [definition](CWorldObject* n) { return n->Definition() == definition; });
}

void ReplaceMacroModel(CMacro* first, const CModelEntry* entry, CModelEntry* other)
{
    ChangeAllIn(
        first, [entry](CWorldObject* n) { return n->ModelEntry() == entry; },
        [other](CWorldObject* n) {
            // The kind is set as well, so a node matched as a model entry keeps model kind with
            // its new reference.
            n->objectKind = CWorldObject::KIND_MODEL;
            n->reference = other;
        });
}

void ReplaceMacroModelByObject(CMacro* first, const CModelEntry* entry, CObjectNode* definition)
{
    ChangeAllIn(
        first, [entry](CWorldObject* n) { return n->ModelEntry() == entry; },
        [definition](CWorldObject* n) {
            // The matched node becomes an object instance referring to the definition.
            n->objectKind = CWorldObject::KIND_OBJECT;
            n->reference = definition;
        });
}

void ReplaceMacroObject(CMacro* first, const CObjectNode* definition, CObjectNode* other)
{
    ChangeAllIn(
        first, [definition](CWorldObject* n) { return n->Definition() == definition; },
        [other](CWorldObject* n) { n->reference = other; });
}

CWorldObject* FindMacroUserOfModel(CMacro* first, const CModelEntry* entry)
{
    CWorldObject* found = nullptr;
    WalkMacros(first, [&](CMacro* m) {
        // Each macro overwrites found, and the walk stops at the first macro holding a user, so
        // found is that user or null.
        found = m->content
                    ? FindInTree(m->content, [entry](CWorldObject* n) { return n->ModelEntry() == entry; })
                    : nullptr;
        return found != nullptr;
    });
    return found;
}

CWorldObject* FindMacroUserOfObject(CMacro* first, const CObjectNode* definition)
{
    CWorldObject* found = nullptr;
    WalkMacros(first, [&](CMacro* m) {
        found = m->content
                    ? FindInTree(m->content,
                                 [definition](CWorldObject* n) { return n->Definition() == definition; })
                    : nullptr;
        return found != nullptr;
    });
    return found;
}

// ---------------------------------------------------------------- model tree

namespace {

// Image list indices for the tree items; each item uses the same index for its normal and selected
// image.
constexpr int kImageLights = 17, kImageSpot = 21, kImagePoint = 20, kImageItem = 2;

uint32_t Insert(CTreeControl* tree, const char* text, uint32_t parent, int image)
{
    // A null name is shown as an empty item. Parent 0 places the item at the top level, as
    // FillModelTree does for its category roots.
    const uint32_t item = tree->InsertItem(text ? text : "", parent);
    tree->SetItemImage(item, image, image);
    return item;
}

// The folders of a folder tree, each under its parent's item.
void InsertFolders(CTreeControl* tree, CNode* first, uint32_t parent)
{
    for (CNode* f = first; f; f = f->next) {
        // Each folder keeps its item id, which GroupItem and the object definitions later use as
        // their parent item.
        f->id = Insert(tree, f->name, parent, 0);
        InsertFolders(tree, f->firstChild, f->id);
    }
}

uint32_t GroupItem(const CNode* group)
{
    // A group with no item falls back to the models root item. That is 0, the top level, when
    // FillModelTree made no models item.
    if (group && group->id)
        return group->id;
    return ModelListView.modelsItem;
}

// The entries without a variant, each as the last item of its group; the variants are only
// collected, since the entry they go under may come later in the list.
void InsertPlainEntries(CTreeControl* tree, CModelEntry* first, std::vector<CModelEntry*>& variants)
{
    // Children are inserted before the entry that holds them.
    for (CModelEntry* e = first; e; e = e->NextEntry()) {
        if (CModelEntry* c = e->FirstEntry())
            InsertPlainEntries(tree, c, variants);
        // Every id is cleared first, so a variant that is never inserted keeps id 0.
        e->id = 0;
        if (HasBracketedPart(e))
            variants.push_back(e);
        else
            e->id = Insert(tree, e->name, GroupItem(e->group), kImageItem);
    }
}

// Plain entries first, then each variant sorted by name under the entry of its base name and
// suffix (taking that entry's group), or under its own group when there is none.
void InsertEntries(CTreeControl* tree, CModelEntry* first, CModelEntry* listRoot, bool includeVariants)
{
    std::vector<CModelEntry*> variants;
    InsertPlainEntries(tree, first, variants);
    if (!includeVariants)
        return;
    // Sorted case-insensitively with null names as empty; the stable sort keeps list order among
    // equal names.
    std::stable_sort(variants.begin(), variants.end(), [](const CModelEntry* a, const CModelEntry* b) {
        return strcasecmp(a->name ? a->name : "", b->name ? b->name : "") < 0;
    });
    for (CModelEntry* e : variants) {
        // The plain entry is looked up in the whole list, so it may come from anywhere in it.
        CModelEntry* plain = FindPlain(listRoot, PartsOf(e));
        if (plain && plain->id) {
            // The variant's group is overwritten with that of its plain entry, a lasting change to
            // the entry and not only to the tree.
            e->group = plain->group;
            e->id = Insert(tree, e->name, plain->id, kImageItem);
        } else {
            e->id = Insert(tree, e->name, GroupItem(e->group), kImageItem);
        }
    }
}

} // namespace

void FillModelTree(CModelEntry* listRoot, bool includeVariants)
{
    CTreeControl* tree = ModelListView.control;
    if (!tree || !listRoot)
        return;
    // All items are deleted and the category ids reset, so ids kept from an earlier fill are not
    // reused.
    tree->DeleteAllItems();
    SModelListView& v = ModelListView;
    v.lightsItem = v.spotItem = v.pointItem = v.macrosItem = v.modelsItem = v.objectsItem = 0;
    // Categories appear only when they are switched on and the view is not plain; otherwise
    // entries and folders go to the top level.
    const bool categories = v.showCategories && v.view != MODELVIEW_PLAIN;
    if (categories) {
        v.lightsItem = Insert(tree, "Lights", 0, kImageLights);
        v.spotItem = Insert(tree, "Spot", v.lightsItem, kImageSpot);
        v.pointItem = Insert(tree, "Point", v.lightsItem, kImagePoint);
        tree->Expand(v.lightsItem);
        if (ModelsTree) {
            v.modelsItem = Insert(tree, ModelsTree->name, 0, 0);
            ModelsTree->id = v.modelsItem;
            InsertFolders(tree, ModelsTree->firstChild, v.modelsItem);
        }
        // The object folders, which the objects are moved between.
        if (ObjectsTree && v.view == MODELVIEW_OBJECTS) {
            v.objectsItem = Insert(tree, ObjectsTree->name, 0, 0);
            ObjectsTree->id = v.objectsItem;
            InsertFolders(tree, ObjectsTree->firstChild, v.objectsItem);
        }
        v.macrosItem = Insert(tree, "Macros", 0, 0);
    }
    // Outside the objects view, definition and state ids are cleared so none refers to an item
    // that was just deleted.
    if (categories && v.view == MODELVIEW_OBJECTS) {
        for (CObjectNode* d = ObjectList; d; d = d->NextDefinition()) {
            d->id = Insert(tree, d->GetName(), d->group && d->group->id ? d->group->id : v.objectsItem,
                           kImageItem);
            for (CObjectState* s = d->firstState; s; s = s->next)
                s->id = Insert(tree, s->GetName(), d->id, kImageItem);
        }
    } else {
        for (CObjectNode* d = ObjectList; d; d = d->NextDefinition()) {
            d->id = 0;
            for (CObjectState* s = d->firstState; s; s = s->next)
                s->id = 0;
        }
    }
    WalkMacros(MacroListRoot ? MacroListRoot->FirstMacro() : nullptr, [&](CMacro* m) {
        // Macros get an item only when the macros category exists; otherwise their ids are 0.
        m->id = v.macrosItem ? Insert(tree, m->name, v.macrosItem, kImageItem) : 0;
        return false;
    });
    // The first list entry serves both as the start of the walk and as the list searched for each
    // variant's plain entry.
    InsertEntries(tree, listRoot->FirstEntry(), listRoot->FirstEntry(), includeVariants);
}
