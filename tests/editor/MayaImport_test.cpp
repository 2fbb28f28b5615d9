// Maya ASCII scenes through the model import dispatcher.
#include "tests/editor/ImportTestUtil.h"

#include <cstring>

#include "GAMES/Rulo2/editor/import/MayaImport.h"
#include "GAMES/Rulo2/world/CLocatorNode.h"
#include "GAMES/Rulo2/world/ModelImport.h"

using namespace importtest;

namespace {

const char* const kHeader = "//Maya ASCII 3.0 scene\n"
                            "//Name: cube.ma\n"
                            "requires maya \"3.0\";\n"
                            "currentUnit -linear centimeter -angle degree -time film;\n";

// One triangle from three edges (0 = (0, 1), 1 = (2, 1), 2 = (2, 0)) with
// texture points, below a transform; `transform` adds the transform's own
// statements. The points are split over two lines.
std::string Triangle(const std::string& transform = "", const std::string& mesh = "")
{
    // The face "f 3 0 -2 2" walks edge 0 from point 0 to 1, edge 1 backwards (the minus) from 1 to
    // 2, and edge 2 from 2 to 0, so its corners are 0, 1, 2 at (0,0,0), (1,0,0) and (0,1,0).
    // `transform` lands between the two createNode lines and so belongs to the transform. `mesh`
    // lands just before the face list, so it belongs to the mesh. Without them the text is seven
    // lines.
    return "createNode transform -name \"pCube1\";\n" + transform +
           "createNode mesh -name \"pCubeShape1\" -parent \"pCube1\";\n"
           "\tsetAttr -size 3 \".vrts[0:2]\"  0 0 0 1 0 0\n"
           "\t\t 0 1 0;\n"
           "\tsetAttr -size 3 \".edge[0:2]\"  0 1 0 2 1 0 2 0 0;\n"
           "\tsetAttr -size 3 \".uvpt[0:2]\" 0 0 1 0 0 1;\n" +
           mesh + "\tsetAttr -size 1 \".face[0]\" -type \"polyFaces\" f 3 0 -2 2 mf 3 0 1 2;\n";
}

class MayaImportTest : public ImportTest
{
protected:
    // Writes the text to a file of that name with Write and imports it through the dispatcher; the
    // pointer holds the returned root, which is null on refusal. The name matters: the root takes
    // the file's name without its extension, so "scene.ma" gives a root named "scene".
    std::unique_ptr<CRootNode> Import(const std::string& text, const std::string& name = "scene.ma")
    {
        return std::unique_ptr<CRootNode>(ImportModelFile(Write(name, text).c_str()));
    }
    // Takes the meshes Meshes finds under the root's first model child and yields one only when
    // there is exactly one. A later ASSERT_TRUE therefore fails alike for no mesh and for two.
    static CMeshNode* OnlyMesh(CRootNode* root)
    {
        const auto meshes = Meshes(root->FirstModelChild());
        return meshes.size() == 1 ? meshes[0] : nullptr;
    }
};

// A scene whose transform is named like its file ("pCube1.ma"): the transform keeps its mesh,
// its place and its key frames (the root, named after the file, took them), and a number no
// float holds refuses the scene with its line and column.
TEST_F(MayaImportTest, ANodeNamedLikeItsFileIsTheScenesNode)
{
    auto root = Import(std::string("//Maya ASCII 3.0 scene\n") +
                           Triangle("\tsetAttr \".translate\" -type \"double3\" 0 2 0 ;\n") +
                           "createNode animCurveTL -name \"pCube1_translateX\";\n"
                           "\tsetAttr -size 2 \".keyTimeValue[0:1]\"  0 0 24 1;\n",
                       "pCube1.ma");
    ASSERT_TRUE(root);
    const auto top = Children(root.get());
    ASSERT_EQ(top.size(), 1u);
    // There is one child only: the transform is kept as its own frame under the root, although
    // both now carry the name pCube1.
    ASSERT_EQ(top[0]->modelKind, CModelNode::KIND_FRAME);
    auto* frame = static_cast<CFrameNode*>(top[0]);
    EXPECT_EQ(Name(frame), "pCube1");
    EXPECT_FLOAT_EQ(frame->translation.y, 2.0f);
    EXPECT_TRUE(frame->animation);
    ASSERT_EQ(Children(frame).size(), 1u);
    EXPECT_EQ(Children(frame)[0]->modelKind, CModelNode::KIND_MESH);

    const std::string path =
        Write("nan.ma", std::string("//Maya ASCII 3.0 scene\n") +
                            Triangle("\tsetAttr \".translate\" -type \"double3\" 0 -1.#IND 0 ;\n"));
    std::string why;
    EXPECT_EQ(ImportModelFile(path.c_str(), &why), nullptr);
    // Columns count from 1, with the tab as one column. The tab, setAttr, the quoted attribute,
    // -type, the quoted type and the first 0, with their spaces, fill columns 1 to 40, so the
    // token starts at column 41.
    EXPECT_EQ(why, path + ":3:41: '-1.#IND' is no finite number (an exporter's NaN or infinity)");
}

// An index in brackets is read whole wherever a scene writes one: an attribute's index or range, a
// component list's faces, a connection's object group, the point a curve moves. One that is no whole
// number refuses the scene with its line and column (its leading digits were taken: "2x" as 2).
TEST_F(MayaImportTest, BracketIndicesAreReadWhole)
{
    const std::string quad = "createNode mesh -name \"quadShape\";\n"
                             "\tsetAttr -size 3 \".vrts[0:2]\" 0 0 0 1 0 0 0 1 0;\n"
                             "\tsetAttr -size 3 \".edge[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
                             "\tsetAttr -size 1 \".face[0]\" -type \"polyFaces\" f 3 0 1 2;\n";
    const struct
    {
        std::string statements; // after the header (lines 1 to 4)
        const char* refusal;    // empty: imported
    } cases[] = {
        {"createNode mesh -name \"quadShape\";\n\tsetAttr -size 3 \".vrts[0:2x]\" 0 0 0 1 0 0 0 1 0;\n",
         ":6:27: the index of '.vrts[0:2x]': '2x' is no number"},
        {"createNode mesh -name \"quadShape\";\n\tsetAttr -size 3 \".vrts[0:2\" 0 0 0 1 0 0 0 1 0;\n",
         ":6:24: '.vrts[0:2': an index without its ']'"},
        {quad + "\tsetAttr \".instObjGroups[0].objectGroups[0].objectGrpCompList\" -type \"componentList\" 1 "
                "\"f[0:1q]\";\n",
         ":9:93: the index of 'f[0:1q]': '1q' is no number"},
        {quad + "\tsetAttr \".instObjGroups[0].objectGroups[1.5].objectGrpCompList\" -type "
                "\"componentList\" 1 \"f[0]\";\n",
         ":9:42: the index of '.instObjGroups[0].objectGroups[1.5].objectGrpCompList': '1.5' is no whole "
         "number"},
        {quad + "createNode shadingEngine -name \"blueSG\";\n"
                "connectAttr \"quadShape.instObjGroups[0].objectGroups[1x]\" \"blueSG.dagSetMembers\";\n",
         ":10:54: the index of 'quadShape.instObjGroups[0].objectGroups[1x]': '1x' is no number"},
        {quad + "createNode animCurveTL -name \"quadShape_pnts1xpntx\";\n"
                "\tsetAttr -size 1 \".keyTimeValue[0]\" 0 1;\n",
         ":9:45: the point of curve 'quadShape_pnts1xpntx': '1x' is no number"},
        {quad + "createNode animCurveTL -name \"quadShape_pnts[2]pntx\";\n"
                "\tsetAttr -size 1 \".keyTimeValue[0]\" 0 1;\n",
         ""},
    };
    // SCOPED_TRACE adds the case's statements to any failure, since all cases share this loop and
    // one file name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statements);
        // Every case overwrites index.ma, so each expected message starts with the same path.
        const std::string path = Write("index.ma", std::string(kHeader) + c.statements);
        std::string why;
        std::unique_ptr<CRootNode> root(ImportModelFile(path.c_str(), &why));
        // An empty refusal marks a case that must import, and the reason is printed if it does
        // not. The last case writes the point in brackets, "pnts[2]", and is taken. "pnts1xpntx"
        // in the case before is refused at column 45, where the point starts after
        // "quadShape_pnts".
        if (!*c.refusal) {
            EXPECT_TRUE(root) << why;
            continue;
        }
        EXPECT_FALSE(root);
        EXPECT_EQ(why, path + c.refusal);
    }
}

