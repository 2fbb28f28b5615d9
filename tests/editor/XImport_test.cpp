// .x models, text and binary, through the model import dispatcher.
#include "tests/editor/ImportTestUtil.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "GAMES/Rulo2/editor/import/XImport.h"
#include "GAMES/Rulo2/world/ModelImport.h"
#include "platform/resources/Resources.h"

using namespace importtest;

namespace {

// Templates, a comment, objects the reader does not use (also nested ones),
// a material defined at the top and referenced from a material list, a frame
// tree with a matrix, and a mesh outside every frame.
const char* const kModel = R"(// made by hand
template Header {
 <3D82AB43-62DA-11cf-AB39-0020AF71E433>
 WORD major;
 WORD minor;
 DWORD flags;
}
Header { 1; 0; 1; }
Material Red {
 1.0;0.0;0.0;1.0;;
 10.0;
 0.2;0.3;0.4;;
 0.05;0.06;0.07;;
 TextureFilename { "red.png"; }
}
Frame Box {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 5.0,6.0,7.0,1.0;;
 }
 Mesh BoxMesh {
  4;
  0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
  3;
  3;0,1,2;, 3;0,2,3;, 4;0,1,2,3;;
  MeshNormals { 4; 0.0;0.0;-1.0;, 0.0;0.0;-1.0;, 0.0;0.0;-1.0;, 0.0;0.0;-1.0;; 1; 4;0,1,2,3;; }
  MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;; }
  MeshMaterialList {
   3; 3; 0, 1, 2;;
   { Red }
   Material { 0.0;1.0;0.0;0.5;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  }
  VertexDuplicationIndices { 4; 4; 0, 1, 2, 3; }
 }
 Frame Inner { Frame Deeper { { Loose } } }
}
Mesh Loose {
 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;1.0;;
 1; 3;0,1,2;;
 MeshNormals { 2; 1.0;0.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,1;; }
}
AnimationSet { Animation { { Box } AnimationKey { 0; 1; 0; 3; 1.0,2.0,3.0;;; } } }
)";

