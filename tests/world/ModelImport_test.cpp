// Model files imported into the model list.
#include <gtest/gtest.h>

#include "GAMES/Rulo2/world/ModelImport.h"
#include "tests/world/WorldTestUtil.h"

using namespace worldtest;

namespace {

class ModelImportTest : public WorldTest
{
protected:
    // TearDown puts back the default importer set, so importers that a test swaps in never reach
    // the tests that run after it.
    void TearDown() override
    {
        ModelImporters = SModelImporters();
        WorldTest::TearDown();
    }
};

// The importer lambdas below capture nothing, so the root one of them hands back and the count
// another keeps are stored at namespace scope.
CRootNode* FromX = nullptr;
int CallCount = 0;

TEST_F(ModelImportTest, AModelFileBecomesANewEntryNamedAfterIt)
{
    CRootNode* model = MakeModel("crate", 1.0f);
    const std::string path = Path("Crate.tmf");
    ASSERT_TRUE(model->Save(path.c_str()));
    delete model;
    // The entry takes its name from the file name without the extension, so "Crate.tmf" gives
    // "Crate".
    ASSERT_TRUE(ImportModelFromProject(path.c_str()));
    CModelEntry* entry = ModelListRoot->FirstEntry();
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("Crate", entry->GetName());
    ASSERT_NE(nullptr, entry->model);
    EXPECT_NE(nullptr, entry->model->FirstModelChild());
}

TEST_F(ModelImportTest, FilesOfNoKnownKindAddNothing)
{
    WriteBytes(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(ImportModelFromProject(Path("notes.txt").c_str()));
    EXPECT_FALSE(ImportModelFromProject(Path("missing.tmf").c_str()));
    // Neither the text file nor the file that does not exist adds an entry, so the list stays
    // empty.
    EXPECT_EQ(nullptr, ModelListRoot->firstChild);
    // An empty path and a null path both yield no root.
    EXPECT_EQ(nullptr, ImportModelFile(""));
    EXPECT_EQ(nullptr, ImportModelFile(nullptr));
}

TEST_F(ModelImportTest, ImportersAreTriedInTheirOrder)
{
    CRootNode* model = MakeModel("crate", 1.0f);
    const std::string path = Path("Crate.tmf");
    ASSERT_TRUE(model->Save(path.c_str()));
    delete model;
    CallCount = 0;
    // The OBJ importer comes after the model file: never asked for a tmf.
    ModelImporters.importObj = [](const char*, std::string*) -> CRootNode* {
        ++CallCount;
        return nullptr;
    };
    CRootNode* root = ImportModelFile(path.c_str());
    ASSERT_NE(nullptr, root);
    delete root;
    // The model file's importer takes the tmf first, so the replaced OBJ importer is never called
    // and the count stays at zero.
    EXPECT_EQ(0, CallCount);
    // The ".x" importer comes first and wins when it takes the file.
    FromX = new CRootNode;
    ModelImporters.loadX = [](const char*, std::string*) { return FromX; };
    // The ".x" importer now returns FromX for any path, and it is asked first. The test still owns
    // that root and deletes it.
    EXPECT_EQ(FromX, ImportModelFile(path.c_str()));
    delete FromX;
}

} // namespace