// Calls ImportMayaAscii directly rather than the dispatcher. Blank lines and tabs before the
// signature are passed over, but spaces are not, and "Maya ASCII" must be followed by a space.
// These scenes have no units line, so a scene without one is taken.
TEST_F(MayaImportTest, TheHeaderLineDecides)
{
    const struct
    {
        const char* head;
        bool taken;
    } cases[] = {
        {"//Maya ASCII 3.0 scene\n", true},     {"\n\n//Maya ASCII 3.0 scene\n", true},
        {"\t\t//Maya ASCII 3.0 scene\n", true}, {"  //Maya ASCII 3.0 scene\n", false},
        {"//Maya ASCII3.0 scene\n", false},     {"//Maya Binary 3.0 scene\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        std::unique_ptr<CRootNode> root(
            ImportMayaAscii(Write("head.ma", std::string(c.head) + Triangle()).c_str()));
        EXPECT_EQ(root != nullptr, c.taken);
    }
}

// Each case sends one units line. Only the full centimetre, degree and film line is taken; each of
// the other four, the short flag -l included, makes the import return no root.
TEST_F(MayaImportTest, OnlyCentimetresDegreesAndFilmFramesAreTaken)
{
    const struct
    {
        const char* units;
        bool taken;
    } cases[] = {
        {"currentUnit -linear centimeter -angle degree -time film;\n", true},
        {"currentUnit -l centimeter;\n", false},
        {"currentUnit -linear meter;\n", false},
        {"currentUnit -angle radian;\n", false},
        {"currentUnit -time ntsc;\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        // The log is cleared so each case's messages stand on their own.
        ClearLog();
        auto root = Import(std::string("//Maya ASCII 3.0 scene\n") + c.units + Triangle());
        EXPECT_EQ(root != nullptr, c.taken);
    }
}

// Besides the triangle, the scene carries a red lambert, a shading group, a key-frame curve on
// translateX, a nurbsSurface with an attribute, and a nurbsCurve. Three connectAttr lines tie the
// curve, the material and the mesh's object groups together.
TEST_F(MayaImportTest, ATriangleFromEdgesWithMaterialAnimationAndAxes)
{
    const std::string scene = std::string(kHeader) +
                              Triangle("\tsetAttr \".translate\" -type \"double3\" 1 2 3 ;\n"
                                       "\tsetAttr -keyable off \".visibility\";\n") +
                              "createNode lambert -name \"lambert2\";\n"
                              "\tsetAttr \".color\" -type \"float3\" 1 0 0 ;\n"
                              "createNode shadingEngine -name \"lambert2SG\";\n"
                              "createNode animCurveTL -name \"pCube1_translateX\";\n"
                              "\tsetAttr \".tangentType\" 9;\n"
                              "\tsetAttr -size 2 \".keyTimeValue[0:1]\"  0 0 24 1;\n"
                              "createNode nurbsSurface -name \"skipped\";\n"
                              "\tsetAttr \".whatever\" 1;\n"
                              "createNode nurbsCurve -name \"curve1\";\n"
                              "connectAttr \"pCube1_translateX.output\" \"pCube1.translateX\";\n"
                              "connectAttr \"lambert2.outColor\" \"lambert2SG.surfaceShader\";\n"
                              "connectAttr \"pCubeShape1.instObjGroups\" \"lambert2SG.dagSetMembers\";\n";
    auto root = Import(scene);
    ASSERT_TRUE(root);
    // The root is named after "scene.ma" without its extension.
    EXPECT_EQ(Name(root.get()), "scene");
    const auto top = Children(root.get());
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(top[0]->modelKind, CModelNode::KIND_FRAME);
    auto* frame = static_cast<CFrameNode*>(top[0]);
    EXPECT_EQ(Name(frame), "pCube1");
    EXPECT_FLOAT_EQ(frame->translation.y, 2.0f);
    // Element 14 of the local matrix carries the translate's z, 3, next to the y read above.
    EXPECT_FLOAT_EQ(frame->localMatrix[14], 3.0f);

    // Keys at frames 0 and 24: 0 and 1 second, on translate x.
    ASSERT_TRUE(frame->animation);
    // The keys read as both times first, then both values. Frame 24 at film's 24 frames a second
    // is 1 second, at index 1, and index 3 is the second value, 1.
    ASSERT_EQ(frame->animation->keyCount[CHANNEL_TX], 2u);
    EXPECT_FLOAT_EQ(frame->animation->keys[CHANNEL_TX][0], 0.0f);
    EXPECT_FLOAT_EQ(frame->animation->keys[CHANNEL_TX][1], 1.0f);
    EXPECT_FLOAT_EQ(frame->animation->keys[CHANNEL_TX][3], 1.0f);
    // easing is 1 with the curve's tangentType set to 9 in the scene.
    EXPECT_EQ(frame->animation->easing, 1);

    CMeshNode* mesh = OnlyMesh(root.get());
    ASSERT_TRUE(mesh);
    // Three points and one three-edge face give three vertices and one triangle. No point needs a
    // second texture point here.
    ASSERT_EQ(mesh->vertexCount, 3);
    ASSERT_EQ(mesh->triangleCount, 1);
    // f 3 0 -2 2: the corners 0, 1, 2.
    EXPECT_EQ(mesh->indices[0], 0);
    EXPECT_EQ(mesh->indices[1], 1);
    EXPECT_EQ(mesh->indices[2], 2);
    // Each vertex takes the texture point the mf list gives its corner: corner 1 gets (1, 0) and
    // corner 2 gets (0, 1). For the normal checked next, b - a = (1,0,0) and c - b = (-1,1,0);
    // their cross product (0,0,1), reversed, gives a z of -1.
    EXPECT_FLOAT_EQ(mesh->vertices[1].u, 1.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[2].v, 1.0f);
    // (b - a) x (c - b) is +z; normals are the reversed sum.
    EXPECT_FLOAT_EQ(mesh->vertices[0].nz, -1.0f);
    // The single material comes from lambert2 through lambert2SG; its first three colour values
    // are the ".color" 1 0 0.
    ASSERT_EQ(mesh->materialCount, 1);
    const float* colour = mesh->materials[0].surface->colour;
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    EXPECT_FLOAT_EQ(colour[4], 1.0f);

    // The root turns Maya's axes: the point (1, 2, 3) ends at (-1, 3, -2).
    CVector p(1, 2, 3);
    // By these numbers the file matrix sends x to -x, puts the old z in y and puts the old y,
    // negated, in z.
    p.transform(root->fileMatrix);
    EXPECT_NEAR(p.x, -1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 3.0f, 1e-6f);
    EXPECT_NEAR(p.z, -2.0f, 1e-6f);

    // Only nurbsCurve is reported; the nurbsSurface node and its ".whatever" statement leave
    // nothing in the log.
    EXPECT_TRUE(Logged("Unknown node-type 'nurbsCurve'"));
    EXPECT_FALSE(Logged("nurbsSurface"));
    EXPECT_FALSE(Logged("whatever"));
    // The imported tree is written to scene.tmf and read back by the shared helper.
    ExpectSavesAndLoads(root.get(), Path("scene.tmf"));
}

TEST_F(MayaImportTest, ACrLfCopyImportsLikeTheOriginal)
{
    std::string scene = std::string(kHeader) + Triangle();
    std::string crlf;
    // Each newline becomes CR LF; every other character is copied as it is.
    for (char c : scene)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Different file names keep the two imports from writing over each other's file.
    auto a = Import(scene, "unix.ma");
    auto b = Import(crlf, "dos.ma");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    CMeshNode* ma = OnlyMesh(a.get());
    CMeshNode* mb = OnlyMesh(b.get());
    ASSERT_TRUE(ma && mb);
    ASSERT_EQ(ma->vertexCount, mb->vertexCount);
    ASSERT_EQ(ma->indexCount, mb->indexCount);
    // memcmp compares each vertex's bytes, so positions, texture points and normals must match
    // exactly, not only nearly.
    for (int i = 0; i < ma->vertexCount; ++i)
        EXPECT_EQ(std::memcmp(&ma->vertices[i], &mb->vertices[i], sizeof(MeshVertex)), 0) << i;
}

// The winding turns for ".opposite" and for each mirrored axis of the parent.
TEST_F(MayaImportTest, MirroredParentsAndOppositeTurnTheWinding)
{
    // A negative scale on one axis mirrors the triangle and ".opposite" flips it. Either alone
    // reverses the winding; both together cancel out, and so do two mirrored axes (x and y).
    const struct
    {
        const char* scale;
        const char* opposite;
        bool reversed;
    } cases[] = {
        {"", "", false},
        {"\tsetAttr \".scale\" -type \"double3\" -1 1 1 ;\n", "", true},
        {"", "\tsetAttr \".opposite\" yes;\n", true},
        {"\tsetAttr \".scale\" -type \"double3\" -1 1 1 ;\n", "\tsetAttr \".opposite\" yes;\n", false},
        {"\tsetAttr \".scale\" -type \"double3\" -1 -1 1 ;\n", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scale) + c.opposite);
        // The scale goes into the transform, and ".opposite" into the mesh just before its face
        // list.
        auto root = Import(std::string(kHeader) + Triangle(c.scale, c.opposite));
        ASSERT_TRUE(root);
        CMeshNode* mesh = OnlyMesh(root.get());
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->indexCount, 3);
        // Unreversed the corners read 0, 1, 2; reversed they read 0, 2, 1, with corner 0 staying
        // first.
        EXPECT_EQ(mesh->indices[1], c.reversed ? 2 : 1);
        EXPECT_EQ(mesh->indices[2], c.reversed ? 1 : 2);
    }
}

