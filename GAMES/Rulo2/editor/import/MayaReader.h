#pragma once
// What the Maya ASCII importer's node readers share: statements, tokens,
// attribute names, the record chain of the shading network and animation,
// and what the mesh reader leaves for resolving them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GAMES/Rulo2/world/CRootNode.h"

class CMeshNode;

namespace maya {

// Statements from text: leading tabs of every physical line are stripped,
// lines are joined without separator until one ends in ";"; a first line
// that starts with "//" is a statement of its own.
class MayaStatements
{
public:
    explicit MayaStatements(std::string_view text) : text_(text) {}
    // False at the end of the text (also in the middle of a statement).
    bool MayaReadLine(std::string& statement, int& line);
    // The line of a statement the text ended in before its ';' (a file cut short), or 0.
    int CutStatementLine() const { return cutLine; }
    // Where in the file the last statement's character `offset` stands: its line and column (from 1).
    void Place(size_t offset, int& line, int& column) const;

private:
    // A physical line's part of the statement: where it begins in the statement, and in the file.
    struct SPiece
    {
        size_t at;
        int line;
        int column;
    };
    std::vector<SPiece> pieces;
    std::string_view text_;
    int cutLine = 0;
    size_t pos = 0;
    int lineNumber = 0;
};

// The next token from `pos` (a quoted one without its quotes); false at ";"
// or the end of the statement. `start` (when given) takes the offset of its first character.
bool MayaReadToken(std::string_view statement, size_t& pos, std::string& token, size_t* start = nullptr);

// Whether `token` names `name`: flags ("-...") exactly, attributes followed by
// "[", "." or the end. An index [a] or range [a:b] gives first and last
// (without one: 0 and -1); a compound remainder (".child...") replaces the token.
bool MayaMatchAttr(std::string& token, std::string_view name, long& first, long& last);

// The first index in brackets of `token` ("[3]", a range "[0:3]") that is no whole number: what is
// wrong with it, and its offset in the token in `at`; empty when every index is whole.
std::string MayaBadIndex(std::string_view token, size_t& at);

// "on", "true" and "yes" (and longer words that start so) are true.
bool MayaBool(std::string_view token);

struct MayaImport;

// The values after an attribute, token by token; "-type" and its type name
// are skipped where a value is expected. A number is read whole: one that is none refuses the scene.
class MayaValues
{
public:
    // `im` (when given) is refused with the first value no float holds, at its place.
    MayaValues(std::string_view statement, size_t pos, MayaImport* im = nullptr)
        : s(statement), pos_(pos), im_(im)
    {
    }

    bool Token(std::string& t) { return MayaReadToken(s, pos_, t, &start_); }
    bool Value(std::string& t);
    // False when the values have run out (a word that is no number reads as 0).
    bool Float(float& v);
    bool Floats(float* v, int n);
    bool Number(float& v) { return Float(v); }
    bool Number(long& v);
    // False also when the value is no number.
    bool Long(long& v);
    bool Bool(bool& v);
    // Refuses the scene with `what` at the character `offset` of the token read last.
    void Refuse(size_t offset, const std::string& what);

private:
    // The word as a whole number; false, with its place in the refusal, for any other word.
    bool WholeNumber(const std::string& t, long& v);

