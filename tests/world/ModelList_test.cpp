// Model list services: entry names with variants and suffixes, the searches
// and walks over the model and macro lists, and the model tree view.
#include "tests/world/ServicesFixture.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/TreeControl.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tests/support/WorkingFolder.h"

namespace {

using ModelListTest = WorldServicesTest;

// Records the items as "parent/text" in insertion order.
class RecordingTree : public CTreeControl
{
public:
    // Item ids count up from 1, so 0 never names an item and stays free to mean "no parent", which
    // is where PathOf stops.
    uint32_t InsertItem(const char* text, uint32_t parent) override
    {
        items[++last] = {text, parent};
        return last;
    }
    void SetItemImage(uint32_t item, int image, int) override { images[item] = image; }
    void Expand(uint32_t) override {}
    void EnsureVisible(uint32_t) override {}
    void DeleteAllItems() override
    {
        items.clear();
        images.clear();
    }
    void SelectItem(uint32_t) override {}
    void AddToSelection(uint32_t item) override
    {
        // An item that is already selected is not added again. The selection therefore lists each
        // item once, in the order it was first added, and the texture test compares it in that
        // order.
        if (std::find(selection.begin(), selection.end(), item) == selection.end())
            selection.push_back(item);
    }
    // Nothing is ever reported as selected.
    uint32_t GetSelectedItem() override { return 0; }

    // PathOf follows the parent links up to 0 and puts "/text" in front at each step. For example,
    // item 2 "b" under item 1 "a" gives "/a/b". at() throws for an item id that was never
    // inserted.
    std::string PathOf(uint32_t item) const
    {
        std::string path;
        while (item) {
            const auto& it = items.at(item);
            path = "/" + it.first + path;
            item = it.second;
        }
        return path;
    }

    std::map<uint32_t, std::pair<std::string, uint32_t>> items;
    std::map<uint32_t, int> images;
    std::vector<uint32_t> selection;
    uint32_t last = 0;
};

} // namespace