// Two object groups give two materials; shading groups colour each one and a
// file texture names the material's texture.
TEST_F(MayaImportTest, ObjectGroupsBecomeMaterials)
{
    // Face 0 walks edges 0, 1, 2 (points 0, 1, 2). Face 1 walks edge 2 backwards, then edges 3 and
    // 4, giving points 0, 2, 3. Group 0 holds face 0 and group 1 holds face 1; only group 1 is
    // connected to blueSG, whose blinn takes its colour input from the file node bricks.
    const std::string scene =
        std::string(kHeader) +
        "createNode transform -name \"quad\";\n"
        "createNode mesh -name \"quadShape\" -parent \"quad\";\n"
        "\tsetAttr \".instObjGroups[0].objectGroups[0].objectGrpCompList\" -type \"componentList\" 1 "
        "\"f[0]\";\n"
        "\tsetAttr \".instObjGroups[0].objectGroups[1].objectGrpCompList\" -type \"componentList\" 1 "
        "\"f[1]\";\n"
        "\tsetAttr \".instObjGroups[0].objectGroups[1].objectGroupId\" 7;\n"
        "\tsetAttr -size 4 \".vrts[0:3]\" 0 0 0 1 0 0 1 1 0 0 1 0;\n"
        "\tsetAttr -size 5 \".edge[0:4]\" 0 1 0 1 2 0 2 0 0 2 3 0 3 0 0;\n"
        "\tsetAttr -size 4 \".uvpt[0:3]\" 0 0 1 0 1 1 0 1;\n"
        "\tsetAttr -size 2 \".face[0:1]\" -type \"polyFaces\" f 3 0 1 2 mf 3 0 1 2 f 3 -3 3 4 mf 3 3 2 3;\n"
        "createNode blinn -name \"blue\";\n"
        "\tsetAttr \".color\" -type \"float3\" 0 0 1 ;\n"
        "\tsetAttr \".transparency\" -type \"float3\" 0.25 0.25 0.25 ;\n"
        "\tsetAttr \".shininess\" 3;\n"
        "createNode shadingEngine -name \"blueSG\";\n"
        "createNode file -name \"bricks\";\n"
        "\tsetAttr \".fileTextureName\" -type \"string\" \"C:/maps/bricks.tga\";\n"
        "connectAttr \"blue.outColor\" \"blueSG.surfaceShader\";\n"
        "connectAttr \"bricks.outColor\" \"blue.color\";\n"
        "connectAttr \"quadShape.instObjGroups[0].objectGroups[1]\" \"blueSG.dagSetMembers\";\n";
    auto root = Import(scene);
    ASSERT_TRUE(root);
    CMeshNode* mesh = OnlyMesh(root.get());
    ASSERT_TRUE(mesh);
    // There is one material for each object group, in group order.
    ASSERT_EQ(mesh->materialCount, 2);
    // Points 0 and 2 are in both faces but under different materials, so the vertex count checked
    // next is 3 + 3 = 6 rather than 4.
    EXPECT_EQ(mesh->triangleCount, 2);
    // Each material has its own copy of the three corners it uses.
    EXPECT_EQ(mesh->vertexCount, 6);
    // Group 0 has no shading group and gets a grey material, with 0.5 as its first colour value
    // and no texture.
    const float* grey = mesh->materials[0].surface->colour;
    EXPECT_FLOAT_EQ(grey[0], 0.5f);
    EXPECT_TRUE(mesh->materials[0].textureName.empty());
    const float* blue = mesh->materials[1].surface->colour;
    EXPECT_FLOAT_EQ(blue[0], 0.0f);
    EXPECT_FLOAT_EQ(blue[2], 1.0f);
    EXPECT_FLOAT_EQ(blue[3], 0.25f);
    // The texture name is the file node's fileTextureName exactly as written, drive letter and
    // forward slashes included.
    EXPECT_EQ(mesh->materials[1].textureName, "C:/maps/bricks.tga");
    // The blinn's ".shininess" is a parameter the material reader does not know: it is logged and
    // the material is still imported.
    EXPECT_TRUE(Logged("Unknown parameter '.shininess' in MaterialNode 'blue'"));
    ExpectSavesAndLoads(root.get(), Path("groups.tmf"));
}

