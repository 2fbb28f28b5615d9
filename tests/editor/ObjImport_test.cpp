// Wavefront OBJ files through the model import dispatcher.
#include "tests/editor/ImportTestUtil.h"

#include "GAMES/Rulo2/editor/import/ObjImport.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/ModelImport.h"
#include "GAMES/Rulo2/world/ModelListServices.h"

using namespace importtest;

namespace {

class ObjImportTest : public ImportTest
{
protected:
    // Imports through the dispatcher, as every caller of the program does.
    std::unique_ptr<CRootNode> Import(const std::string& name, const std::string& text)
    {
        return std::unique_ptr<CRootNode>(ImportModelFile(Write(name, text).c_str()));
    }
};

void ExpectVertex(const MeshVertex& v, CVector position, CVector normal, float u, float w)
{
    EXPECT_FLOAT_EQ(v.x, position.x);
    EXPECT_FLOAT_EQ(v.y, position.y);
    EXPECT_FLOAT_EQ(v.z, position.z);
    EXPECT_FLOAT_EQ(v.nx, normal.x);
    EXPECT_FLOAT_EQ(v.ny, normal.y);
    EXPECT_FLOAT_EQ(v.nz, normal.z);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, w);
}

const char* const kTriangle = "v 1 2 3\n"
                              "v 4 5 6\n"
                              "v 7 8 10\n"
                              "vt 0.1 0.2\n"
                              "vt 0.3 0.4\n"
                              "vt 0.5 0.6\n"
                              "vn 1 0 0\n"
                              "vn 0 1 0\n"
                              "vn 0 0 1\n";

TEST_F(ObjImportTest, AFaceGivesNewVerticesStoredAsYZX)
{
    auto root = Import("tri.obj", std::string(kTriangle) + "g Tri\nf 1/1/1 2/2/2 3/3/3\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(Name(root.get()), "tri");
    auto meshes = Meshes(root->FirstModelChild());
    ASSERT_EQ(meshes.size(), 1u);
    CMeshNode* m = meshes[0];
    EXPECT_EQ(Name(m), "Tri");
    ASSERT_EQ(m->vertexCount, 3);
    EXPECT_EQ(m->triangleCount, 1);
    EXPECT_EQ(m->materialCount, 1);
    ExpectVertex(m->vertices[0], {2, 3, 1}, {0, 0, 1}, 0.1f, 0.2f);
    ExpectVertex(m->vertices[1], {5, 6, 4}, {1, 0, 0}, 0.3f, 0.4f);
    ExpectVertex(m->vertices[2], {8, 10, 7}, {0, 1, 0}, 0.5f, 0.6f);
    EXPECT_EQ(m->indices[0], 0);
    EXPECT_EQ(m->indices[1], 1);
    EXPECT_EQ(m->indices[2], 2);
    ExpectSavesAndLoads(root.get(), Path("tri.tmf"));
}

// An exporter of a locale with a decimal comma writes "1,5": one and a half, not 1. A value no
// float holds refuses the file with its line and column (it stood as 0 or as its leading digits).
TEST_F(ObjImportTest, NumbersAreReadWholeOrTheFileIsRefusedWithTheirPlace)
{
    auto root = Import("komma.obj", "v 0 0 0\nv 1,5 0 0\nv 0 -2,25 0\nf 1 2 3\n");
    ASSERT_TRUE(root);
    auto meshes = Meshes(root->FirstModelChild());
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0]->vertexCount, 3);
    EXPECT_FLOAT_EQ(meshes[0]->vertices[1].z, 1.5f);
    EXPECT_FLOAT_EQ(meshes[0]->vertices[2].x, -2.25f);
    const struct
    {
        const char* text;
        const char* found;
    } refused[] = {
        {"v 0 0 0\nv 1 nan 0\nv 0 1 0\nf 1 2 3\n",
         ":2:5: 'nan' is no finite number (an exporter's NaN or infinity)"},
        {"v 0 0 0\nv 1 0 0\nvn 0 0 1.#INF00\nf 1 2 3\n",
         ":3:8: '1.#INF00' is no finite number (an exporter's NaN or infinity)"},
        {"v 0 0 0\nvt 0.5 1e39\nf 1 1 1\n", ":2:8: '1e39' is larger than a float holds"},
        {"v 0 0 0\nv zwei 0 0\nf 1 2 1\n", ":2:3: 'zwei' is no number"},
    };
    for (const auto& r : refused) {
        const std::string path = Write("refused.obj", r.text);
        std::string why;
        EXPECT_EQ(ImportModelFile(path.c_str(), &why), nullptr) << r.text;
        EXPECT_EQ(why, path + r.found) << r.text;
    }
}

