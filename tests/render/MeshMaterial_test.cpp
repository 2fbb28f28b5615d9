// Mesh materials: texture-coordinate transforms, page fitting and the
// operations that move textures between pages.
#include "tests/render/TextureTestRig.h"

#include <memory>

#include "GAMES/Rulo2/world/CMeshMaterials.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"

namespace {

// A mesh with one material per entry of `uvs`, each over a single vertex.
std::unique_ptr<CMeshNode> MeshWithCoords(const std::vector<std::pair<float, float>>& uvs)
{
    // Material i covers vertex i alone, so each material's transform can be read from a single
    // vertex.
    auto mesh = std::make_unique<CMeshNode>("mesh");
    std::vector<MeshVertex> v(uvs.size());
    for (size_t i = 0; i < uvs.size(); ++i) {
        v[i] = MeshVertex{};
        v[i].u = uvs[i].first;
        v[i].v = uvs[i].second;
    }
    mesh->SetVertices(v.data(), int32_t(v.size()));
    mesh->SetMaterialCount(int32_t(uvs.size()));
    for (int32_t i = 0; i < mesh->materialCount; ++i) {
        mesh->materials[i].firstVertex = i;
        mesh->materials[i].vertexCount = 1;
    }
    return mesh;
}

// A page with one 64-pixel entry at (128, 0).
struct PageFixture
{
    // Declared first, so the rig is built before the texture and page and destroyed after them.
    TextureDeviceRig rig;
    CTexture* texture = new CTexture("t");
    CTexturePage page;
    PageFixture()
    {
        CTexturePageEntry e;
        e.texture = texture;
        // The entry covers page pixels 128 to 192 across and 0 to 64 down; material entryRect
        // values are in 0 to 256 units of this entry.
        e.pageRect = RECT{128, 0, 192, 64};
        e.textureRect = RECT{0, 0, 256, 256};
        page.entries.push_back(e);
    }
};

// Attaches the material to a page entry with a sub-rectangle given in 0 to 256 entry units;
// coordinates are not refitted here.
void Pagify(CMeshMaterial& m, CTexturePage* page, int32_t entry, int32_t x0, int32_t y0, int32_t x1,
            int32_t y1)
{
    m.page = page;
    m.pageEntry = entry;
    m.entryRect[0] = x0;
    m.entryRect[1] = y0;
    m.entryRect[2] = x1;
    m.entryRect[3] = y1;
}

TEST(MeshMaterials, PageFittingPutsTheEdgesOnTheFirstAndLastTexels)
{
    PageFixture f;
    struct Case
    {
        int32_t x0, y0, x1, y1;
        float u, v;
        float wantU, wantV;
    };
    // Worked out by hand from X0 = L + x0 (R - L) / 256 and u' = u (X1 - X0 - 1) / W + X0 / W.
    const Case cases[] = {
        {0, 0, 256, 256, 0.0f, 0.0f, 128.0f / 256, 0.0f},
        {0, 0, 256, 256, 1.0f, 1.0f, (128.0f + 63) / 256, 63.0f / 256},
        {0, 0, 256, 256, 0.5f, 0.5f, (0.5f * 63 + 128) / 256, 0.5f * 63 / 256},
        // A part of the entry: X0 = 128 + 16, X1 = 128 + 48.
        {64, 128, 192, 256, 0.0f, 0.0f, 144.0f / 256, 32.0f / 256},
        {64, 128, 192, 256, 1.0f, 1.0f, 175.0f / 256, 63.0f / 256},
        // -3 x 64 / 256 rounds toward zero to 0, not down to -1.
        {-3, 0, 256, 256, 0.0f, 0.0f, 128.0f / 256, 0.0f},
    };
    // Example, second case: X0 = 128 and X1 = 192, so u = 1 gives 1 x 63 / 256 + 128 / 256 = 191 /
    // 256; for v, Y0 = 0 and Y1 = 64 give 63 / 256.
    for (const Case& c : cases) {
        auto mesh = MeshWithCoords({{c.u, c.v}});
        Pagify(mesh->materials[0], &f.page, 0, c.x0, c.y0, c.x1, c.y1);
        // Refits the materials that sit on entry 0 of this page.
        mesh->RefitTextureCoords(&f.page, 0);
        EXPECT_FLOAT_EQ(mesh->vertices[0].u, c.wantU) << c.x0 << " " << c.u;
        EXPECT_FLOAT_EQ(mesh->vertices[0].v, c.wantV) << c.y0 << " " << c.v;
    }
}

// Traced for the last case: the flip gives (0.75, 0.125), one turn maps (u, v) to (1 - v, u) and
// gives (0.875, 0.75), then scaling by (2, 4) gives (1.75, 3.0).
TEST(MeshMaterials, TransformFlipsThenTurnsThenScales)
{
    struct Case
    {
        int32_t flipU, flipV, rotations;
        float scaleU, scaleV;
        float wantU, wantV;
    };
    // Base (0.25, 0.125).
    const Case cases[] = {
        {0, 0, 0, 1, 1, 0.25f, 0.125f}, {1, 0, 0, 1, 1, 0.75f, 0.125f},
        {0, 1, 0, 1, 1, 0.25f, 0.875f}, {0, 0, 1, 1, 1, 0.875f, 0.25f},
        {0, 0, 2, 1, 1, 0.75f, 0.875f}, {1, 0, 1, 2, 4, 2 * 0.875f, 4 * 0.75f},
    };
    for (const Case& c : cases) {
        auto mesh = MeshWithCoords({{0.25f, 0.125f}});
        CMeshMaterial& m = mesh->materials[0];
        m.flipU = c.flipU;
        m.flipV = c.flipV;
        m.rotations = c.rotations;
        m.scaleU = c.scaleU;
        m.scaleV = c.scaleV;
        // Vertex coordinates are rebuilt from the base coordinates, so each case starts fresh.
        mesh->ResetAllTexCoords();
        EXPECT_FLOAT_EQ(mesh->vertices[0].u, c.wantU) << c.rotations;
        EXPECT_FLOAT_EQ(mesh->vertices[0].v, c.wantV) << c.rotations;
        // baseTexCoords keeps the untransformed pair; only the vertices change.
        EXPECT_FLOAT_EQ(mesh->baseTexCoords[0], 0.25f) << "base coordinates stay";
    }
}

TEST(MeshMaterials, RemovingAnEntryDetachesItsUsersAndRenumbersHigherOnes)
{
    PageFixture f;
    CTexturePage other;
    auto mesh = MeshWithCoords({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}});
    Pagify(mesh->materials[0], &f.page, 1, 0, 0, 256, 256);
    Pagify(mesh->materials[1], &f.page, 2, 0, 0, 256, 256);
    Pagify(mesh->materials[2], &f.page, 3, 0, 0, 256, 256);
    Pagify(mesh->materials[3], &other, 3, 0, 0, 256, 256);
    // The vertex is moved off its base first, so the removal has to restore 0.5.
    mesh->vertices[1].u = 0.9f;
    // Removing entry 2 detaches material 1, lowers the entry numbers above 2 on this page by one
    // and leaves lower ones as they are.
    mesh->RemoveTexture(&f.page, 2);
    EXPECT_EQ(mesh->materials[0].pageEntry, 1);
    EXPECT_EQ(mesh->materials[1].page, nullptr);
    EXPECT_EQ(mesh->materials[1].pageEntry, -1);
    EXPECT_FLOAT_EQ(mesh->vertices[1].u, 0.5f) << "back to its own coordinates";
    EXPECT_EQ(mesh->materials[2].pageEntry, 2);
    EXPECT_EQ(mesh->materials[3].pageEntry, 3) << "another page is not touched";