TEST_F(MayaImportTest, APointWithTwoTexturePointsIsCopiedOnce)
{
    // Face 0 uses texture points 0, 1, 2 for points 0, 1, 2. Faces 1 and 2 both cover points 0, 2,
    // 3, with texture points 3, 2, 3.
    const std::string scene = std::string(kHeader) +
                              "createNode mesh -name \"quadShape\";\n"
                              "\tsetAttr -size 4 \".vrts[0:3]\" 0 0 0 1 0 0 1 1 0 0 1 0;\n"
                              "\tsetAttr -size 5 \".edge[0:4]\" 0 1 0 1 2 0 2 0 0 2 3 0 3 0 0;\n"
                              "\tsetAttr -size 4 \".uvpt[0:3]\" 0 0 1 0 1 1 0 1;\n"
                              "\tsetAttr -size 3 \".face[0:2]\" -type \"polyFaces\" f 3 0 1 2 mf 3 0 1 2 "
                              "f 3 -3 3 4 mf 3 3 2 3 f 3 -3 3 4 mf 3 3 2 3;\n";
    auto root = Import(scene);
    ASSERT_TRUE(root);
    CMeshNode* mesh = OnlyMesh(root.get());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->triangleCount, 3);
    // Point 0 has texture point 0 in the first face and 3 in the others.
    ASSERT_EQ(mesh->vertexCount, 5);
    // Points 0 to 3 get one vertex each. Point 0 gets one copy, vertex 4, which faces 1 and 2
    // share because both pair it with texture point 3. Point 2 has texture point 2 in every face
    // and needs no copy. The copy keeps point 0's position and normal and takes texture point 3,
    // (0, 1).
    EXPECT_FLOAT_EQ(mesh->vertices[4].x, 0.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[4].v, 1.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[4].nz, mesh->vertices[0].nz);
    // Indices 3 and 6 are the first corners of faces 1 and 2, and both are the copy.
    EXPECT_EQ(mesh->indices[3], 4);
    EXPECT_EQ(mesh->indices[6], 4);
}

