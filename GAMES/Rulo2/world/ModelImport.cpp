#include "GAMES/Rulo2/world/ModelImport.h"

#include <filesystem>

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/Cp1252.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

SModelImporters ModelImporters;
VAREK_CONSTINIT std::string ModelProjectFolder;
bool ModelProjectReachable = false;

void RefreshModelProjectReachable()
{
    ModelProjectReachable = !ModelProjectFolder.empty() && platform::Access(ModelProjectFolder, 0) == 0;
}

CRootNode* ImportModelFile(const char* path)
{
    if (!path || !*path)
        return nullptr;
    // Each importer reads the file its own way: a FIFO would hold the program, a device
    // feed it without end.
    std::error_code why;
    if (!platform::IsRegularFile(path, &why)) {
        LogPrintf("'%s' cannot be read as a model: %s", path, why.message().c_str());
        return nullptr;
    }
    for (auto importer : {ModelImporters.loadX, ModelImporters.importMayaAscii})
        if (importer)
            if (CRootNode* root = importer(path))
                return root;
    if (CRootNode* root = LoadTmf(platform::ResolvePath(path).c_str()))
        return root;
    if (ModelImporters.importObj)
        return ModelImporters.importObj(path);
    return nullptr;
}

std::string ImportRefusal(const char* path, const CRootNode* model)
{
    if (!model)
        return path && *path && platform::Access(path, 4) == 0
                   ? "no importer takes it (.x, Maya ASCII, model file, OBJ)"
                   : "cannot be read";
    // A model without a node shows nothing and saves as nothing.
    if (!model->FirstModelChild())
        return "holds no node the importer could read";
    return {};
}

namespace {

// The file system names files in UTF-8, the world its names in the code page: "Straße.x" names the
// model that street pieces call "Straße". A name that is no UTF-8 is taken as it stands.
std::string ModelNameOf(const std::filesystem::path& file)
{
    const std::string stem = file.stem().string();
    for (uint32_t c : platform::Utf8ToCodePoints(stem))
        if (c == 0xFFFD)
            return stem;
    return platform::Utf8ToCp1252(stem);
}

} // namespace

bool ImportModelFromProject(const char* path)
{
    return ImportModelFromProject(path, nullptr);
}

bool ImportModelFromProject(const char* path, std::string* why)
{
    RefreshModelProjectReachable();
    CRootNode* model = ImportModelFile(path);
    if (const std::string refusal = ImportRefusal(path, model); !refusal.empty()) {
        LogPrintf("Cannot import the model file '%s': %s", path ? path : "", refusal.c_str());
        delete model;
        if (why)
            *why = refusal;
        return false;
    }
    auto* entry = new CModelEntry;
    entry->SetName(ModelNameOf(platform::ResolvePath(path)).c_str());
    entry->model = model;
    CreateWorldRoots();
    ModelListRoot->AddChild(entry);
    if (ModelImporters.showEntry)
        ModelImporters.showEntry(entry);
    return true;
}