// The same objects as binary tokens: names, strings, identifiers, braces,
// and runs of numbers as integer or float lists.
std::string ToBinary(const std::string& text, bool doubles)
{
    // The header's last four characters pick the float width that flush writes below; the rest of
    // the header is the same for both.
    std::string out = doubles ? "xof 0303bin 0064" : "xof 0303bin 0032";
    // Little-endian 16-bit value, low byte first.
    auto word = [&](uint16_t v) { out.append({char(v & 0xff), char(v >> 8)}); };
    // Little-endian 32-bit value, lowest byte first.
    auto dword = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(v >> (8 * i)));
    };
    // Consecutive numbers collect here and go out as one list, so the counts that the text spells
    // with separators become a single list length.
    std::vector<double> run;
    bool runIsFloat = false;
    auto flush = [&] {
        if (run.empty())
            return;
        // A float run gets list word 7 and an integer run gets 6, followed by the number of
        // values.
        word(runIsFloat ? 7 : 6);
        dword(uint32_t(run.size()));
        for (double v : run) {
            if (!runIsFloat) {
                dword(uint32_t(v));
            } else if (doubles) {
                // A 64-bit double goes out as two dwords, low half first, which keeps the whole
                // value little-endian.
                uint64_t bits;
                std::memcpy(&bits, &v, 8);
                dword(uint32_t(bits));
                dword(uint32_t(bits >> 32));
            } else {
                // For 32-bit files each value is narrowed to float, so 0.3 arrives as the nearest
                // float and the tests compare with EXPECT_FLOAT_EQ.
                const float f = float(v);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                dword(bits);
            }
        }
        run.clear();
    };
    // The returned position is just past the first newline, and kModel's first line is its
    // comment, so tokenising starts at "template".
    size_t i = text.find('\n') + 1; // the comment line is text only
    while (i < text.size()) {
        const char c = text[i];
        // Separators are dropped entirely: in the binary form the lists carry their own counts, so
        // the reader must not rely on ';' or ','.
        if (std::strchr(" \t\r\n,;", c)) {
            ++i;
        } else if (c == '{' || c == '}') {
            flush();
            // Braces close any open number run first, so "{ 3; }" never merges with numbers in the
            // next object.
            word(c == '{' ? 10 : 11);
            ++i;
        } else if (c == '<') {
            flush();
            // The bracketed GUID becomes word 5 and 16 fixed bytes; its text is not converted, and
            // scanning resumes past '>'.
            word(5);
            out.append(16, '\x11');
            i = text.find('>', i) + 1;
        } else if (c == '"') {
            flush();
            // No escapes are handled: the string ends at the next quote, which every string in
            // kModel has.
            const size_t end = text.find('"', i + 1);
            word(2);
            dword(uint32_t(end - i - 1));
            out += text.substr(i + 1, end - i - 1);
            // Word 20 follows the string's bytes because the ';' after it in the text is otherwise
            // dropped.
            word(20);
            i = end + 1;
        } else {
            size_t end = i;
            // A word ends at any separator or structural character, so "0,1,2" splits into three
            // numbers and "Red}" into a name and a brace.
            while (end < text.size() && !std::strchr(" \t\r\n,;{}<>\"", text[end]))
                ++end;
            const std::string w = text.substr(i, end - i);
            i = end;
            // A word is a number if it starts with a digit or '-', and a float if it contains a
            // dot.
            if (std::isdigit(uint8_t(w[0])) || w[0] == '-') {
                const bool isFloat = w.find('.') != std::string::npos;
                // A change between integer and float ends the run. Example: BoxMesh's "3;
                // 3;0,1,2;, 3;0,2,3;, 4;0,1,2,3;;" follows the vertex floats and becomes one
                // integer list of 1 + 4 + 4 + 5 = 14 values.
                if (!run.empty() && isFloat != runIsFloat)
                    flush();
                runIsFloat = isFloat;
                run.push_back(std::stod(w));
            } else {
                flush();
                // "template" has its own word, 31; every other identifier, type names included,
                // becomes word 1 with a length and its characters, so "Material Red" gives two
                // names.
                if (w == "template") {
                    word(31);
                } else {
                    word(1);
                    dword(uint32_t(w.size()));
                    out += w;
                }
            }
        }
    }
    // This closes a run still open at the end of the text; kModel ends with a brace, so here it
    // writes nothing.
    flush();
    return out;
}

class XImportTest : public ImportTest
{
protected:
    std::unique_ptr<CRootNode> Import(const std::string& name, const std::string& bytes)
    {
        // The bytes are written to a file in the test folder under the given name, and the
        // dispatcher reads that path. The unique_ptr owns the returned root, which is null when
        // every reader refuses the file.
        return std::unique_ptr<CRootNode>(ImportModelFile(Write(name, bytes).c_str()));
    }
};

void ExpectColour(const CSurfaceMaterial* s, float r, float g, float b, float a)
{
    // The face colour sets both the diffuse entries 0 to 3 and the ambient entries 4 to 7, so one
    // expected colour checks both.
    ASSERT_TRUE(s);
    const float want[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(s->colour[i], want[i]) << "diffuse " << i;
        EXPECT_FLOAT_EQ(s->colour[4 + i], want[i]) << "ambient " << i;
    }
}

