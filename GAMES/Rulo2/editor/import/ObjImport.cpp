#include "GAMES/Rulo2/editor/import/ObjImport.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GAMES/Rulo2/editor/import/ImportText.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/Files.h"

using namespace importtext;

namespace {

// An empty field ("1//3"): the corner has no such index.
constexpr long kAbsent = LONG_MIN;

// Positions, normals and texture coordinates count from the start of the
// file, across meshes.
struct ObjLists
{
    std::vector<float> positions; // 3 per entry
    std::vector<float> normals;   // 3 per entry
    std::vector<float> texCoords; // 2 per entry
};

struct ObjCorner
{
    long position, texture, normal; // from 1, as in the file; kAbsent for an empty field
    int column;
};

struct ObjFace
{
    int line;
    size_t firstCorner;
    int32_t cornerCount;
};

// The faces since the last mesh.
struct ObjRun
{
    std::vector<ObjFace> faces;
    std::vector<ObjCorner> corners;
    std::string group;
};

// A negative index counts back from the end of its list as it stands at the
// face line; the result may still lie outside (checked when the mesh is built).
long Resolve(long index, size_t listCount)
{
    if (index == kAbsent || index >= 0)
        return index;
    return long(listCount) + index + 1;
}

bool InList(long index, size_t listCount)
{
    return index != kAbsent && index >= 1 && size_t(index) <= listCount;
}

// `count` numbers of a line (missing ones 0); false, with the place and what stands there in
// `problem`, for a word that is no number a float holds: the whole file is then refused, as a
// value read as something else would put the model anywhere. Exporters of a locale with a
// decimal comma write "1,5", which OBJ has no other use for.
bool ReadFloats(std::string_view line, size_t pos, float* out, int count, int lineNumber, const char* source,
                std::string& problem)
{
    for (int i = 0; i < count; ++i) {
        out[i] = 0.0f;
        const std::string_view word = NextWord(line, pos);
        if (word.empty() || word[0] == '#')
            break;
        double value = 0;
        const NumberWord kind = ReadNumberWord(word, value, true);
        const size_t column = pos - word.size() + 1;
        // A number with a tail ("3.1+e2") is none: its leading part may not be what the exporter
        // meant, and a log line alone left the model standing wrong.
        if (kind != NumberWord::NUMBER) {
            problem = std::string(source) + ":" + std::to_string(lineNumber) + ":" + std::to_string(column) +
                      ": " + NumberWordProblem(kind, word);
            return false;
        }
        out[i] = float(value);
    }
    return true;
}

// A corner is one blank-separated word, its indices parted by '/': "v", "v/vt", "v//vn" or
// "v/vt/vn", as every exporter writes them; an empty field means the corner has no such index.
// An index that is no whole number ("3abc") refuses the file, with its place in `problem`.
bool ReadFace(std::string_view line, size_t p, int lineNumber, const ObjLists& lists, ObjRun& run,
              const char* source, std::string& problem)
{
    std::vector<ObjCorner> corners;
    for (;;) {
        while (p < line.size() && IsBlank(line[p]))
            ++p;
        // A comment may end the line.
        if (p >= line.size() || line[p] == '#')
            break;
        const size_t start = p;
        while (p < line.size() && !IsBlank(line[p]))
            ++p;
        const std::string_view word = line.substr(start, p - start);
        long index[3] = {kAbsent, kAbsent, kAbsent};
        size_t field = 0, from = 0;
        for (;;) {
            const size_t slash = word.find('/', from);
            const std::string_view text =
                word.substr(from, slash == std::string_view::npos ? word.npos : slash - from);
            if (field == 3) {
                LogPrintf("%s:%d:%zu: face left out: '%.*s' has more than three indices", source, lineNumber,
                          start + 1, int(word.size()), word.data());
                return false;
            }
            long value = 0;
            std::string what;
            if (!text.empty() && (!ReadWholeNumberWord(text, value, what) || value == kAbsent)) {
                problem = std::string(source) + ":" + std::to_string(lineNumber) + ":" +
                          std::to_string(start + from + 1) + ": " +
                          (what.empty() ? "'" + std::string(text) + "' is not an index" : what);
                return false;
            }
            if (!text.empty())
                index[field] = value;
            ++field;
            if (slash == std::string_view::npos)
                break;
            from = slash + 1;
        }
        corners.push_back({Resolve(index[0], lists.positions.size() / 3),
                           Resolve(index[1], lists.texCoords.size() / 2),
                           Resolve(index[2], lists.normals.size() / 3), int(start) + 1});
    }
    if (corners.size() > size_t(INT32_MAX / 4))
        return false;
    run.faces.push_back({lineNumber, run.corners.size(), int32_t(corners.size())});
    run.corners.insert(run.corners.end(), corners.begin(), corners.end());
    return true;
}

// Every corner becomes a vertex of its own; positions and normals turn from
// (x, y, z) to (y, z, x).
void ObjBuildMesh(CRootNode& root, ObjRun& run, const ObjLists& lists, const char* source)
{
    const size_t positionCount = lists.positions.size() / 3;
    const size_t normalCount = lists.normals.size() / 3;
    const size_t texCount = lists.texCoords.size() / 2;
    std::vector<MeshVertex> vertices;
    std::vector<int32_t> polygons;
    int32_t polygonCount = 0;
    bool allNormals = true;
    for (const ObjFace& face : run.faces) {
        // A face may have no corners left (its list ends at the last corner).
        const ObjCorner* corners = run.corners.data() + face.firstCorner;
        bool usable = true;
        for (int32_t c = 0; c < face.cornerCount && usable; ++c)
            if (!InList(corners[c].position, positionCount)) {
                LogPrintf("%s:%d:%d: face left out: position index %ld outside the %zu positions", source,
                          face.line, corners[c].column,
                          corners[c].position == kAbsent ? 0 : corners[c].position, positionCount);
                usable = false;
            }
        if (!usable)
            continue;
        bool reported = false;
        polygons.push_back(face.cornerCount);
        for (int32_t c = 0; c < face.cornerCount; ++c) {
            const ObjCorner& k = corners[c];
            MeshVertex v{};
            const float* p = &lists.positions[3 * size_t(k.position - 1)];
            v.x = p[1];
            v.y = p[2];
            v.z = p[0];
            const bool badTexture = k.texture != kAbsent && !InList(k.texture, texCount);
            const bool badNormal = k.normal != kAbsent && !InList(k.normal, normalCount);
            if ((badTexture || badNormal) && !reported) {
                LogPrintf("%s:%d:%d: %s index %ld outside the %zu in the file: left out", source, face.line,
                          k.column, badTexture ? "texture" : "normal", badTexture ? k.texture : k.normal,
                          badTexture ? texCount : normalCount);
                reported = true;
            }
            if (InList(k.texture, texCount)) {
                v.u = lists.texCoords[2 * size_t(k.texture - 1)];
                v.v = lists.texCoords[2 * size_t(k.texture - 1) + 1];
            }
            if (InList(k.normal, normalCount)) {
                const float* n = &lists.normals[3 * size_t(k.normal - 1)];
                v.nx = n[1];
                v.ny = n[2];
                v.nz = n[0];
            } else {
                allNormals = false;
            }
            polygons.push_back(int32_t(vertices.size()));
            vertices.push_back(v);
        }
        ++polygonCount;
    }
    auto* mesh = new CMeshNode(run.group.c_str(), int32_t(vertices.size()), vertices.data(), polygonCount,
                               polygons.data(), nullptr, nullptr, nullptr);
    if (!allNormals)
        mesh->ComputeNormals();
    root.AddChild(mesh);
    run.faces.clear();
    run.corners.clear();
    run.group.clear();
}

// The statement of a line: its first word (after any blanks); `pos` moves past it.
std::string_view Statement(std::string_view line, size_t& pos)
{
    pos = 0;
    return NextWord(line, pos);
}

// An OBJ file is told by its statements, not by its first characters: every statement up to the
// first position is one this format has (comments and blank lines aside), and a position comes.
bool LooksLikeObj(std::string_view text)
{
    static constexpr std::string_view kStatements[] = {
        "v",          "vt",        "vn",    "vp",       "f",        "l",      "p",      "g",
        "o",          "s",         "mg",    "usemtl",   "mtllib",   "maplib", "usemap", "lod",
        "shadow_obj", "trace_obj", "bevel", "c_interp", "d_interp", "cstype", "deg",    "bmat",
        "step",       "curv",      "curv2", "surf",     "parm",     "trim",   "hole",   "scrv",
        "sp",         "end",       "con",   "ctech",    "stech",    "call",   "csh"};
    bool found = false, other = false;
    ForEachLine(text, [&](std::string_view line, int) {
        if (found || other)
            return;
        size_t pos = 0;
        const std::string_view word = Statement(line, pos);
        if (word.empty() || word[0] == '#')
            return;
        if (word == "v") {
            found = true;
            return;
        }
        other = std::find(std::begin(kStatements), std::end(kStatements), word) == std::end(kStatements);
    });
    return found;
}

} // namespace