// In each case the name is split into a base, a bracketed variant and a part after the first " -
// ". A bracket that is never closed, as in "Chair[red", gives no variant, and a dash followed by
// nothing, as in "a - ", gives no suffix.
TEST(EntryNames, BaseVariantAndSuffixFollowTheConvention)
{
    struct Case
    {
        const char* name;
        const char* base;
        const char* variant; // null: none
        const char* suffix;  // null: none
    } cases[] = {
        {"Chair [red] - low", "Chair", "red", "low"},
        {"Chair[red", "Chair", nullptr, nullptr},
        {"a - ", "a", nullptr, nullptr},
        {"Lamp - tall - old", "Lamp", nullptr, "tall - old"},
        {"Door [oak]", "Door", "oak", nullptr},
        {"x - y", "x", nullptr, "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNode node(c.name);
        std::string base, variant;
        ASSERT_TRUE(GetBaseName(&node, base));
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(GetBracketedPart(&node, variant), c.variant != nullptr);
        EXPECT_EQ(HasBracketedPart(&node), c.variant != nullptr);
        if (c.variant) {
            EXPECT_EQ(variant, c.variant);
        }
        const char* suffix = GetNameAfterDash(&node);
        EXPECT_EQ(suffix != nullptr, c.suffix != nullptr);
        if (c.suffix && suffix) {
            EXPECT_STREQ(suffix, c.suffix);
        }
    }
    // A node without a name has no base name.
    CNode unnamed;
    std::string base;
    EXPECT_FALSE(GetBaseName(&unnamed, base));
}

// The entries share the base Chair but differ in variant and suffix. Table [red] shares only the
// variant, so it is never found for Chair.
TEST_F(ModelListTest, VariantSearchesAndInstanceReplacement)
{
    CModelEntry* plain = AddEntry("Chair - low", new CRootNode());
    CModelEntry* red = AddEntry("Chair [red] - low", new CRootNode());
    CModelEntry* blue = AddEntry("Chair [blue] - low", new CRootNode());
    CModelEntry* high = AddEntry("Chair [red] - high", new CRootNode());
    AddEntry("Table [red]", new CRootNode());
    CModelEntry* list = ModelListRoot->FirstEntry();
    EXPECT_EQ(FindByBaseName(list, "Chair", "red", "low"), red);
    EXPECT_EQ(FindByBaseName(list, "Chair", "red", "high"), high);
    // With no variant and no suffix asked for, the search returns plain, the only Chair entry
    // without a variant, even though plain has the suffix low.
    EXPECT_EQ(FindByBaseName(list, "Chair", nullptr, nullptr), plain);
    VariantNames.clear();
    CollectVariantNames(list, "Chair", "low");
    // Only Chair entries with the suffix low are collected, in list order. "Chair [red] - high"
    // and "Table [red]" are left out.
    EXPECT_EQ(VariantNames, (std::vector<std::string>{"red", "blue"}));

    CWorldObject* a = Place(WorldRoot, "a", CWorldObject::KIND_MODEL, plain);
    CWorldObject* b = Place(WorldRoot, "b", CWorldObject::KIND_MODEL, high);
    // Each instance is pointed at the entry that has the same base and suffix as its current entry
    // and the asked variant. An instance with no such entry keeps its entry.
    ReplaceModelsByBaseName(WorldRoot, list, "blue", false);
    EXPECT_EQ(a->reference, blue) << "the variant of the same base and suffix";
    EXPECT_EQ(b->reference, high) << "no blue chair with the suffix high";
    ReplaceModelsByBaseName(WorldRoot, list, nullptr, false);
    EXPECT_EQ(a->reference, plain) << "back to the entry without a variant";
    VariantNames.clear();
    // After the replacements above, a uses plain (suffix low) and b uses high. The expected names
    // are those of the Chair variants with the suffix low.
    CollectInstanceVariantNames(WorldRoot, list, false);
    EXPECT_EQ(VariantNames, (std::vector<std::string>{"red", "blue"}));
}

namespace {
// A material's texture, and its page and entry when it takes the texture from a page.
struct SUse
{
    // A texture used directly has no page and entry -1.
    CTexture* texture;
    CTexturePage* page = nullptr;
    int32_t entry = -1;
};
// A model with one mesh whose materials show the given textures and pages.
CRootNode* TexturedModel(std::vector<SUse> uses)
{
    // The model has one mesh named "Mesh" with one material per use, in the given order.
    // MaterialOf depends on that name.
    auto* root = new CRootNode();
    auto* mesh = new CMeshNode("Mesh");
    mesh->SetMaterialCount(int32_t(uses.size()));
    for (size_t i = 0; i < uses.size(); ++i) {
        mesh->materials[i].texture = uses[i].texture;
        mesh->materials[i].page = uses[i].page;
        mesh->materials[i].pageEntry = uses[i].entry;
    }
    root->AddChild(mesh);
    return root;
}
// MaterialOf is only meaningful for entries built with TexturedModel.
CMeshMaterial& MaterialOf(CModelEntry* e, int i)
{
    return static_cast<CMeshNode*>(e->model->FindByName("Mesh"))->materials[i];
}
} // namespace

// The texture users are found through each model's texture uses and added to the tree's
// selection, those that take the texture from a page too (also behind another entry of the same
// page, which the uses name once); the material services reach every model.
TEST_F(ModelListTest, TextureUsersAreSelectedAndMaterialServicesReachEveryModel)
{
    auto brick = std::make_unique<CTexture>(), wood = std::make_unique<CTexture>();
    auto page = std::make_unique<CTexturePage>(), other = std::make_unique<CTexturePage>();
    // Wood becomes page entry 0 and brick entry 1. count() grows with each push, so the rectangles
    // do not overlap: {0,0,16,16} for wood, then {16,0,32,16} for brick.
    for (CTexture* t : {wood.get(), brick.get()}) {
        CTexturePageEntry e;
        e.texture = t;
        e.pageRect = RECT{16 * page->count(), 0, 16 * page->count() + 16, 16};
        e.textureRect = RECT{0, 0, 256, 256};
        page->entries.push_back(e);
    }
    CModelEntry* wall = AddEntry("wall", TexturedModel({{brick.get()}}));
    // Entry 1 of the page is brick, so this material shows brick through the page.
    CModelEntry* paged = AddEntry("paged", TexturedModel({{brick.get(), page.get(), 1}}));
    CModelEntry* both = AddEntry("both", TexturedModel({{wood.get()}, {brick.get(), page.get(), 1}}));
    CModelEntry* mixed =
        AddEntry("mixed", TexturedModel({{wood.get(), page.get(), 0}, {brick.get(), page.get(), 1}}));
    CModelEntry* woodOnPage = AddEntry("woodOnPage", TexturedModel({{wood.get(), page.get(), 0}}));
    CModelEntry* bare = AddEntry("bare", new CRootNode());
    // The entries get the ids 11 to 16. The selection holds these ids, so the expected entries can
    // be turned into ids.
    uint32_t id = 10;
    for (CModelEntry* e : {wall, paged, both, mixed, woodOnPage, bare})
        e->id = ++id;
    RecordingTree tree;
    ModelListView.control = &tree;
    CModelEntry* list = ModelListRoot->FirstEntry();
    // The selects lambda starts from an empty selection, runs the search, and checks both the
    // returned count and the ids that were selected, in the same order as the list.
    auto selects = [&](auto&& select, std::vector<CModelEntry*> expected) {
        tree.selection.clear();
        const int32_t n = select();
        std::vector<uint32_t> ids;
        for (CModelEntry* e : expected)
            ids.push_back(e->id);
        EXPECT_EQ(n, int32_t(expected.size()));
        EXPECT_EQ(tree.selection, ids);
    };
    // Every entry whose materials name the page is selected once. mixed names the page twice and
    // still counts once.
    selects([&] { return SelectUsersInTree(list, page.get()); }, {paged, both, mixed, woodOnPage});
    // Brick is found directly in wall and through page entry 1 in the others. woodOnPage only uses
    // entry 0, so it is left out.
    selects([&] { return SelectInTreeByTexture(list, brick.get()); }, {wall, paged, both, mixed});
    selects([&] { return SelectInTreeByTexture(list, wood.get()); }, {both, mixed, woodOnPage});
    ModelListView.control = nullptr;
    // Without a tree control nothing can be selected, but the users are still counted.
    EXPECT_EQ(SelectUsersInTree(list, page.get()), 4) << "counted without a tree window";

    // Every material that took its texture from page now takes it from other.
    ApplyToModelsSlot18(list, page.get(), other.get());
    EXPECT_EQ(MaterialOf(paged, 0).page, other.get());
    EXPECT_EQ(MaterialOf(both, 1).page, other.get());
    // The used flags are cleared first, so the next call alone decides which of them are set.
    page->used = brick->used = wood->used = other->used = false;
    // After the page swap above, no material names page any more. That is why other is marked used
    // and page is not.
    ApplyToModelsSlot41(list);
    EXPECT_TRUE(other->used);
    EXPECT_TRUE(brick->used);
    EXPECT_TRUE(wood->used);
    EXPECT_FALSE(page->used);
    ApplyToModelsSlot14(list, wood.get()); // no vertices: nothing to restore, nothing breaks
    // The fixture's world is cleared here, while the textures and pages that the materials point
    // to still exist.
    ClearWorld();
}

TEST_F(ModelListTest, TablesAndLinkedAnimation)
{
    CModelEntry* a = AddEntry("a", new CRootNode());
    CModelEntry* b = AddEntry("b", new CRootNode());
    // The indexes are sparse on purpose, so the table has to grow to the largest index plus one
    // (6) and leave the other slots null.
    a->index = 2;
    b->index = 5;
    a->animIndex = 1;
    b->linkIndex = 1;
    RegisterByIndex(ModelListRoot->FirstEntry());
    ASSERT_EQ(ModelIndexTable.size(), 6u);
    EXPECT_EQ(ModelIndexTable[0], nullptr);
    EXPECT_EQ(ModelIndexTable[2], a);
    EXPECT_EQ(ModelIndexTable[5], b);
    AnimInfoTable.clear();
    RegisterInTable(ModelListRoot->FirstEntry());
    // animIndex 1 is the largest index registered, so the table holds two slots, and a is in slot
    // 1.
    ASSERT_EQ(AnimInfoTable.size(), 2u);
    EXPECT_EQ(AnimInfoTable[1], a);
    b->model->animated = 1;
    // b's linkIndex 1 names a's slot in the animation table.
    ResolveLinkedModels(ModelListRoot->FirstEntry());
    EXPECT_EQ(b->model->animated, 0) << "a linked model without keys has no range";
    // Clearing the links to a resets the linkIndex of b, which links to a, to -1.
    ClearLinkTo(ModelListRoot->FirstEntry(), a);
    EXPECT_EQ(b->linkIndex, -1);
    ResetCopyNumbers(ModelListRoot->FirstEntry());
    EXPECT_EQ(a->copyNumber, -1);
    a->SetName("chair");
    // The search needs the entry's name and the path of the models tree, and it finds a under its
    // new name.
    EXPECT_EQ(FindByNameAndPath(ModelListRoot->FirstEntry(), "chair", GetPath(ModelsTree).c_str()), a);
}

TEST_F(ModelListTest, MacroWalkersReachNestedUsesInEveryMacro)
{
    CModelEntry* chair = AddEntry("chair", new CRootNode());
    CModelEntry* lamp = AddEntry("lamp", new CRootNode());
    CObjectNode* safe = AddDefinition("Safe", nullptr, 3);
    auto* macro = new CMacro();
    MacroListRoot->AddChild(macro);
    macro->content = new CWorldObject();
    CWorldObject* outer = Place(macro->content, "outer", CWorldObject::KIND_MODEL, chair);
    Place(outer, "inner", CWorldObject::KIND_MODEL, chair);
    CWorldObject* keep = Place(macro->content, "keep", CWorldObject::KIND_MODEL, lamp);
    CWorldObject* box = Place(keep, "box", CWorldObject::KIND_OBJECT, safe);
    macro->id = 44;
    EXPECT_EQ(FindMacroById(MacroListRoot, 44), macro);
    // outer is found before inner, the other use of chair nested below it.
    EXPECT_EQ(FindMacroUserOfModel(MacroListRoot, chair), outer);
    EXPECT_EQ(FindMacroUserOfObject(MacroListRoot, safe), box);
    // Removing outer takes inner with it. Only keep is left at the top of the macro.
    DeleteMacroUsersOfModel(MacroListRoot, chair);
    EXPECT_EQ(FindMacroUserOfModel(MacroListRoot, chair), nullptr) << "both uses, one under the other";
    EXPECT_EQ(macro->content->FirstObject(), keep);
    // keep turns into an object instance of safe, and box stays below it.
    ReplaceMacroModelByObject(MacroListRoot, lamp, safe);
    EXPECT_EQ(keep->objectKind, CWorldObject::KIND_OBJECT);
    EXPECT_EQ(keep->reference, safe);
    CObjectNode* other = AddDefinition("Other", nullptr, 3);
    // Both uses of safe, keep and the box nested under it, now point at other.
    ReplaceMacroObject(MacroListRoot, safe, other);
    EXPECT_EQ(box->reference, other);
    EXPECT_EQ(keep->reference, other);
    // Deleting keep removes the box under it as well, so the macro is left with nothing.
    DeleteMacroUsersOfObject(MacroListRoot, other);
    EXPECT_EQ(macro->content->FirstObject(), nullptr);
}

// The full view gets fixed items for lights and macros, entries placed under their folder, and
// each variant placed under the entry that has its base and suffix.
TEST_F(ModelListTest, ModelTreeViewListsCategoriesFoldersAndVariantsUnderTheirEntry)
{
    RecordingTree tree;
    ModelListView.control = &tree;
    auto* walls = new CNode("Walls");
    ModelsTree->AddChild(walls);
    CModelEntry* wall = AddEntry("wall - big", new CRootNode());
    wall->group = walls;
    CModelEntry* red = AddEntry("wall [red] - big", new CRootNode());
    CModelEntry* loose = AddEntry("vase", new CRootNode());
    auto* macro = new CMacro();
    macro->SetName("fence");
    MacroListRoot->AddChild(macro);

    // The entries have no tree ids until this fill sets them. That is what lets PathOf find each
    // item from its entry's id.
    FillModelTree(ModelListRoot, true);
    const std::string models = "/" + std::string(ModelsTree->name);
    EXPECT_EQ(tree.PathOf(ModelListView.spotItem), "/Lights/Spot");
    EXPECT_EQ(tree.images[ModelListView.pointItem], 20);
    EXPECT_EQ(tree.PathOf(wall->id), models + "/Walls/wall - big");
    EXPECT_EQ(tree.PathOf(red->id), models + "/Walls/wall - big/wall [red] - big");
    // The variant was given no folder, and the fill copies walls from its entry.
    EXPECT_EQ(red->group, walls) << "a variant takes its entry's folder";
    EXPECT_EQ(tree.PathOf(loose->id), models + "/vase");
    EXPECT_EQ(tree.PathOf(macro->id), "/Macros/fence");
    EXPECT_EQ(tree.images[loose->id], 2);

    // In the plain view variants, the lights item and macros get no tree item, so their ids stay
    // 0, and the entries sit at the top level.
    ModelListView.view = MODELVIEW_PLAIN;
    FillModelTree(ModelListRoot, false);
    EXPECT_EQ(red->id, 0u) << "variants are left out";
    EXPECT_EQ(ModelListView.lightsItem, 0u);
    EXPECT_EQ(macro->id, 0u);
    EXPECT_EQ(tree.PathOf(loose->id), "/vase");
    // The view is reset to its defaults, so later tests do not see the plain view or this test's
    // recording tree.
    ModelListView = SModelListView();
    ModelListView.control = nullptr;
}

// An entry counts as used when it is placed anywhere in the world (even inside a group), placed in
// a macro, or shown by an object definition's state.
TEST_F(ModelListTest, UnusedEntriesAreThoseNothingRefersTo)
{
    CModelEntry* placed = AddEntry("placed", new CRootNode());
    CModelEntry* inMacro = AddEntry("inMacro", new CRootNode());
    CModelEntry* inState = AddEntry("inState", new CRootNode());
    CModelEntry* idle = AddEntry("idle", new CRootNode());
    CWorldObject* group = Place(WorldRoot, "g", CWorldObject::KIND_GROUP, nullptr);
    Place(group, "p", CWorldObject::KIND_MODEL, placed);
    auto* macro = new CMacro();
    MacroListRoot->AddChild(macro);
    macro->content = new CWorldObject();
    Place(macro->content, "m", CWorldObject::KIND_MODEL, inMacro);
    // The definition "Door" shows inState, and nothing places it in the world.
    AddDefinition("Door", inState, 7);
    MarkUnused(ModelListRoot->FirstEntry());
    EXPECT_FALSE(placed->noUsers);
    EXPECT_FALSE(inMacro->noUsers);
    EXPECT_FALSE(inState->noUsers);
    EXPECT_TRUE(idle->noUsers);
    EXPECT_EQ(FindFirstUnused(ModelListRoot->FirstEntry()), idle);
}

TEST_F(ModelListTest, ReplacingFromAFileSwapsTheModelOnlyWhenItLoads)
{
    // Loading the model makes its folder current.
    testsupport::KeepWorkingFolder keepFolder;
    // Each process gets its own folder name, so test runs going on at the same time do not share
    // the file.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varek_replace_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto* saved = new CRootNode();
    saved->SetName("crate");
    saved->AddChild(TriangleMesh("box"));
    const std::string file = (dir / "crate.tmf").string();
    ASSERT_TRUE(saved->Save(file.c_str()));
    delete saved;

    CModelEntry* entry = AddEntry("old", new CRootNode());
    CRootNode* before = entry->model;
    // A missing file and a file that no importer takes both fail. The entry keeps its model and
    // its name.
    EXPECT_FALSE(ReplaceModelFromFile(entry, (dir / "missing.tmf").string().c_str()));
    EXPECT_FALSE(ReplaceModelFromFile(entry, (dir / "thing.obj").string().c_str())) << "no importer for it";
    EXPECT_EQ(entry->model, before);
    EXPECT_STREQ(entry->name, "old");
    // Only a file that loads replaces the model, and the entry then takes the name "crate".
    ASSERT_TRUE(ReplaceModelFromFile(entry, file.c_str()));
    EXPECT_NE(entry->model, before);
    EXPECT_STREQ(entry->name, "crate");
    ASSERT_NE(entry->model->FirstModelChild(), nullptr);
    std::filesystem::remove_all(dir);
}

// Repairing one entry prepares that entry's model alone, and the drawn coordinates of a
// material's vertices are made again from the stored ones (flipped here); a mesh whose
// materials list the importer's vertices they were copied from keeps its coordinates.
TEST_F(ModelListTest, RepairingAnEntryMakesItsDrawnCoordinatesAgainAndTouchesNoOther)
{
    // The model lambda wraps a single mesh in a new root.
    auto model = [](CMeshNode* mesh) {
        auto* root = new CRootNode();
        root->AddChild(mesh);
        return root;
    };
    CMeshNode* plain = TriangleMesh("plain");
    plain->KeepBaseTexCoords();
    plain->baseTexCoords[2] = 1.0f; // the second vertex's stored u
    // The flipped coordinates are rebuilt from baseTexCoords, not from the drifted 0.25 values.
    plain->materials[0].flipU = 1;
    // Coordinates gone astray since they were last fitted.
    for (int i = 0; i < 3; ++i)
        plain->vertices[i].u = 0.25f;
    CMeshNode* listed = TriangleMesh("listed");
    listed->KeepBaseTexCoords();
    listed->materials[0].flipU = 1;
    // The listed material names the vertices it was copied from, so a repair leaves its
    // coordinates alone.
    listed->materials[0].vertexList = new uint16_t[3]{0, 1, 2};
    listed->vertices[0].u = 0.25f;
    CModelEntry* repaired = AddEntry("repaired", model(plain));
    CModelEntry* kept = AddEntry("kept", model(listed));
    CModelEntry* later = AddEntry("later", model(TriangleMesh("other")));

    RepairModel(repaired);
    EXPECT_TRUE(repaired->model->prepared);
    // Each drawn u becomes 1 - u of its stored value, so the second vertex's stored 1 gives 0, as
    // checked below.
    EXPECT_FLOAT_EQ(plain->vertices[0].u, 1.0f);
    EXPECT_FLOAT_EQ(plain->vertices[1].u, 0.0f);
    EXPECT_FALSE(kept->model->prepared) << "only the entry asked for";
    EXPECT_FALSE(later->model->prepared);

    RepairModel(kept);
    // listed keeps the 0.25 set by hand, because its material lists its source vertices.
    EXPECT_FLOAT_EQ(listed->vertices[0].u, 0.25f);
    EXPECT_FALSE(later->model->prepared);
    // Validating later prepares it. Up to this point no repair had touched it.
    ValidateModel(later);
    EXPECT_TRUE(later->model->prepared);
    // A null entry is accepted and nothing happens.
    RepairModel(nullptr);
}