    // Entry -1 matches any entry of the page: materials 0 and 2 are still on it.
    EXPECT_TRUE(mesh->IsTextureUsed(&f.page, -1));
    mesh->RemoveTexture(&f.page, -1);
    EXPECT_FALSE(mesh->IsTextureUsed(&f.page, -1));
    EXPECT_TRUE(mesh->IsTextureUsed(&other, 3));
}

TEST(MeshMaterials, RefitAllDetachesMaterialsWhoseEntryLostItsTexture)
{
    PageFixture f;
    auto mesh = MeshWithCoords({{1.0f, 0.0f}, {1.0f, 0.0f}});
    mesh->materials[0].flipU = 1;
    mesh->materials[1].flipU = 1;
    Pagify(mesh->materials[0], &f.page, 0, 0, 0, 256, 256);
    Pagify(mesh->materials[1], &f.page, 5, 0, 0, 256, 256);
    // Material 0: base (1, 0) flipped to (0, 0), then fitted to 128 / 256. Entry 5 is not on the
    // page, so material 1 is detached and keeps its flipped base u of 0.
    mesh->RefitAllTexCoords();
    EXPECT_EQ(mesh->materials[0].page, &f.page);
    EXPECT_FLOAT_EQ(mesh->vertices[0].u, 128.0f / 256);
    EXPECT_EQ(mesh->materials[1].page, nullptr);
    EXPECT_EQ(mesh->materials[1].pageEntry, -1);
    EXPECT_FLOAT_EQ(mesh->vertices[1].u, 0.0f) << "transformed base coordinates";

    // Reset first, then refit: the same as refitting alone.
    Pagify(mesh->materials[1], &f.page, 0, 0, 0, 256, 256);
    mesh->RefitAllTexCoords();
    const float once[2] = {mesh->vertices[0].u, mesh->vertices[1].u};
    mesh->ResetAllTexCoords();
    // Refitting starts from the base coordinates, not the current ones, so a reset beforehand
    // changes nothing.
    mesh->RefitAllTexCoords();
    EXPECT_FLOAT_EQ(mesh->vertices[0].u, once[0]);
    EXPECT_FLOAT_EQ(mesh->vertices[1].u, once[1]);
}