    std::string_view s;
    size_t pos_;
    MayaImport* im_;
    size_t start_ = 0;
};

struct MayaRecord
{
    enum Kind
    {
        MATERIAL = 1,
        SHADING_GROUP = 2,
        PLACEMENT = 3,
        FILE_TEXTURE = 4,
        ANIM_CURVE = 5,
    };
    int32_t kind = 0;
    std::string name;
    // Material.
    int32_t shaderType = 0; // 0 blinn, 1 lambert, 2 phong
    // color, ambientColor, incandescence, reflectedColor, transparency, specularColor
    float colours[6][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
                           {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    float cosinePower = 20.0f;
    float diffuse = 0, reflectivity = 0, eccentricity = 0, specularRollOff = 0, refractiveIndex = 0;
    MayaRecord* texture = nullptr;
    // Shading group.
    MayaRecord* material = nullptr;
    struct Member
    {
        CMeshNode* mesh;
        int32_t material;
    };
    std::vector<Member> members;
    // File texture.
    std::string fileName;
    // Animation curve: its "-size" count, and the key times and values as far
    // as the file filled them.
    int32_t channel = 0;
    int32_t keyCount = 0;
    std::vector<float> times, values;
    int32_t pointIndex = -1;
    int32_t tangentType = 4;
};

// What resolving needs of a mesh the importer made.
struct MayaMeshInfo
{
    std::vector<int32_t> groupNumbers;               // per material: its object group
    std::vector<std::vector<int32_t>> pointVertices; // per point: the mesh vertices made from it
    std::vector<float> pointPositions;               // per point: x, y, z
    int32_t trackPoint = -1;                         // the point of the newest track
};

struct MayaImport
{
    MayaImport(std::string_view text, CRootNode& model, const char* sourceName)
        : statements(text), root(model), source(sourceName ? sourceName : "")
    {
    }

    // Reads statements while they start with "setAttr" or "addAttr" and
    // returns the first that does not (empty at the end of the file).
    std::string MayaSkipAttrLines();
    // The next statement, or false at the end; `line` is where it starts.
    bool Next(std::string& statement) { return statements.MayaReadLine(statement, line); }

    // Arrays grow as the file fills them; all of one import share this
    // bound, so that a small damaged file cannot make the reader reserve
    // gigabytes. False (with a log line) when `more` elements do not fit.
    bool Grow(size_t more, const char* what);

    // The scene's node of that name (or "|path"): the root, which carries the file's name, is
    // none of the scene's, so that a transform named like its file ("lampe" in lampe.ma) is found.
    CNode* FindNode(const std::string& name)
    {
        CNode* first = root.GetFirstChild();
        return first ? first->FindByName(name.c_str()) : nullptr;
    }
    MayaRecord* MayaFindRecord(std::string_view name, int32_t kind = 0);
    // "file:line:column" of the last statement's character `offset`.
    std::string Where(size_t offset) const;
    // The scene is refused with the first thing found wrong: `what`, at the statement's `offset`.
    void Refuse(size_t offset, const std::string& what);
    MayaRecord* AddRecord(int32_t kind, std::string name);

    MayaStatements statements;
    CRootNode& root;
    const char* source;
    int line = 0;
    // Where the createNode statement's rest, which the node readers take, begins in it.
    size_t nodeRestAt = 0;
    // The first value no float holds ("1e39", "nan", "-1.#IND") or number that is none: the scene
    // is refused with it.
    std::string problem;
    size_t elementsLeft = size_t(1) << 25;
    std::vector<std::unique_ptr<MayaRecord>> records;
    std::unordered_map<CMeshNode*, MayaMeshInfo> meshes;
};

bool IsAttrStatement(std::string_view statement);

// Refuses the scene at the first attribute of the statement (a word beginning with '.') whose index
// in brackets is no whole number.
void MayaCheckIndices(MayaImport& im, std::string_view statement);

// Reads statements while they start with "setAttr" or "addAttr", handing `onAttr` each
// one's first token after the keyword and the values after that; returns the first
// statement that is none (what the reader left at the end of the file).
template <typename F>
std::string MayaReadAttrs(MayaImport& im, F&& onAttr)
{
    std::string statement;
    while (im.Next(statement)) {
        if (!IsAttrStatement(statement))
            break;
        size_t pos = 0;
        std::string keyword, attr;
        if (!MayaReadToken(statement, pos, keyword))
            continue;
        MayaValues values(statement, pos, &im);
        if (!values.Token(attr))
            continue;
        if (keyword == "setAttr")
            MayaCheckIndices(im, statement);
        onAttr(attr, values);
    }
    return statement;
}

// The "-name" and "-parent" values of a createNode statement's rest.
struct MayaNodeFlags
{
    std::string name;
    size_t nameAt = 0; // where the name begins in the statement
    std::string parent;
    bool hasName = false;
    bool hasParent = false;
};
// `rest` begins at `restAt` in the statement.
MayaNodeFlags MayaReadNodeFlags(std::string_view rest, size_t restAt = 0);

// The node that "-parent" names (the root without one); null, with the log
// line for a missing parent, when the node cannot be attached.
CNode* MayaFindParent(MayaImport& im, const MayaNodeFlags& flags, const char* kind);

// The reader of `createNode mesh`; returns the statement after its attributes.
std::string MayaReadMeshNode(MayaImport& im, std::string_view rest);

} // namespace maya
