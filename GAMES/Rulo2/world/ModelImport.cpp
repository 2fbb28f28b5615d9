#include "GAMES/Rulo2/world/ModelImport.h"

#include <cstring>
#include <filesystem>

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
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

CRootNode* ImportModelFile(const char* path, std::string* why)
{
    if (!path || !*path)
        return nullptr;
    // The importers move into the file's folder, where its textures are found while it is read.
    const platform::CurrentDirectoryScope keepFolder;
    // Each importer reads the file its own way: a FIFO would hold the program, a device
    // feed it without end.
    std::error_code notRegular;
    if (!platform::IsRegularFile(path, &notRegular)) {
        LogPrintf("'%s' cannot be read as a model: %s", path, notRegular.message().c_str());
        return nullptr;
    }
    // Only the importer whose kind the file is says why it refused it.
    std::string found;
    for (auto importer : {ModelImporters.loadX, ModelImporters.importMayaAscii})
        if (importer)
            if (CRootNode* root = importer(path, found.empty() ? &found : nullptr))
                return root;
    std::string tmfWhy;
    if (CRootNode* root = LoadTmf(platform::ResolvePath(path).c_str(), &tmfWhy))
        return root;
    if (found.empty() && tmfWhy != "not a model file")
        found = tmfWhy;
    CRootNode* root =
        ModelImporters.importObj ? ModelImporters.importObj(path, found.empty() ? &found : nullptr) : nullptr;
    if (why)
        *why = root ? std::string() : found;
    return root;
}

namespace {

// What a model takes in a world file's model list: the body of its record there.
size_t ModelRecordBytes(CRootNode& model)
{
    CChunkWriter w;
    model.SaveToMemory(w);
    // The entry's own fields before the model: its name, flags, camera, folder and point count.
    return w.Position() + 64 + (model.name ? std::strlen(model.name) : 0);
}

std::string Thousands(size_t n)
{
    std::string digits = std::to_string(n);
    for (size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return digits;
}

// A model the engine's 16-bit indices cannot draw whole, or whose record a world file's reader
// would give up on (every later save of the world would fail): refused at the door, named
// with its largest mesh and the limit, rather than kept with polygons lost or saved never.
std::string TooLarge(CRootNode& model)
{
    const CMeshNode* mesh = nullptr;
    int32_t pastIndices = 0;
    WalkMeshTree(model.FirstModelChild(), [&](CMeshNode* m) {
        pastIndices += m->polygonsPastIndices;
        if (!mesh || m->polygonsPastIndices > mesh->polygonsPastIndices ||
            (m->polygonsPastIndices == mesh->polygonsPastIndices && m->vertexCount > mesh->vertexCount))
            mesh = m;
    });
    const std::string meshName = mesh && mesh->name && *mesh->name ? mesh->name : "unnamed";
    constexpr const char* kSplit = ": split it into smaller models in the modelling program";
    if (pastIndices > 0)
        return "the mesh '" + meshName +
               "' has more than the 65,536 vertices a mesh's 16-bit indices reach (" +
               Thousands(size_t(pastIndices)) + " polygon(s) beyond them)" + kSplit;
    const size_t bytes = ModelRecordBytes(model);
    if (bytes <= kMaxChunkBody)
        return {};
    return "the model takes " + Thousands(bytes) + " bytes, more than the " + Thousands(kMaxChunkBody) +
           " a model may take in a world file (about 20,000 vertices; its mesh '" + meshName + "' has " +
           Thousands(size_t(mesh ? mesh->vertexCount : 0)) + ")" + kSplit;
}

} // namespace

namespace {

// The importers' "FILE:LINE:COLUMN: what" (or "FILE:LINE: what", "FILE: offset N: what") as the
// box shows it after the file's name: "line 4, column 6: what".
std::string FoundInFile(const char* path, const std::string& found)
{
    const std::string file = path;
    if (found.compare(0, file.size() + 1, file + ":") != 0)
        return found;
    std::string rest = found.substr(file.size() + 1);
    size_t pos = 0;
    auto number = [&rest, &pos]() {
        const size_t start = pos;
        while (pos < rest.size() && rest[pos] >= '0' && rest[pos] <= '9')
            ++pos;
        return pos > start && pos < rest.size() && rest[pos] == ':' ? rest.substr(start, pos++ - start)
                                                                    : std::string();
    };
    const std::string line = number();
    if (line.empty())
        return rest.size() > 1 && rest[0] == ' ' ? rest.substr(1) : rest;
    const size_t afterLine = pos;
    const std::string column = number();
    if (column.empty())
        pos = afterLine;
    while (pos < rest.size() && rest[pos] == ' ')
        ++pos;
    return "line " + line + (column.empty() ? "" : ", column " + column) + ": " + rest.substr(pos);
}

} // namespace

std::string ImportRefusal(const char* path, CRootNode* model, const std::string& found)
{
    if (!model) {
        if (!path || !*path || platform::Access(path, 4) != 0)
            return "cannot be read";
        return found.empty() ? "no importer takes it (.x, Maya ASCII, model file, OBJ)"
                             : FoundInFile(path, found);
    }
    // A model without a node shows nothing and saves as nothing.
    if (!model->FirstModelChild())
        return "holds no node the importer could read";
    return TooLarge(*model);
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
    std::string found;
    CRootNode* model = ImportModelFile(path, &found);
    if (const std::string refusal = ImportRefusal(path, model, found); !refusal.empty()) {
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