// "h" marks a hole in the face before it: the mesh keeps the mark (the Model Tree shows
// it), the face's triangles and the faces after it stay.
TEST_F(MayaImportTest, AHoleInAFaceMarksTheMesh)
{
    // The h list after face 0 marks its hole. Face 1 after it still yields a triangle, so the mesh
    // has two.
    const std::string scene = std::string(kHeader) +
                              "createNode mesh -name \"holedShape\";\n"
                              "\tsetAttr -size 4 \".vrts[0:3]\" 0 0 0 1 0 0 1 1 0 0 1 0;\n"
                              "\tsetAttr -size 5 \".edge[0:4]\" 0 1 0 1 2 0 2 0 0 2 3 0 3 0 0;\n"
                              "\tsetAttr -size 2 \".face[0:1]\" -type \"polyFaces\" f 3 0 1 2 h 3 0 1 2 "
                              "f 3 -3 3 4;\n";
    auto root = Import(scene);
    ASSERT_TRUE(root);
    CMeshNode* mesh = OnlyMesh(root.get());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->hole, 1);
    EXPECT_EQ(mesh->triangleCount, 2);
    // A scene without an h list leaves the mark at 0.
    auto plain = Import(std::string(kHeader) + Triangle(), "plain.ma");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(OnlyMesh(plain.get()));
    EXPECT_EQ(OnlyMesh(plain.get())->hole, 0);
}