// Forms of one face line that must read alike: empty fields, runs of
// blanks and tabs, a CR before the line feed or at the very end.
TEST_F(ObjImportTest, BlanksAndLineEndsMakeNoFields)
{
    const char* const lines[] = {
        "f 1//1 2//2 3//3\n",
        "f  1//1\t 2//2   3//3 \n",
        "f 1//1 2//2 3//3\r\n",
        "f 1//1 2//2 3//3\r",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        auto root = Import("faces.obj", std::string(kTriangle) + line);
        ASSERT_TRUE(root);
        auto meshes = Meshes(root->FirstModelChild());
        ASSERT_EQ(meshes.size(), 1u);
        ASSERT_EQ(meshes[0]->vertexCount, 3);
        EXPECT_EQ(meshes[0]->triangleCount, 1);
        ExpectVertex(meshes[0]->vertices[0], {2, 3, 1}, {0, 0, 1}, 0, 0);
        ExpectVertex(meshes[0]->vertices[2], {8, 10, 7}, {0, 1, 0}, 0, 0);
    }
    EXPECT_FALSE(Logged("left out"));
}

// A corner is read by its slashes: position only, position/texture, position//normal or all
// three; what a corner does not name is left at zero, and missing normals are computed.
TEST_F(ObjImportTest, EveryFormOfACornerIsReadByItsSlashes)
{
    struct Case
    {
        const char* line;
        bool textures, normals;
    };
    const Case cases[] = {
        {"f 1 2 3\n", false, false},         {"f 1/1 2/2 3/3\n", true, false},
        {"f 1//1 2//2 3//3\n", false, true}, {"f 1/1/1 2/2/2 3/3/3\n", true, true},
        {"f\t1/1\t2/2 3/3\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto root = Import("forms.obj", std::string(kTriangle) + c.line);
        ASSERT_TRUE(root);
        auto meshes = Meshes(root->FirstModelChild());
        ASSERT_EQ(meshes.size(), 1u);
        CMeshNode* m = meshes[0];
        ASSERT_EQ(m->vertexCount, 3);
        EXPECT_EQ(m->triangleCount, 1);
        EXPECT_FLOAT_EQ(m->vertices[0].x, 2);
        EXPECT_FLOAT_EQ(m->vertices[1].y, 6);
        EXPECT_FLOAT_EQ(m->vertices[2].z, 7);
        EXPECT_FLOAT_EQ(m->vertices[1].u, c.textures ? 0.3f : 0.0f);
        EXPECT_FLOAT_EQ(m->vertices[2].v, c.textures ? 0.6f : 0.0f);
        if (c.normals) {
            EXPECT_FLOAT_EQ(m->vertices[0].nx, 0);
            EXPECT_FLOAT_EQ(m->vertices[0].nz, 1);
        }
        for (int i = 0; i < 3; ++i) {
            const MeshVertex& v = m->vertices[i];
            EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-5f) << i;
        }
    }
    EXPECT_FALSE(Logged("left out"));
}