bool ImportObjText(std::string_view text, CRootNode& root, const char* source, std::string* why)
{
    if (!LooksLikeObj(text))
        return false;
    ObjLists lists;
    ObjRun run;
    // The names the faces that follow belong to: exporters write "g" (and "o") before the
    // positions of their part, or after them; a mesh is named by its faces' group, or by their
    // object where they have none.
    std::string group, object;
    std::string problem;
    ForEachLine(text, [&](std::string_view line, int number) {
        if (!problem.empty())
            return;
        size_t pos = 0;
        const std::string_view word = Statement(line, pos);
        if (word == "f") {
            // Faces of another name than the run's begin a mesh of their own.
            const std::string& name = group.empty() ? object : group;
            if (!run.faces.empty() && run.group != name)
                ObjBuildMesh(root, run, lists, source);
            run.group = name;
            ReadFace(line, pos, number, lists, run, source, problem);
        } else if (word == "g") {
            group = NodeName(NextWord(line, pos), source);
        } else if (word == "o") {
            object = NodeName(NextWord(line, pos), source);
            group.clear();
        } else if (word == "vt") {
            float t[2];
            if (!ReadFloats(line, pos, t, 2, number, source, problem))
                return;
            lists.texCoords.insert(lists.texCoords.end(), t, t + 2);
        } else if (word == "vn") {
            float n[3];
            if (!ReadFloats(line, pos, n, 3, number, source, problem))
                return;
            lists.normals.insert(lists.normals.end(), n, n + 3);
        } else if (word == "v") {
            if (!run.faces.empty())
                ObjBuildMesh(root, run, lists, source);
            float p[3];
            if (!ReadFloats(line, pos, p, 3, number, source, problem))
                return;
            lists.positions.insert(lists.positions.end(), p, p + 3);
        }
    });
    if (!problem.empty()) {
        LogPrintf("%s", problem.c_str());
        if (why)
            *why = problem;
        return false;
    }
    if (!run.faces.empty())
        ObjBuildMesh(root, run, lists, source);
    root.Prepare();
    return true;
}

CRootNode* ImportObj(const char* path, std::string* why)
{
    std::string text;
    if (!path || !platform::ReadTextFile(path, text))
        return nullptr;
    if (!LooksLikeObj(text))
        return nullptr;
    auto root = std::make_unique<CRootNode>(path);
    if (!ImportObjText(text, *root, path, why))
        return nullptr;
    return root.release();
}