TEST_F(MayaImportTest, JointsLocatorsAndPointAnimation)
{
    // The transform comes first and the joint hip second among the root's children. "lost" names a
    // parent no node has. pCubeShape1_pnts1pntx moves the x of point 1. hip_wobble has no keys and
    // names a kind the reader does not know.
    const std::string scene = std::string(kHeader) + Triangle() +
                              "createNode joint -name \"hip\";\n"
                              "\tsetAttr \".jointOrient\" -type \"double3\" 0 90 0 ;\n"
                              "\tsetAttr \".minRotLimit\" -type \"double3\" -360 -360 -360 ;\n"
                              "createNode locator -name \"snapper1\" -parent \"hip\";\n"
                              "\tsetAttr \".localPosition\" -type \"double3\" 0 0 0 ;\n"
                              "createNode locator -name \"lost\" -parent \"nowhere\";\n"
                              "createNode animCurveTL -name \"pCubeShape1_pnts1pntx\";\n"
                              "\tsetAttr -size 2 \".keyTimeValue[0:1]\" 0 0 12 2;\n"
                              "createNode animCurveTA -name \"hip_rotateY\";\n"
                              "\tsetAttr -size 2 \".keyTimeValue[0:1]\" 0 0 24 180;\n"
                              "createNode animCurveTU -name \"hip_visibility\";\n"
                              "\tsetAttr -size 1 \".keyTimeValue[0]\" 0 1;\n"
                              "createNode animCurveTL -name \"hip_wobble\";\n";
    auto root = Import(scene);
    ASSERT_TRUE(root);
    const auto top = Children(root.get());
    // The locators are not at the top: snapper1 is under hip and lost is left out.
    ASSERT_EQ(top.size(), 2u);
    ASSERT_EQ(top[1]->modelKind, CModelNode::KIND_JOINT);
    auto* hip = static_cast<CJointNode*>(top[1]);
    EXPECT_NEAR(hip->jointOrient[8], 1.0f, 1e-6f); // a quarter turn about y
    ASSERT_TRUE(hip->animation);
    ASSERT_EQ(hip->animation->keyCount[CHANNEL_RY], 2u);
    // 180 degrees end as pi radians, read at index 3: the second value, after the two times.
    EXPECT_FLOAT_EQ(hip->animation->keys[CHANNEL_RY][3], 3.1415927f);
    const auto underHip = Children(hip);
    ASSERT_EQ(underHip.size(), 1u);
    EXPECT_EQ(underHip[0]->modelKind, CModelNode::KIND_LOCATOR);
    EXPECT_TRUE(Logged("Couldn't find parent 'nowhere' for LocatorNode 'lost'"));
    EXPECT_TRUE(Logged("Unknown anim-type 'wobble' for AnimCurveNode 'hip_wobble'"));

    CMeshNode* mesh = OnlyMesh(root.get());
    ASSERT_TRUE(mesh);
    // There is one track list holding one track, on point 1.
    ASSERT_TRUE(mesh->vertexTracks);
    EXPECT_EQ(mesh->vertexTracks->next, nullptr);
    ASSERT_EQ(mesh->vertexTracks->count, 1);
    EXPECT_EQ(mesh->vertexTracks->vertexIndexes[0], 1);
    EXPECT_EQ(mesh->vertexTracks->keyCount[0], 2);
    // The base is point 1's x, 1, from the vrts (1, 0, 0). Index 1 of the keys is the second time:
    // frame 12 at 24 frames a second, 0.5 seconds.
    EXPECT_FLOAT_EQ(mesh->vertexTracks->base[0], 1.0f);
    EXPECT_FLOAT_EQ(mesh->vertexTracks->keys[0][1], 0.5f);
    ExpectSavesAndLoads(root.get(), Path("rig.tmf"));
}