TEST_F(ObjImportTest, ACornerOfMoreThanThreeIndicesLeavesOutItsFace)
{
    auto root = Import("four.obj", std::string(kTriangle) + "f 1/1/1/1 2/2/2 3/3/3\nf 1 2 3\n");
    ASSERT_TRUE(root);
    auto meshes = Meshes(root->FirstModelChild());
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->triangleCount, 1);
    EXPECT_TRUE(Logged("four.obj:10:3: face left out: '1/1/1/1' has more than three indices"));
}

TEST_F(ObjImportTest, EachRunOfFacesIsAMeshIndexedFromTheFirstVertex)
{
    auto root = Import("two.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                  "g first\nf 1//1 2//1 3//1\n"
                                  "v 0 0 5\nv 1 0 5\nv 0 1 5\n"
                                  "vn 0 0 1\n"
                                  "g second\nf 4//1 5//1 6//1\n");
    ASSERT_TRUE(root);
    auto meshes = Meshes(root->FirstModelChild());
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(Name(meshes[0]), "first");
    EXPECT_EQ(Name(meshes[1]), "second");
    ASSERT_EQ(meshes[1]->vertexCount, 3);
    // Position 4 of the file is (0, 0, 5): stored as (0, 5, 0).
    ExpectVertex(meshes[1]->vertices[0], {0, 5, 0}, {0, 1, 0}, 0, 0);
    ExpectSavesAndLoads(root.get(), Path("two.tmf"));
}

// Exporters write a part's "g" (or only its "o") before its positions: each mesh is named by the
// group its faces belong to, or their object (the first mesh took the second's name, the last
// came in "unnamed"). Faces of two groups in one run are two meshes.
TEST_F(ObjImportTest, MeshesAreNamedByTheirFacesGroupOrObject)
{
    const struct
    {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"g Deckel\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng Boden\nv 0 0 5\nv 1 0 5\nv 0 1 5\nf 4 5 6\n",
         {"Deckel", "Boden"}},
        {"o Deckel\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\no Boden\nv 0 0 5\nv 1 0 5\nv 0 1 5\nf 4 5 6\n",
         {"Deckel", "Boden"}},
        {"o Fass\nv 0 0 0\nv 1 0 0\nv 0 1 0\ng Deckel\nf 1 2 3\ng Boden\nf 3 2 1\n", {"Deckel", "Boden"}},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", {""}},
    };
    for (const auto& c : cases) {
        auto root = Import("parts.obj", c.text);
        ASSERT_TRUE(root) << c.text;
        std::vector<std::string> names;
        for (CMeshNode* m : Meshes(root->FirstModelChild()))
            names.push_back(Name(m) == "unnamed" ? "" : Name(m));
        EXPECT_EQ(names, c.names) << c.text;
    }
}

TEST_F(ObjImportTest, NegativeIndicesCountBackFromTheEndOfTheirList)
{
    auto root = Import("relative.obj", std::string(kTriangle) + "f -3/-1/-2 -2/-2/-2 -1/-3/-2\n");
    ASSERT_TRUE(root);
    auto meshes = Meshes(root->FirstModelChild());
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0]->vertexCount, 3);
    ExpectVertex(meshes[0]->vertices[0], {2, 3, 1}, {1, 0, 0}, 0.5f, 0.6f);
    ExpectVertex(meshes[0]->vertices[2], {8, 10, 7}, {1, 0, 0}, 0.1f, 0.2f);
}