TEST_F(XImportTest, TextAndBinaryFilesGiveTheSameModel)
{
    // All three encodings carry kModel's objects; only the text form needs a header prepended,
    // since ToBinary writes its own.
    const std::pair<const char*, std::string> files[] = {
        {"text.x", std::string("xof 0303txt 0032\n") + kModel},
        {"binary32.x", ToBinary(kModel, false)},
        {"binary64.x", ToBinary(kModel, true)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        ClearLog();
        auto root = Import(name, bytes);
        ASSERT_TRUE(root);
        const auto top = Children(root.get());
        // Only Box and Loose become top-level nodes: the template, Header, the top-level Material
        // and AnimationSet produce none.
        ASSERT_EQ(top.size(), 2u);
        ASSERT_EQ(top[0]->modelKind, CModelNode::KIND_FRAME);
        EXPECT_EQ(Name(top[0]), "Box");
        auto* box = static_cast<CFrameNode*>(top[0]);
        // Entries 12 to 15 hold the matrix's last four values (5, 6, 7, 1), so the matrix keeps
        // the file's order.
        EXPECT_FLOAT_EQ(box->localMatrix[12], 5.0f);
        EXPECT_FLOAT_EQ(box->localMatrix[13], 6.0f);
        EXPECT_FLOAT_EQ(box->localMatrix[14], 7.0f);
        EXPECT_FLOAT_EQ(box->localMatrix[15], 1.0f);
        // A mesh without a frame lands under the root.
        ASSERT_EQ(top[1]->modelKind, CModelNode::KIND_MESH);
        EXPECT_EQ(Name(top[1]), "Loose");

        const auto inBox = Children(box);
        // Box holds its mesh first and the Inner frame second, in file order.
        ASSERT_EQ(inBox.size(), 2u);
        EXPECT_EQ(Name(inBox[1]), "Inner");
        // A reference to a mesh reads that mesh in its place.
        const auto inner = Children(inBox[1]);
        ASSERT_EQ(inner.size(), 1u);
        // Inner holds Deeper, and Deeper holds a copy of Loose read through the reference.
        ASSERT_EQ(Children(inner[0]).size(), 1u);
        EXPECT_EQ(Name(Children(inner[0])[0]), "Loose");
        ASSERT_EQ(inBox[0]->modelKind, CModelNode::KIND_MESH);
        auto* mesh = static_cast<CMeshNode*>(inBox[0]);
        EXPECT_EQ(Name(mesh), "BoxMesh");
        // Two triangles plus a quad split into two give 1 + 1 + 2 = 4 triangles.
        EXPECT_EQ(mesh->triangleCount, 4);
        ASSERT_EQ(mesh->materialCount, 3);
        // Each material has its own copy of the vertices it uses: 3 + 3 + 4.
        EXPECT_EQ(mesh->vertexCount, 10);
        ExpectColour(mesh->materials[0].surface, 1, 0, 0, 1);
        // From Red's values: entry 16 is the power (10), entry 9 is the specular green (0.3), so
        // specular starts at 8, and entry 14 is the emissive blue (0.07), so emissive starts at
        // 12.
        EXPECT_FLOAT_EQ(mesh->materials[0].surface->colour[16], 10.0f);
        EXPECT_FLOAT_EQ(mesh->materials[0].surface->colour[9], 0.3f);
        EXPECT_FLOAT_EQ(mesh->materials[0].surface->colour[14], 0.07f);
        ExpectColour(mesh->materials[1].surface, 0, 1, 0, 0.5f);
        // Three materials, two Material children: the third stays grey.
        ExpectColour(mesh->materials[2].surface, 0.5f, 0.5f, 0.5f, 1);
        // kModel's texture coordinates equal each vertex's x and y, so u == x and v == y holds in
        // every per-material copy of a vertex.
        for (int i = 0; i < mesh->vertexCount; ++i) {
            const MeshVertex& v = mesh->vertices[i];
            EXPECT_FLOAT_EQ(v.nz, -1.0f) << "the file's normal " << i;
            EXPECT_FLOAT_EQ(v.u, v.x) << i;
            EXPECT_FLOAT_EQ(v.v, v.y) << i;
        }

        // Two normals for three vertices: computed ones.
        auto* loose = static_cast<CMeshNode*>(top[1]);
        ASSERT_EQ(loose->vertexCount, 3);
        // Loose's triangle lies in the plane x = 0, so a computed normal points along ±x; squaring
        // nx ignores which way it faces.
        EXPECT_FLOAT_EQ(loose->vertices[0].nx * loose->vertices[0].nx, 1.0f);
        EXPECT_TRUE(Logged("normals of mesh 'Loose' do not match its 3 vertices"));
        // Each encoding's model is also saved to its own .tmf and loaded again.
        ExpectSavesAndLoads(root.get(), Path(std::string(name) + ".tmf"));
    }
}

// Damaged data: the mesh or the part that cannot be read goes, with a line
// that says where; its siblings stay.
TEST_F(XImportTest, DamagedDataLeavesOutWhatCannotBeRead)
{
    struct Case
    {
        const char* mesh;
        // Two meshes left means the damaged mesh stayed and only its faulty part was dropped; one
        // means the whole mesh went.
        int meshesLeft;
        const char* logged;
    } cases[] = {
        {"Mesh Big { 10; 0.0;0.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; }", 1,
         "mesh 'Big' has counts its data do not hold"},
        {"Mesh Faces { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 2; 3;0,1,2;, 3;0,1;; }", 1,
         "mesh 'Faces' has counts its data do not hold"},
        {"Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 5;; } "
         "}",
         2, "material list of mesh 'M': face 0 has material 5 of 2: left out"},
        {"Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; MeshMaterialList { 1; 9; 0;; } "
         "}",
         2, "material list of mesh 'M' has counts its data do not hold"},
        {"Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; MeshTextureCoords { 9; "
         "0.0;0.0;; } }",
         2, "texture coordinates of mesh 'M' do not match its 3 vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        ClearLog();
        const std::string text =
            std::string("xof 0302txt 0064\nFrame F {\n") + c.mesh +
            "\nMesh Good { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n}\n";
        auto root = Import("damaged.x", text);
        ASSERT_TRUE(root);
        const auto meshes = Meshes(root->FirstModelChild());
        ASSERT_EQ(int(meshes.size()), c.meshesLeft);
        EXPECT_EQ(Name(meshes.back()), "Good");
        EXPECT_TRUE(Logged(c.logged)) << Log();
        EXPECT_TRUE(Logged("damaged.x:3:")) << Log();
        // A mesh kept without its material list still ends up with one material.
        if (c.meshesLeft == 2) {
            EXPECT_EQ(meshes[0]->materialCount, 1);
        }
    }
    // A frame whose matrix cannot be read goes with what it holds; its siblings stay.
    for (const char* matrix : {"1.0,0.0,0.0;;", "1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, "
                                                "5.0,6.0,7.0,1.0, 2.0;;"}) {
        SCOPED_TRACE(matrix);
        ClearLog();
        CRootNode root;
        // The first matrix has 3 values and the second 17; either way the Bad frame and its mesh
        // In go, and Good stays.
        ASSERT_TRUE(LoadXFileBytes(std::string("xof 0302txt 0064\nFrame Bad {\n FrameTransformMatrix { ") +
                                       matrix +
                                       " }\n Mesh In { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; "
                                       "3;0,1,2;; }\n}\nFrame Good { Mesh G { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, "
                                       "0.0;1.0;0.0;; 1; 3;0,1,2;; } }\n",
                                   root, "matrix.x"));
        const auto top = Children(&root);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(Name(top[0]), "Good");
        EXPECT_TRUE(Logged("matrix.x:3:2: matrix of frame 'Bad' has")) << Log();
        EXPECT_TRUE(Logged("not 16: frame left out")) << Log();
    }
}

// Files cut anywhere, and broken syntax: no model or a model, never a read
// past the end.
TEST_F(XImportTest, CutFilesAreRefusedOrReadInPart)
{
    const std::string files[] = {std::string("xof 0303txt 0032\n") + kModel, ToBinary(kModel, false),
                                 ToBinary(kModel, true)};
    for (const std::string& whole : files)
        for (size_t n = 0; n < whole.size(); ++n) {
            const std::string cut = whole.substr(0, n);
            CRootNode root;
            LoadXFileBytes(cut, root, "cut.x");
        }
    // An unclosed frame, an unclosed string, a reference holding a ';', a stray '}' and a
    // top-level reference: each load must fail and leave the root with no model child at all.
    const char* broken[] = {"xof 0303txt 0032 Frame A { Frame B { }", "xof 0303txt 0032 Frame A { \"open }",
                            "xof 0303txt 0032 Frame A { { B ; }", "xof 0303txt 0032 }",
                            "xof 0303txt 0032 Frame A { Frame B { } } { A }"};
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        CRootNode root;
        EXPECT_FALSE(LoadXFileBytes(text, root, "broken.x"));
        EXPECT_EQ(root.FirstModelChild(), nullptr);
    }
    // A frame that refers to itself is read once.
    CRootNode root;
    // Frame B refers back to A, which encloses it.
    ASSERT_TRUE(LoadXFileBytes("xof 0303txt 0032 Frame A { Frame B { Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, "
                               "0.0;1.0;0.0;; 1; 3;0,1,2;; } { A } } }",
                               root, "loop.x"));
    ASSERT_EQ(Children(&root).size(), 1u);
    ASSERT_EQ(Children(Children(&root)[0]).size(), 1u);
    // B keeps only its mesh M; the reference to A adds nothing.
    EXPECT_EQ(Children(Children(Children(&root)[0])[0]).size(), 1u);
    EXPECT_TRUE(Logged("frame 'A' refers to itself"));
}

// Equal vertices of one material are welded when the model is prepared; the
// importer's vertex numbers (one per vertex of the file) stay as they are.
TEST_F(XImportTest, EqualVerticesOfSeveralMaterialsAreWelded)
{
    const char* text = "xof 0303txt 0032\n"
                       "Mesh Twice { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;0.0;;\n"
                       " 2; 3;0,1,2;, 3;0,3,1;;\n"
                       " MeshNormals { 4; 0.0;0.0;1.0;, 0.0;0.0;1.0;, 0.0;0.0;1.0;, 0.0;0.0;1.0;; 0; }\n"
                       " MeshMaterialList { 2; 2; 0, 1;; } }\n";
    CRootNode root;
    ASSERT_TRUE(LoadXFileBytes(text, root, "twice.x"));
    const auto meshes = Meshes(root.FirstModelChild());
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(meshes[0]->materialCount, 2);
    // Material 1 uses vertices 0, 3 and 1, of which 0 and 3 are equal.
    EXPECT_EQ(meshes[0]->vertexCount, 5);
    // The mesh still maps to the file's own vertex numbers: entry 3 stays 3 although that vertex
    // was welded with 0.
    EXPECT_EQ(meshes[0]->sourceVertexNumbers[3], 3);
}

// References may chain frames deeper than their nesting in the file: the
// chain is cut where a model file would cut it.
TEST_F(XImportTest, ReferenceChainsStayWithinTheModelDepth)
{
    // F0 refers to F1, each Fi in Holder refers to F(i+1), and only F1101 holds a mesh, so
    // following the references nests far deeper than the file's braces do.
    std::string text = "xof 0303txt 0032\nFrame F0 { { F1 } }\nHolder {\n";
    for (int i = 1; i <= 1100; ++i)
        text += " Frame F" + std::to_string(i) + " { { F" + std::to_string(i + 1) + " } }\n";
    text += " Frame F1101 { Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; } }\n}\n";
    CRootNode root;
    ASSERT_TRUE(LoadXFileBytes(text, root, "chain.x"));
    // The log names the frame where the depth limit cuts the chain; loading still succeeds.
    EXPECT_TRUE(Logged("frame 'F999' left out: the file makes too many nodes or nests them too deep"))
        << Log();
}

TEST_F(XImportTest, CompressedFilesAreRefusedAndTheNextReaderTried)
{
    // The "tzip" header marks a compressed file; a few bytes follow so the file is not empty.
    auto root = Import("packed.x", "xof 0303tzip0032\x10\x20\x30");
    EXPECT_EQ(root, nullptr);
    const std::string log = Log();
    const size_t refused = log.find("packed.x: compressed .x files are not supported");
    ASSERT_NE(refused, std::string::npos) << log;
    // The search starts at the refusal's position, so the X reader's message must come before the
    // next reader's failure.
    EXPECT_NE(log.find("packed.x: not a model file", refused), std::string::npos) << log;
}

TEST_F(XImportTest, AModelResourceComesBeforeTheFile)
{
    // The current resource folder is saved and restored before any ASSERT, so a failing test
    // cannot leave the folder changed for later tests.
    const fs::path saved = platform::ResourceFolder();
    fs::create_directories(dir / "resources" / "Model");
    Write("resources/Model/Crate.x", std::string("xof 0303txt 0032\n") + kModel);
    platform::SetResourceFolder(dir / "resources");
    // A bare name with no extension is looked up as resources/Model/Crate.x, and the root takes
    // the resource's name.
    std::unique_ptr<CRootNode> root(LoadXFile("Crate"));
    platform::SetResourceFolder(saved);
    ASSERT_TRUE(root);
    EXPECT_EQ(Name(root.get()), "Crate");
    EXPECT_EQ(Children(root.get()).size(), 2u);
}

std::string Gunzip(const std::string& path)
{
    std::string out;
    gzFile f = gzopen(path.c_str(), "rb");
    // An unopenable file yields an empty string, which the caller's checks then reject.
    if (!f)
        return out;
    char buffer[65536];
    // gzread returns 0 at the end and a negative value on error; either one ends the loop.
    for (int n; (n = gzread(f, buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    gzclose(f);
    return out;
}

TEST_F(XImportTest, FilesOfOtherPrograms)
{
    // CRLF text.
    const std::string earth = Gunzip(PackageFile("/usr/share/doc/libirrlicht-dev/media/earth.x.gz"));
    // This makes sure the file really has CRLF line ends, so the test exercises them.
    ASSERT_NE(earth.find("\r\n"), std::string::npos);
    {
        auto root = Import("earth.x", earth);
        ASSERT_TRUE(root);
        ASSERT_EQ(Children(root.get()).size(), 1u);
        CModelNode* outer = Children(root.get())[0];
        ASSERT_EQ(Children(outer).size(), 1u);
        EXPECT_EQ(Children(outer)[0]->modelKind, CModelNode::KIND_FRAME);
        const auto meshes = Meshes(root->FirstModelChild());
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(meshes[0]->vertexCount, 2307);
        EXPECT_EQ(meshes[0]->triangleCount, 4512);
        // The file's first vertex, normal and texture coordinates.
        const MeshVertex& v = meshes[0]->vertices[0];
        EXPECT_FLOAT_EQ(v.x, -0.032702f);
        EXPECT_FLOAT_EQ(v.y, 0.997859f);
        // The file's normals are kept, so the first one only needs to be close to unit length.
        EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-3f);
        // No count-mismatch message means the file's normals and texture coordinates match its
        // vertices.
        EXPECT_FALSE(Logged("do not match")) << Log();
        ExpectSavesAndLoads(root.get(), Path("earth.tmf"));
    }
    for (const char* cube :
         {"/usr/share/assimp/models/X/test_cube_text.x", "/usr/share/assimp/models/X/test_cube_binary.x"}) {
        SCOPED_TRACE(cube);
        std::unique_ptr<CRootNode> root(ImportModelFile(PackageFile(cube).c_str()));
        ASSERT_TRUE(root);
        ASSERT_EQ(Children(root.get()).size(), 1u);
        CModelNode* top = Children(root.get())[0];
        EXPECT_EQ(Name(top), "Root");
        ASSERT_EQ(Children(top).size(), 1u);
        EXPECT_EQ(Name(Children(top)[0]), "Cube");
        const auto meshes = Meshes(root->FirstModelChild());
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(meshes[0]->vertexCount, 24);
        EXPECT_EQ(meshes[0]->triangleCount, 12);
    }
    {
        std::unique_ptr<CRootNode> root(
            ImportModelFile(PackageFile("/usr/share/assimp/models/X/fromtruespace_bin32.x").c_str()));
        ASSERT_TRUE(root);
        const auto meshes = Meshes(root->FirstModelChild());
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(meshes[0]->vertexCount, 4132);
        EXPECT_EQ(meshes[0]->triangleCount, 6656);
    }
    ClearLog();
    // The compressed sample is refused the same way as packed.x above, and no other reader accepts
    // it.
    EXPECT_EQ(ImportModelFile(PackageFile("/usr/share/assimp/models/X/test_cube_compressed.x").c_str()),
              nullptr);
    EXPECT_TRUE(Logged("test_cube_compressed.x: compressed .x files are not supported"));
    EXPECT_TRUE(Logged("test_cube_compressed.x: not a model file"));
}

} // namespace