TEST(MeshMaterials, ResetAndReplaceWorkOnTheirOwnMaterialsOnly)
{
    PageFixture f;
    CTexture* other = new CTexture("other");
    auto mesh = MeshWithCoords({{0.25f, 0.0f}, {0.25f, 0.0f}, {0.25f, 0.0f}});
    for (int i = 0; i < 3; ++i) {
        mesh->materials[i].flipU = 1;
        mesh->vertices[i].u = 0.0f;
    }
    mesh->materials[0].texture = f.texture;
    mesh->materials[1].texture = other;
    mesh->materials[2].texture = f.texture;
    Pagify(mesh->materials[2], &f.page, 0, 0, 0, 256, 256);
    // Only unpaged materials with this texture are reset: material 0's base 0.25 flipped gives
    // 0.75.
    mesh->ResetTextureCoords(f.texture);
    EXPECT_FLOAT_EQ(mesh->vertices[0].u, 0.75f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].u, 0.0f) << "another texture";
    EXPECT_FLOAT_EQ(mesh->vertices[2].u, 0.0f) << "paged materials are not reset";

    CTexturePage replacement;
    replacement.number = 9;
    // Swaps the page pointer and copies its number into the material, but leaves the coordinates
    // as they are.
    mesh->ReplacePage(&f.page, &replacement);
    EXPECT_EQ(mesh->materials[2].page, &replacement);
    EXPECT_EQ(mesh->materials[2].pageNumber, 9);
    EXPECT_FLOAT_EQ(mesh->vertices[2].u, 0.0f) << "nothing refitted";
}

TEST(MeshMaterials, UsageQueriesAndScans)
{
    PageFixture f;
    CTexture* loose = new CTexture("loose");
    auto root = std::make_unique<CRootNode>();
    // Released from the unique_ptr so that root alone holds the meshes.
    auto* a = MeshWithCoords({{0.5f, 0.5f}, {0.5f, 0.5f}}).release();
    auto* b = MeshWithCoords({{0.0f, 0.0f}, {2.0f, 0.5f}}).release();
    root->AddChild(a);
    root->AddChild(b);
    a->materials[0].texture = f.texture;
    Pagify(a->materials[0], &f.page, 0, 0, 0, 256, 256);
    a->materials[1].texture = loose;
    b->materials[0].texture = loose;
    b->materials[1].texture = f.texture;
    Pagify(b->materials[1], &f.page, 0, 0, 0, 256, 256);

    std::vector<STextureUse> uses;
    int32_t paged = 0, unpaged = 0;
    // Both paged materials share entry 0 of f.page and both loose uses share one texture, giving
    // one use of each kind.
    root->CollectTextures(uses, paged, unpaged);
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(paged, 1);
    EXPECT_EQ(unpaged, 1);
    EXPECT_EQ(uses[0].page, &f.page);
    EXPECT_EQ(uses[1].texture, loose);

    // a was added first, so its material 1 is found before b's material 0.
    EXPECT_EQ(root->FindTextureUser(loose, nullptr, -1), a);
    EXPECT_EQ(root->FindTextureUser(nullptr, &f.page, 0), a);
    EXPECT_EQ(root->FindTextureUser(nullptr, &f.page, 3), nullptr);
    // f.texture is used only through the page, and a search with no page finds only unpaged users.
    EXPECT_EQ(root->FindTextureUser(f.texture, nullptr, -1), nullptr) << "only paged users";

    // Paged materials mark their page and unpaged ones mark their texture.
    root->MarkUsedTextures();
    EXPECT_TRUE(f.page.used);
    EXPECT_TRUE(loose->used);
    EXPECT_FALSE(f.texture->used) << "a paged texture marks its page";

    EXPECT_TRUE(a->MaterialHasTexCoords(0));
    // b's material 0 sits at (0, 0), which counts as no coordinates; index 7 is past the material
    // count.
    EXPECT_FALSE(b->MaterialHasTexCoords(0));
    EXPECT_FALSE(b->MaterialHasTexCoords(7));
    EXPECT_TRUE(a->MaterialTexCoordsInRange(0));
    // u = 2.0 lies outside the 0 to 1 range, and index -1 is refused.
    EXPECT_FALSE(b->MaterialTexCoordsInRange(1));
    EXPECT_FALSE(b->MaterialTexCoordsInRange(-1));
}

} // namespace