TEST_F(ObjImportTest, BadIndicesLeaveOutTheFaceOrTheirValue)
{
    // Line 10: position 9 does not exist: the face goes. Line 11: texture 7
    // and normal 0 do not exist: corners without them, normals computed.
    auto root = Import("bad.obj", std::string(kTriangle) + "f 1/1/1 9/2/2 3/3/3\n"
                                                           "f 1/7/0 2//-9 3/1/5\n");
    ASSERT_TRUE(root);
    auto meshes = Meshes(root->FirstModelChild());
    ASSERT_EQ(meshes.size(), 1u);
    CMeshNode* m = meshes[0];
    ASSERT_EQ(m->vertexCount, 3);
    EXPECT_EQ(m->triangleCount, 1);
    EXPECT_FLOAT_EQ(m->vertices[0].u, 0.0f);
    EXPECT_FLOAT_EQ(m->vertices[2].u, 0.1f);
    for (int i = 0; i < 3; ++i) {
        const MeshVertex& v = m->vertices[i];
        EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-5f) << "computed normal " << i;
    }
    EXPECT_TRUE(Logged("bad.obj:10:9: face left out: position index 9 outside the 3 positions"));
    EXPECT_TRUE(Logged("bad.obj:11:3: texture index 7 outside the 3 in the file"));
}

// Files are told by their statements: comments, blank lines and any statement of the format
// may come before the first position; anything else, or no position at all, is no OBJ file.
TEST_F(ObjImportTest, FilesAreToldByTheirStatements)
{
    for (const char* text : {"# comment\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "v\t1 2 3\n",
                             "vn 0 0 1\nv 0 0 0\n", "\n  # made by hand\nmtllib a.mtl\no box\nv 0 0 0\n"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(Import("obj.obj", text), nullptr);
    }
    for (const char* text : {"", "# only a comment\n", "hello\nv 0 0 0\n", "vn 0 0 1\nf 1 2 3\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Import("other.obj", text), nullptr);
    }
}

TEST_F(ObjImportTest, ReplaceModelTakesAnObj)
{
    auto* entry = new CModelEntry;
    entry->SetName("old");
    entry->model = new CRootNode();
    ModelListRoot->AddChild(entry);
    ASSERT_TRUE(ReplaceModelFromFile(
        entry, Write("Crate.obj", std::string(kTriangle) + "f 1//1 2//2 3//3\n").c_str()));
    EXPECT_STREQ(entry->GetName(), "Crate");
    ASSERT_EQ(Meshes(entry->model->FirstModelChild()).size(), 1u);
    EXPECT_EQ(entry->model->triangleCount, 1u);
}

TEST_F(ObjImportTest, FilesOfAnotherProgram)
{
    // A number with a tail ("3.1+e2") is none: the file is refused with its place (it was read by
    // its leading part, and only logged).
    const std::string formats = PackageFile("/usr/share/assimp/models/OBJ/number_formats.obj");
    std::string why;
    EXPECT_EQ(ImportModelFile(formats.c_str(), &why), nullptr);
    EXPECT_EQ(why, formats + ":11:14: '3.1+e2' is no number");
    // Numbers in every other form, the tails written as exponents; the face "f 1 2 4" is a
    // triangle of positions 1, 2 and 4.
    std::ifstream in(formats, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    for (const char* tail : {"1+e2", "1-e2"})
        for (size_t at = text.find(tail); at != std::string::npos; at = text.find(tail, at))
            text.replace(at, 4, std::string("1e") + tail[1] + "2");
    auto root = Import("number_formats.obj", text);
    ASSERT_TRUE(root);
    auto meshes = Meshes(root->FirstModelChild());
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0]->vertexCount, 3);
    EXPECT_EQ(meshes[0]->triangleCount, 1);
    // Position 4 of the file is (-1, -2, -3): stored as (-2, -3, -1).
    EXPECT_FLOAT_EQ(meshes[0]->vertices[2].x, -2.0f);
    EXPECT_FLOAT_EQ(meshes[0]->vertices[2].z, -1.0f);
    EXPECT_FALSE(Logged("left out")) << Log();
    // A comment first, then an object name, a material and six quads of positions only.
    root.reset(ImportModelFile(PackageFile("/usr/share/assimp/models/OBJ/box.obj").c_str()));
    ASSERT_TRUE(root);
    meshes = Meshes(root->FirstModelChild());
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->vertexCount, 24);
    EXPECT_EQ(meshes[0]->triangleCount, 12);
    EXPECT_FALSE(Logged("left out")) << Log();
}

} // namespace