// Damaged statements are dropped with a line that names file and line; the
// import goes on and never reads or writes past an array.
TEST_F(MayaImportTest, DamagedStatementsAreDroppedWithTheirLine)
{
    // Each case adds statements before the face list and brings a face list of its own. It also
    // gives the number of triangles that survive and a text the log must hold.
    const struct
    {
        const char* extra; // statements of the mesh, before its face list
        const char* face;
        int triangles;
        const char* logged;
    } cases[] = {
        {"", "f 3 0 1 7", 0, "names edge 7 of 3: left out"},
        {"", "f 3 0 -9 2", 0, "names edge -9 of 3: left out"},
        {"\tsetAttr -size 3 \".edge[3]\" 0 9 0;\n", "f 3 3 -2 2", 0,
         "edge[3:3] of mesh 'pCubeShape1' outside its 3"},
        {"\tsetAttr \".edge[3]\" 0 9 0;\n", "f 3 3 -2 2", 0, "names point 9 of 3: left out"},
        {"", "f 3 0 -2 2 mf 3 0 1 5", 1,
         "texture point 5 of mesh 'pCubeShape1' outside its 3 texture points"},
        {"", "f 3 0 -2 2 mf 2 0 1", 1,
         "Number of texture-vertices doesn't match with number of model-vertices"},
        {"\tsetAttr -size 3 \".vrts[2:4]\" 0 0 0 0 0 0 0 0 0;\n", "f 3 0 -2 2", 1,
         ".vrts[2:4] of mesh 'pCubeShape1'"},
        {"\tsetAttr \".instObjGroups[0].objectGroups[0].objectGrpCompList\" -type \"componentList\" 1 "
         "\"f[0:9]\";\n",
         "f 3 0 -2 2", 1, "faces f[0:9] of object group 0 outside the 1 faces"},
        {"\tsetAttr \".bogus[0]\" 1 2 3;\n", "f 3 0 -2 2", 1,
         "Unknown parameter '.bogus[0]' in MeshNode 'pCubeShape1'"},
        {"", "f 3 0 -2 2 q 1 2", 1, "Unknown parameter 'q' in MeshNode 'pCubeShape1'"},
    };
    // With -size 3 the edge array holds 3, so edge[3] is refused and the face names a missing
    // edge. Without -size, edge[3] is taken and the face fails on point 9 instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        ClearLog();
        // The scene repeats Triangle's mesh inline so each case's statements and face list can
        // take Triangle's place.
        const std::string scene = std::string(kHeader) +
                                  "createNode transform -name \"pCube1\";\n"
                                  "createNode mesh -name \"pCubeShape1\" -parent \"pCube1\";\n"
                                  "\tsetAttr -size 3 \".vrts[0:2]\"  0 0 0 1 0 0 0 1 0;\n"
                                  "\tsetAttr -size 3 \".edge[0:2]\"  0 1 0 2 1 0 2 0 0;\n"
                                  "\tsetAttr -size 3 \".uvpt[0:2]\" 0 0 1 0 0 1;\n" +
                                  c.extra + "\tsetAttr -size 1 \".face[0]\" -type \"polyFaces\" " + c.face +
                                  ";\n";
        auto root = Import(scene);
        // Every damaged scene still imports.
        ASSERT_TRUE(root);
        CMeshNode* mesh = OnlyMesh(root.get());
        ASSERT_TRUE(mesh);
        // Faces that name a missing edge or point are left out (0 triangles). Bad texture points,
        // object groups, point ranges and unknown parameters are logged while the triangle stays
        // (1).
        EXPECT_EQ(mesh->triangleCount, c.triangles);
        // Log() prints the whole log when the expected text is missing.
        EXPECT_TRUE(Logged(c.logged)) << Log();
    }
    // Keys beyond the "-size" count go, with a line.
    ClearLog();
    auto root = Import(std::string(kHeader) + Triangle() +
                       "createNode animCurveTL -name \"pCube1_translateY\";\n"
                       "\tsetAttr -size 2 \".keyTimeValue[0:3]\" 0 0 24 1 48 2 72 3;\n"
                       "createNode animCurveTL -name \"pCube1_translateZ\";\n"
                       "\tsetAttr \".keyTimeValue[5]\" 0 0;\n");
    ASSERT_TRUE(root);
    // The frame is the root's first child, the transform pCube1.
    auto* frame = static_cast<CFrameNode*>(Children(root.get())[0]);
    ASSERT_TRUE(frame->animation);
    EXPECT_EQ(frame->animation->keyCount[CHANNEL_TY], 2u);
    EXPECT_TRUE(Logged("scene.ma:13: key 2 of curve 'pCube1_translateY' beyond its 2 keys dropped")) << Log();
    EXPECT_TRUE(Logged("key 5 of curve 'pCube1_translateZ' beyond its 1 keys dropped")) << Log();
}

// A chain of parents deeper than a model file may hold, and counts far
// beyond the data: refused with a line, without reserving their memory.
TEST_F(MayaImportTest, DeepTreesAndHugeCountsStayBounded)
{
    // t0 to t1001 form one chain, each node the parent of the next; t1000 is the node the message
    // names as lying too deep.
    std::string scene = std::string(kHeader) + "createNode transform -name \"t0\";\n";
    for (int i = 1; i <= 1001; ++i)
        scene += "createNode transform -name \"t" + std::to_string(i) + "\" -parent \"t" +
                 std::to_string(i - 1) + "\";\n";
    // A mesh at the bottom keeps the chain from being pruned as empty.
    scene += "createNode mesh -name \"leaf\" -parent \"t999\";\n"
             "\tsetAttr \".vrts[0:2]\" 0 0 0 1 0 0 0 1 0;\n"
             "\tsetAttr \".edge[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
             "\tsetAttr \".face[0]\" -type \"polyFaces\" f 3 0 1 2;\n";
    // The curve asks for two billion keys and writes the last one; the mesh far writes point
    // 2000000 with no -size.
    scene += "createNode animCurveTL -name \"t0_translateX\";\n"
             "\tsetAttr -size 2000000000 \".keyTimeValue[1999999999]\" 0 1;\n"
             "createNode mesh -name \"far\";\n"
             "\tsetAttr \".vrts[2000000]\" 1 2 3;\n";
    // Despite the refusals checked below, the import returns a root.
    auto root = Import(scene);
    ASSERT_TRUE(root);
    EXPECT_TRUE(Logged("FrameNode 't1000' lies deeper than 1000 nodes: left out")) << Log();
    EXPECT_TRUE(Logged("keys dropped: the file asks for more than the importer holds")) << Log();
    // Without -size, the single index reads as the range 2000000:2000000.
    EXPECT_TRUE(Logged(".vrts[2000000:2000000] of mesh 'far' outside its")) << Log();
}

// Points that come after the face list get no vertex; a curve on one of them
// names no point of the mesh.
TEST_F(MayaImportTest, PointsAfterTheFaceListAreLeftOut)
{
    // After Triangle's face list come points 3 and 4 and a second face reusing corners 0, 1, 2,
    // then a curve on point 4.
    auto root = Import(std::string(kHeader) + Triangle() +
                       "\tsetAttr \".vrts[3:4]\" 5 5 5 6 6 6;\n"
                       "\tsetAttr \".face[1]\" -type \"polyFaces\" f 3 0 -2 2;\n"
                       "createNode animCurveTL -name \"pCubeShape1_pnts4pntx\";\n"
                       "\tsetAttr -size 2 \".keyTimeValue[0:1]\" 0 0 12 2;\n");
    ASSERT_TRUE(root);
    CMeshNode* mesh = OnlyMesh(root.get());
    ASSERT_TRUE(mesh);
    // Both faces yield a triangle; the second uses points that were listed before the first face
    // list.
    EXPECT_EQ(mesh->triangleCount, 2);
    // Point 4 has no vertex, so the curve yields no track, only a line in the log.
    EXPECT_EQ(mesh->vertexTracks, nullptr);
    EXPECT_TRUE(Logged("Point 4 animated by 'pCubeShape1' is no point of mesh 'pCubeShape1'")) << Log();
}

TEST_F(MayaImportTest, CutAndUnterminatedStatementsEndTheFileQuietly)
{
    // The scene ends inside a string that is never closed, so the final semicolon and line end
    // fall inside it.
    const std::string whole = std::string(kHeader) + Triangle() +
                              "createNode file -name \"f1\";\n"
                              "\tsetAttr \".fileTextureName\" -type \"string\" \"open;\n";
    // Prefixes of 0, 7, 14 and so on characters, up to the whole length, are each read into a
    // fresh root. The loop passes if every call returns; it checks no result.
    for (size_t n = 0; n <= whole.size(); n += 7) {
        // Each prefix gets its own root on the stack, freed at the end of its iteration.
        CRootNode root;
        ImportMayaAsciiText(whole.substr(0, n), root, "cut.ma");
    }
}

} // namespace
