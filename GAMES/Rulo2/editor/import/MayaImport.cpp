/*
 * Builds a CRootNode tree from the text of an ASCII scene. MayaStatements joins physical lines
 * into ';'-terminated statements, and ImportMayaAsciiText dispatches each createNode to a reader.
 * A reader either attaches a frame, joint or locator node under its parent, or adds a MayaRecord
 * (material, shading group, file texture, placement, animation curve) to im.records. Each reader
 * consumes the setAttr/addAttr statements after its createNode and returns the next statement,
 * which the main loop handles as pending. connectAttr statements link records to each other and to
 * meshes. After the pass, the first refusal aborts the import; otherwise ResolveMaterials and
 * ResolveAnimation apply the records to the nodes, and the root gets the axis change.
 */
#include "GAMES/Rulo2/editor/import/MayaImport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/editor/import/ImportText.h"
#include "GAMES/Rulo2/editor/import/MayaReader.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CLocatorNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/ParentTable.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

namespace maya {

namespace {

// Converts degrees to radians. It is used for the rotate and jointOrient attributes and for the
// values of rotation curves.
constexpr float kDegrees = 3.1415927f / 180.0f;

bool StartsWith(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

// Matches by prefix. translateX..visibility give 1..10 in the order of the table, so "rotateY"
// gives 5. A "pnts" channel gives 11, 12 or 13 by its axis, and anything else gives 0.
int MayaChannelIndex(std::string_view channel)
{
    static const char* const names[] = {"translateX", "translateY", "translateZ", "rotateX", "rotateY",
                                        "rotateZ",    "scaleX",     "scaleY",     "scaleZ",  "visibility"};
    for (int i = 0; i < 10; ++i)
        if (StartsWith(channel, names[i]))
            return i + 1;
    if (StartsWith(channel, "pnts") && channel.size() >= 4) {
        // The axis is taken from the last four characters, so the point number between "pnts" and
        // the axis, as in "pnts12pnty", does not affect the channel.
        const std::string_view axis = channel.substr(channel.size() - 4);
        if (axis == "pntx")
            return 11;
        if (axis == "pnty")
            return 12;
        if (axis == "pntz")
            return 13;
    }
    return 0;
}

// Accepts only centimeter, degree and film. The short flags -l, -a and -t are refused outright
// because they are not checked, and a long flag with a missing or different value is refused too.
// "currentUnit -linear meter" gives false.
bool MayaCheckUnits(std::string_view statement)
{
    size_t pos = 0;
    std::string token, value;
    // The first token is the command word itself, so it is skipped.
    MayaReadToken(statement, pos, token); // "currentUnit"
    while (MayaReadToken(statement, pos, token)) {
        const char* wanted = token == "-linear"  ? "centimeter"
                             : token == "-angle" ? "degree"
                             : token == "-time"  ? "film"
                                                 : nullptr;
        if (token == "-l" || token == "-a" || token == "-t")
            return false;
        if (wanted && (!MayaReadToken(statement, pos, value) || value != wanted))
            return false;
    }
    return true;
}

// Sets the node's matrix from its rest values through the frame's own
// composition: an animation block without keys samples exactly those values.
void ComposeRestMatrix(CFrameNode& node)
{
    node.animation = new CFrameAnimation;
    CMatrix m;
    node.evaluateAnimation(m, kRestTime);
    // The temporary block is freed, so a node only keeps an animation block if ResolveAnimation
    // later gives it one.
    node.FreeAnimation();
    node.localMatrix = m;
}

// Attaches a new node below its parent; false (node destroyed, message
// logged) when the parent does not exist.
bool AttachNode(MayaImport& im, CModelNode* node, const MayaNodeFlags& flags, const char* kind)
{
    CNode* parent = MayaFindParent(im, flags, kind);
    if (!parent) {
        // A node that was never attached belongs to no parent, so it is destroyed here.
        delete node;
        return false;
    }
    parent->AddChild(node);
    return true;
}

void UnknownParameter(const MayaImport& im, const std::string& attr, const char* kind,
                      const std::string& node)
{
    LogPrintf("Unknown parameter '%s' in %s '%s'", attr.c_str(), kind, node.c_str());
    // The values of the unknown attribute are not applied, and reading goes on with the next
    // attribute.
    LogPrintf("%s:%d: statement dropped", im.source, im.line);
}

// Transforms and joints share their flags and most attributes.
std::string MayaReadFrameOrJoint(MayaImport& im, std::string_view rest, bool joint)
{
    const char* kind = joint ? "JointNode" : "FrameNode";
    const MayaNodeFlags flags = MayaReadNodeFlags(rest);
    // A node without -name cannot be attached. Its attribute statements are still consumed, and
    // the following statement is returned to the caller.
    if (!flags.hasName)
        return im.MayaSkipAttrLines();
    CFrameNode* node = joint ? new CJointNode(flags.name.c_str()) : new CFrameNode(flags.name.c_str());
    if (!AttachNode(im, node, flags, kind))
        return im.MayaSkipAttrLines();
    // These are the defaults for any attribute the file leaves out: scale is 1, and everything
    // else is 0.
    CVector t(0, 0, 0), r(0, 0, 0), s(1, 1, 1), shear(0, 0, 0), rp(0, 0, 0), sp(0, 0, 0), rpt(0, 0, 0),
        spt(0, 0, 0), orient(0, 0, 0);
    const std::string statement = MayaReadAttrs(im, [&](std::string& attr, MayaValues& args) {
        // These flags carry nothing the node uses. Returning early keeps them out of the
        // unknown-parameter log.
        if (StartsWith(attr, "-keyable") || StartsWith(attr, "-alteredValue") || StartsWith(attr, "-lock") ||
            (!joint && (StartsWith(attr, "-cachedInternally") || StartsWith(attr, ".displayHandle") ||
                        StartsWith(attr, ".selectHandle"))))
            return;
        long first, last;
        bool flag = false;
        float v[3];
        CVector* target = nullptr;
        bool angles = false;
        // Template and intermediate objects, and nodes with visibility off (below), are all marked
        // by setting spareFlag to 1.
        if (MayaMatchAttr(attr, ".template", first, last) ||
            MayaMatchAttr(attr, ".intermediateObject", first, last)) {
            if (args.Bool(flag) && flag)
                node->spareFlag = 1;
        } else if (MayaMatchAttr(attr, ".visibility", first, last)) {
            if (args.Bool(flag) && !flag)
                node->spareFlag = 1;
        } else if (MayaMatchAttr(attr, ".translate", first, last)) {
            target = &t;
        } else if (MayaMatchAttr(attr, ".rotate", first, last)) {
            target = &r;
            angles = true;
        } else if (MayaMatchAttr(attr, ".scale", first, last)) {
            target = &s;
        } else if (joint && MayaMatchAttr(attr, ".jointOrient", first, last)) {
            target = &orient;
            angles = true;
        } else if (joint && (MayaMatchAttr(attr, ".minRotLimit", first, last) ||
                             MayaMatchAttr(attr, ".maxRotLimit", first, last))) {
        } else if (!joint && MayaMatchAttr(attr, ".shear", first, last)) {
            target = &shear;
        } else if (!joint && MayaMatchAttr(attr, ".rotatePivot", first, last)) {
            target = &rp;
        } else if (!joint && MayaMatchAttr(attr, ".scalePivot", first, last)) {
            target = &sp;
        } else if (!joint && MayaMatchAttr(attr, ".rotatePivotTranslate", first, last)) {
            target = &rpt;
        } else if (!joint && MayaMatchAttr(attr, ".scalePivotTranslate", first, last)) {
            target = &spt;
        } else {
            UnknownParameter(im, attr, kind, flags.name);
        }
        // Angles are stored in radians, so a rotate of "90 0 0" becomes (1.5708, 0, 0).
        if (target && args.Floats(v, 3))
            *target = angles ? CVector(v[0] * kDegrees, v[1] * kDegrees, v[2] * kDegrees)
                             : CVector(v[0], v[1], v[2]);
    });
    node->translation = t;
    node->rotation = r;
    node->scaling = s;
    if (joint) {
        auto* j = static_cast<CJointNode*>(node);
        // The joint orient is composed from the three angles: X times Y first, then that result
        // times Z.
        CMatrix rx, ry;
        rx.rotationX(orient.x);
        ry.rotationY(orient.y);
        j->jointOrient.multiply(rx, ry);
        j->jointOrient.multiply(j->jointOrient, MatrixRotationZ(orient.z));
    } else {
        node->shear = shear;
        node->rotatePivot = rp;
        node->scalePivot = sp;
        node->rotatePivotTranslation = rpt;
        node->scalePivotTranslation = spt;
    }
    // This runs after all the fields are set, so the rest matrix reflects every attribute that was
    // read.
    ComposeRestMatrix(*node);
    return statement;
}

std::string MayaReadLocatorNode(MayaImport& im, std::string_view rest)
{
    const MayaNodeFlags flags = MayaReadNodeFlags(rest);
    // A locator keeps only its name and parent. All of its attribute statements are skipped.
    if (flags.hasName)
        AttachNode(im, new CLocatorNode(flags.name.c_str()), flags, "LocatorNode");
    return im.MayaSkipAttrLines();
}

std::string MayaReadMaterialNode(MayaImport& im, std::string_view rest, int32_t shaderType)
{
    const MayaNodeFlags flags = MayaReadNodeFlags(rest);
    if (!flags.hasName)
        return im.MayaSkipAttrLines();
    MayaRecord* m = im.AddRecord(MayaRecord::MATERIAL, flags.name);
    m->shaderType = shaderType;
    // The index in this table is the colour slot. ResolveMaterials reads slot 0 (.color) and slot
    // 4 (.transparency).
    static const char* const colourNames[6] = {".color",          ".ambientColor", ".incandescence",
                                               ".reflectedColor", ".transparency", ".specularColor"};
    const std::pair<const char*, float*> values[] = {
        {".cosinePower", &m->cosinePower},         {".diffuse", &m->diffuse},
        {".reflectivity", &m->reflectivity},       {".eccentricity", &m->eccentricity},
        {".specularRollOff", &m->specularRollOff}, {".refractiveIndex", &m->refractiveIndex},
    };
    return MayaReadAttrs(im, [&](std::string& attr, MayaValues& args) {
        long first, last;
        bool known = false;
        // Colour names are tried first. Once any name matches, known stops the later loops, so one
        // attribute fills at most one field.
        for (int c = 0; c < 6 && !known; ++c)
            if (MayaMatchAttr(attr, colourNames[c], first, last)) {
                known = true;
                args.Floats(m->colours[c], 3);
            }
        for (const auto& [name, field] : values)
            if (!known && MayaMatchAttr(attr, name, first, last)) {
                known = true;
                args.Float(*field);
            }
        if (!known)
            UnknownParameter(im, attr, "MaterialNode", flags.name);
    });
}

std::string MayaReadRecordOnly(MayaImport& im, std::string_view rest, int32_t kind)
{
    const MayaNodeFlags flags = MayaReadNodeFlags(rest);
    // Shading groups and placements need only a name here. connectAttr statements fill them in
    // later.
    if (flags.hasName)
        im.AddRecord(kind, flags.name);
    return im.MayaSkipAttrLines();
}

std::string MayaReadFileNode(MayaImport& im, std::string_view rest)
{
    const MayaNodeFlags flags = MayaReadNodeFlags(rest);
    if (!flags.hasName)
        return im.MayaSkipAttrLines();
    MayaRecord* file = im.AddRecord(MayaRecord::FILE_TEXTURE, flags.name);
    return MayaReadAttrs(im, [&](std::string& attr, MayaValues& args) {
        long first, last;
        // Value skips a "-type string" pair, so the file name is the quoted path that follows it.
        if (MayaMatchAttr(attr, ".fileTextureName", first, last))
            args.Value(file->fileName);
        else
            UnknownParameter(im, attr, "FileNode", flags.name);
    });
}

std::string MayaReadAnimCurveNode(MayaImport& im, std::string_view rest)
{
    // im.nodeRestAt makes flags.nameAt an offset within the whole statement, so a refusal can
    // point at the column of the name.
    const MayaNodeFlags flags = MayaReadNodeFlags(rest, im.nodeRestAt);
    if (!flags.hasName)
        return im.MayaSkipAttrLines();
    // object "_" channel
    const size_t split = flags.name.rfind('_');
    const std::string object = split == std::string::npos ? flags.name : flags.name.substr(0, split);
    const std::string channelPart = split == std::string::npos ? std::string() : flags.name.substr(split + 1);
    const int channel = MayaChannelIndex(channelPart);
    // Visibility curves are dropped.
    if (channel == 10)
        return im.MayaSkipAttrLines();
    if (channel == 0) {
        LogPrintf("Unknown anim-type '%s' for AnimCurveNode '%s'", channelPart.c_str(), flags.name.c_str());
        return im.MayaSkipAttrLines();
    }
    // The record is named after the animated object, not the curve. MayaConnect may later rename
    // it and change its channel.
    MayaRecord* curve = im.AddRecord(MayaRecord::ANIM_CURVE, object);
    curve->channel = channel;
    if (channel >= 11) {
        // The point between "pnts" and the axis: "pnts3pntx", "pnts[3]pntx", read whole.
        const size_t digitsAt = 4 + (channelPart.size() > 4 && channelPart[4] == '[' ? 1 : 0);
        size_t digitsEnd = channelPart.size() - 4;
        if (digitsEnd > digitsAt && channelPart[digitsEnd - 1] == ']')
            --digitsEnd;
        const std::string digits =
            digitsEnd > digitsAt ? channelPart.substr(digitsAt, digitsEnd - digitsAt) : std::string();
        long point = -1;
        std::string what;
        // A missing, non-numeric or negative point refuses the scene at the column of the digits,
        // which is nameAt plus the channel offset plus digitsAt.
        if (!importtext::ReadWholeNumberWord(digits, point, what) || point < 0)
            im.Refuse(flags.nameAt + split + 1 + digitsAt,
                      "the point of curve '" + flags.name +
                          "': " + (what.empty() ? "'" + digits + "' is no point" : what));
        curve->pointIndex = point >= 0 && point <= INT32_MAX ? int32_t(point) : -1;
    }
    // size and allocated are captured by the lambda, so they carry over from one attribute
    // statement of this curve to the next.
    long size = -1;
    bool allocated = false;
    return MayaReadAttrs(im, [&](std::string& attr, MayaValues& args) {
        long first, last;
        // "-size N" comes before the attribute it sizes.
        while (MayaMatchAttr(attr, "-size", first, last)) {
            args.Long(size);
            if (!args.Token(attr))
                break;
        }
        if (attr == "-size")
            return;
        if (MayaMatchAttr(attr, ".tangentType", first, last)) {
            long type = 4;
            if (args.Long(type))
                curve->tangentType = int32_t(type);
        } else if (MayaMatchAttr(attr, ".keyTimeValue", first, last)) {
            // Say "-size 3" is followed by ".keyTimeValue[0:2] 0 0 12 1 24 0". That gives 3 keys
            // with times 0, 0.5 and 1. Without a size first, only key 0 fits.
            if (!allocated) {
                // The count is fixed by the first such statement.
                curve->keyCount = size > 0 && size <= INT32_MAX ? int32_t(size) : 1;
                allocated = true;
            }
            // An attribute without an index (last is -1) is read as the single key 0.
            if (last < 0)
                last = first;
            for (long k = first; k <= last; ++k) {
                float time, value;
                if (!args.Float(time) || !args.Float(value))
                    break;
                if (k < 0 || k >= curve->keyCount) {
                    LogPrintf("%s:%d: key %ld of curve '%s' beyond its %d keys dropped", im.source, im.line,
                              k, flags.name.c_str(), curve->keyCount);
                    continue;
                }
                if (size_t(k) >= curve->times.size()) {
                    // Each new key charges two elements, its time and its value, against the
                    // import's budget. If the budget is refused, the rest of this statement is
                    // dropped.
                    if (!im.Grow(2 * (size_t(k) + 1 - curve->times.size()), "keys"))
                        break;
                    curve->times.resize(size_t(k) + 1, 0.0f);
                    curve->values.resize(size_t(k) + 1, 0.0f);
                }
                // Frames are divided by 24, the film rate that MayaCheckUnits requires, so frame
                // 12 becomes 0.5.
                curve->times[size_t(k)] = time / 24.0f;
                curve->values[size_t(k)] = value;
            }
        } else if (!MayaMatchAttr(attr, ".preInfinity", first, last) &&
                   !MayaMatchAttr(attr, ".postInfinity", first, last) && !StartsWith(attr, ".keyTan")) {
            UnknownParameter(im, attr, "AnimCurveNode", flags.name);
        }
    });
}

// A plug "node.attribute" split at its first ".".
std::pair<std::string, std::string> SplitPlug(const std::string& plug)
{
    const size_t dot = plug.find('.');
    if (dot == std::string::npos)
        return {plug, std::string()};
    return {plug.substr(0, dot), plug.substr(dot + 1)};
}

// Reads the source and destination plugs, and refuses the scene at the first malformed index in
// either one. Then the attribute names choose the link: a curve's output to a channel, a material
// to a shading group, a file texture to a material, or a mesh's object group to a shading group.
void MayaConnect(MayaImport& im, std::string_view statement)
{
    size_t pos = 0, fromAt = 0, toAt = 0;
    std::string keyword, from, to;
    MayaReadToken(statement, pos, keyword);
    if (!MayaReadToken(statement, pos, from, &fromAt) || !MayaReadToken(statement, pos, to, &toAt))
        return;
    for (const auto& [plug, plugAt] : {std::pair{&from, fromAt}, std::pair{&to, toAt}}) {
        size_t at = 0;
        if (const std::string what = MayaBadIndex(*plug, at); !what.empty()) {
            im.Refuse(plugAt + at, what);
            return;
        }
    }
    const auto [srcNode, srcAttr] = SplitPlug(from);
    const auto [dstNode, dstAttr] = SplitPlug(to);
    const int dstChannel = MayaChannelIndex(dstAttr);
    // Take "curve1_rotateY.output joint2.rotateY". The curve record "curve1" on channel 5 is
    // renamed to "joint2", channel 5. A curve already named after its destination needs no change.
    if (srcAttr == "output" && dstChannel != 0) {
        const size_t split = srcNode.rfind('_');
        if (split == std::string::npos)
            return;
        const std::string object = srcNode.substr(0, split);
        if (object == dstNode)
            return;
        const int channel = MayaChannelIndex(std::string_view(srcNode).substr(split + 1));
        // Only the first record that matches by name and channel is renamed.
        for (auto& r : im.records)
            if (r->kind == MayaRecord::ANIM_CURVE && r->name == object && r->channel == channel) {
                r->channel = dstChannel;
                r->name = dstNode;
                break;
            }
    } else if (srcAttr == "outColor" && dstAttr == "surfaceShader") {
        MayaRecord* material = im.MayaFindRecord(srcNode, MayaRecord::MATERIAL);
        MayaRecord* group = im.MayaFindRecord(dstNode, MayaRecord::SHADING_GROUP);
        if (material && group)
            group->material = material;
    } else if (srcAttr == "outColor" && dstAttr == "color") {
        MayaRecord* file = im.MayaFindRecord(srcNode, MayaRecord::FILE_TEXTURE);
        MayaRecord* material = im.MayaFindRecord(dstNode, MayaRecord::MATERIAL);
        // When the destination is no record of any kind, a lambert-type material (shaderType 1) is
        // made for it. It is given to records.front(), the initialShadingGroup that
        // ImportMayaAsciiText adds first.
        if (!material && !im.MayaFindRecord(dstNode)) {
            material = im.AddRecord(MayaRecord::MATERIAL, dstNode);
            material->shaderType = 1;
            im.records.front()->material = material;
        }
        if (material && file)
            material->texture = file;
    } else if (StartsWith(srcAttr, "instObjGroups") && dstAttr == "dagSetMembers") {
        CNode* node = im.FindNode(srcNode);
        MayaRecord* group = im.MayaFindRecord(dstNode, MayaRecord::SHADING_GROUP);
        auto* mesh = dynamic_cast<CMeshNode*>(node);
        if (!mesh || !group)
            return;
        // "instObjGroups.objectGroups[m]", also with the instance index
        // ("instObjGroups[0].objectGroups[m]") that scenes write.
        std::string_view rest = std::string_view(srcAttr).substr(13);
        if (!rest.empty() && rest[0] == '[') {
            const size_t close = rest.find(']');
            rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        }
        if (StartsWith(rest, ".objectGroups[")) {
            // Whole: MayaConnect refused a plug with any other index.
            long m = -1;
            std::string what;
            importtext::ReadWholeNumberWord(rest.substr(14, rest.find(']') - 14), m, what);
            const auto found = im.meshes.find(mesh);
            if (found == im.meshes.end())
                return;
            // The position of the object-group number among the mesh's group numbers becomes the
            // material index of the member. A number not found adds no member, and a plug without
            // objectGroups gives material 0.
            const std::vector<int32_t>& numbers = found->second.groupNumbers;
            for (size_t i = 0; i < numbers.size(); ++i)
                if (numbers[i] == m) {
                    group->members.push_back({mesh, int32_t(i)});
                    return;
                }
            return;
        }
        group->members.push_back({mesh, 0});
    }
}

// A picture the scene names relative to itself, by its place beside the scene: a picture of the
// same name in another folder is another texture, and the world saves each by its own place.
std::string BesideScene(const char* scene, const std::string& picture)
{
    // A picture is absolute when it starts with a slash or backslash or has a drive letter ("C:").
    // Such a picture is returned unchanged.
    const bool absolute = (!picture.empty() && (picture[0] == '/' || picture[0] == '\\')) ||
                          (picture.size() > 1 && picture[1] == ':');
    if (picture.empty() || absolute || !scene || !*scene)
        return picture;
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::absolute(platform::ResolvePath(scene), ec).parent_path();
    // With the scene "scenes/a.ma" and the picture "tex/b.tga", the result is the absolute scenes
    // folder joined with "tex/b.tga". If the path lookup fails, the picture stands as written.
    return ec || folder.empty() ? picture : (folder / picture).string();
}

// Each member of a shading group that has a material gets that material's colour. Members whose
// material index is outside the mesh's materialCount are skipped.
void ResolveMaterials(MayaImport& im)
{
    for (auto& r : im.records) {
        if (r->kind != MayaRecord::SHADING_GROUP || !r->material)
            continue;
        const MayaRecord& mat = *r->material;
        for (const MayaRecord::Member& member : r->members) {
            if (member.material < 0 || member.material >= member.mesh->materialCount)
                continue;
            CMeshMaterial& m = member.mesh->materials[member.material];
            CSurfaceMaterial& s = *m.surface;
            for (int c = 0; c < 3; ++c)
                s.colour[c] = s.colour[4 + c] = mat.colours[0][c];
            s.colour[3] = s.colour[7] = mat.colours[4][0];
            if (mat.texture) {
                // The mesh material's current texture gives up its use count. The page fields are
                // reset, so the named picture is looked up afresh.
                if (m.texture) {
                    --m.texture->useCount;
                    m.texture = nullptr;
                }
                // The texture itself is found or loaded with the model's
                // other references, in the editor only.
                if (!GameModeFlag)
                    m.textureName = BesideScene(im.source, mat.texture->fileName);
                m.page = nullptr;
                m.pageNumber = -1;
                m.pageEntry = -1;
            }
        }
    }
}

void ResolveAnimation(MayaImport& im)
{
    // The node lookup is cached by name, so consecutive curves of the same object search the tree
    // only once.
    CNode* target = nullptr;
    const std::string* targetName = nullptr;
    for (auto& r : im.records) {
        // Keys the file never filled at the end of a curve are left out.
        if (r->kind != MayaRecord::ANIM_CURVE || r->times.empty())
            continue;
        if (!targetName || *targetName != r->name) {
            target = im.FindNode(r->name);
            targetName = &r->name;
        }
        auto* model = dynamic_cast<CModelNode*>(target);
        if (!model)
            continue;
        // Tangent types 2 and 4 give unaccented keys, and every other type eases. A frame takes
        // its easing from the first curve that creates its animation block.
        const bool eased = r->tangentType != 2 && r->tangentType != 4;
        const uint32_t n = uint32_t(r->times.size());
        float* times = r->times.data();
        float* values = r->values.data();
        if (r->channel >= 1 && r->channel <= 9 &&
            (model->modelKind == CModelNode::KIND_FRAME || model->modelKind == CModelNode::KIND_JOINT)) {
            auto* frame = static_cast<CFrameNode*>(model);
            if (!frame->animation) {
                frame->animation = new CFrameAnimation;
                frame->animation->easing = eased ? 1 : 0;
            }
            // Rotation curves (channels 4 to 6) are converted to radians in place before SetKeys
            // copies them.
            if (r->channel >= 4 && r->channel <= 6)
                for (uint32_t k = 0; k < n; ++k)
                    values[k] *= kDegrees;
            frame->animation->SetKeys(r->channel - 1, n, times, values);
        } else if (r->channel >= 11 && r->channel <= 13 && model->modelKind == CModelNode::KIND_MESH) {
            auto* mesh = static_cast<CMeshNode*>(model);
            MayaMeshInfo& info = im.meshes[mesh];
            if (r->pointIndex < 0 || size_t(r->pointIndex) >= info.pointVertices.size()) {
                LogPrintf("Point %d animated by '%s' is no point of mesh '%s'", r->pointIndex,
                          r->name.c_str(), mesh->GetName() ? mesh->GetName() : "");
                continue;
            }
            // The newest track is the one of this point, or a new one goes in front.
            CVertexTrack* track = mesh->vertexTracks;
            // A track is shared only by curves of the same point that follow each other. A curve
            // of another point, or an earlier point met again, starts a new track.
            if (!track || info.trackPoint != r->pointIndex) {
                track = new CVertexTrack;
                track->ease = eased ? 1 : 0;
                const std::vector<int32_t>& list = info.pointVertices[size_t(r->pointIndex)];
                track->count = int32_t(list.size());
                // One element is allocated even when the point has no vertices, while count stays
                // 0.
                track->vertexIndexes = new int32_t[list.size() ? list.size() : 1];
                std::copy(list.begin(), list.end(), track->vertexIndexes);
                for (int a = 0; a < 3; ++a)
                    track->base[a] = info.pointPositions[3 * size_t(r->pointIndex) + size_t(a)];
                mesh->AddTrack(track);
                info.trackPoint = r->pointIndex;
            }
            track->SetKeys(r->channel - 11, int32_t(n), times, values);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- statements

bool MayaStatements::MayaReadLine(std::string& statement, int& line)
{
    // Joins physical lines until one ends with ';'. A line starting with "//" is a statement of
    // its own, but only when it begins a statement. Empty lines are skipped.
    statement.clear();
    pieces.clear();
    while (pos < text_.size()) {
        size_t end = text_.find('\n', pos);
        if (end == std::string_view::npos)
            end = text_.size();
        std::string_view physical = text_.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        int column = 1;
        // Each leading tab counts as one column, so the first kept character of a line indented by
        // two tabs is at column 3.
        while (!physical.empty() && physical.front() == '\t') {
            physical.remove_prefix(1);
            ++column;
        }
        // A CR left by another system's line end never keeps a statement open.
        while (!physical.empty() && physical.back() == '\r')
            physical.remove_suffix(1);
        if (physical.empty())
            continue;
        // Each piece records where its physical line starts in the joined statement. Place uses
        // this to map an offset back to a line and column.
        pieces.push_back({statement.size(), lineNumber, column});
        if (statement.empty()) {
            line = lineNumber;
            if (StartsWith(physical, "//")) {
                statement = physical;
                return true;
            }
        }
        statement += physical;
        if (statement.back() == ';')
            return true;
    }
    // Text that ends without a ';' is not returned. Its first line is kept in cutLine so the
    // caller can report that the file was cut short.
    if (!statement.empty())
        cutLine = line;
    statement.clear();
    return false;
}

void MayaStatements::Place(size_t offset, int& line, int& column) const
{
    line = column = 0;
    for (const SPiece& piece : pieces)
        if (piece.at <= offset) {
            line = piece.line;
            column = piece.column + int(offset - piece.at);
        }
}

// Skips spaces and tabs. It returns false at ';' or at the end. A quoted token is returned without
// its quotes, and tokenStart points past the opening quote.
bool MayaReadToken(std::string_view s, size_t& pos, std::string& token, size_t* tokenStart)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        ++pos;
    if (pos >= s.size() || s[pos] == ';')
        return false;
    if (tokenStart)
        *tokenStart = s[pos] == '"' ? pos + 1 : pos;
    if (s[pos] == '"') {
        // An unterminated quote runs to the end of the statement.
        size_t end = s.find('"', pos + 1);
        if (end == std::string_view::npos)
            end = s.size();
        token = s.substr(pos + 1, end - pos - 1);
        pos = end < s.size() ? end + 1 : end;
        return true;
    }
    const size_t start = pos;
    while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t' && s[pos] != ';')
        ++pos;
    token = s.substr(start, pos - start);
    return true;
}

// Matches a name only at a boundary, so ".translate" does not match ".translateX". A '-' flag must
// match exactly. "[a]" or "[a:b]" sets first and last; without an index, first is 0 and last is
// -1. Any ".sub" tail replaces the token, so ".pnts[3].pntx" becomes ".pntx" with first and last
// both 3.
bool MayaMatchAttr(std::string& token, std::string_view name, long& first, long& last)
{
    if (!StartsWith(token, name))
        return false;
    size_t p = name.size();
    if (p < token.size() && token[p] != '[' && token[p] != '.')
        return false;
    first = 0;
    last = -1;
    if (name[0] == '-')
        return p == token.size();
    if (p < token.size() && token[p] == '[') {
        const size_t close = token.find(']', p);
        if (close == std::string::npos)
            return false;
        const std::string_view inside = std::string_view(token).substr(p + 1, close - p - 1);
        const size_t colon = inside.find(':');
        long a = 0, b = 0;
        std::string what;
        if (!importtext::ReadWholeNumberWord(inside.substr(0, colon), a, what))
            return false;
        if (colon == std::string_view::npos)
            b = a;
        else if (!importtext::ReadWholeNumberWord(inside.substr(colon + 1), b, what))
            return false;
        first = a;
        last = b;
        p = close + 1;
    }
    if (p < token.size()) {
        if (token[p] != '.')
            return false;
        token = token.substr(p);
    }
    return true;
}

// Checks every bracketed index in the token for whole numbers, optionally as a:b. It returns the
// first problem, with at set to its offset in the token, or an empty string when all are whole.
std::string MayaBadIndex(std::string_view token, size_t& at)
{
    for (size_t open = token.find('['); open != std::string_view::npos; open = token.find('[', open + 1)) {
        const size_t close = token.find(']', open);
        if (close == std::string_view::npos) {
            at = open;
            return "'" + std::string(token) + "': an index without its ']'";
        }
        const std::string_view inside = token.substr(open + 1, close - open - 1);
        const size_t colon = inside.find(':');
        long value = 0;
        std::string what;
        if (!importtext::ReadWholeNumberWord(inside.substr(0, colon), value, what)) {
            at = open + 1;
            return "the index of '" + std::string(token) + "': " + what;
        }
        if (colon != std::string_view::npos &&
            !importtext::ReadWholeNumberWord(inside.substr(colon + 1), value, what)) {
            // For "[1:x]", at points to the first character after the colon.
            at = open + 2 + colon;
            return "the index of '" + std::string(token) + "': " + what;
        }
    }
    return {};
}

void MayaCheckIndices(MayaImport& im, std::string_view statement)
{
    size_t pos = 0, start = 0;
    std::string token;
    // Only attribute tokens (starting with '.') that contain '[' are checked. The first bad index
    // refuses the scene and stops the scan.
    while (MayaReadToken(statement, pos, token, &start)) {
        size_t at = 0;
        if (StartsWith(token, ".") && token.find('[') != std::string::npos)
            if (const std::string what = MayaBadIndex(token, at); !what.empty()) {
                im.Refuse(start + at, what);
                return;
            }
    }
}

// Skips "-type X" pairs, so `-type "string" "a.tga"` yields "a.tga". It is false when the
// statement runs out.
bool MayaValues::Value(std::string& t)
{
    while (Token(t)) {
        if (t != "-type")
            return true;
        if (!Token(t))
            return false;
    }
    return false;
}

bool MayaValues::Float(float& v)
{
    std::string t;
    if (!Value(t))
        return false;
    // On a refusal, v stays 0 and true is still returned, so reading goes on. The stored problem
    // fails the whole import after the pass.
    v = 0.0f;
    // Exporters of a locale with a decimal comma write "1,5"; a value no float holds, or a word
    // that is no number ("2x"), refuses the scene rather than standing as 0 or as its leading digits.
    double value = 0;
    const importtext::NumberWord kind = importtext::ReadNumberWord(t, value, true);
    if (kind == importtext::NumberWord::NUMBER)
        v = float(value);
    else
        Refuse(0, importtext::NumberWordProblem(kind, t));
    return true;
}

bool MayaValues::Floats(float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!Float(v[i]))
            return false;
    return true;
}

bool MayaValues::WholeNumber(const std::string& t, long& v)
{
    // "3abc" is no 3: the scene is refused with its line, as for a value no float holds.
    std::string what;
    if (importtext::ReadWholeNumberWord(t, v, what))
        return true;
    Refuse(0, what);
    return false;
}

void MayaValues::Refuse(size_t offset, const std::string& what)
{
    // Without an import (im_ null), a refusal has no effect.
    if (im_)
        im_->Refuse(start_ + offset, what);
}

bool MayaValues::Number(long& v)
{
    std::string t;
    if (!Value(t))
        return false;
    // On a bad word, v is left at -1 and true is still returned, because a token was there. Long,
    // below, returns false instead.
    v = -1;
    WholeNumber(t, v);
    return true;
}

bool MayaValues::Long(long& v)
{
    std::string t;
    return Value(t) && WholeNumber(t, v);
}

bool MayaValues::Bool(bool& v)
{
    std::string t;
    if (!Value(t))
        return false;
    v = MayaBool(t);
    return true;
}

bool MayaBool(std::string_view token)
{
    // Matches by prefix, so "on", "true" and "yes" and words beginning with them read as true.
    // Every other word reads as false.
    return StartsWith(token, "on") || StartsWith(token, "true") || StartsWith(token, "yes");
}

bool IsAttrStatement(std::string_view statement)
{
    return StartsWith(statement, "setAttr") || StartsWith(statement, "addAttr");
}

MayaNodeFlags MayaReadNodeFlags(std::string_view rest, size_t restAt)
{
    MayaNodeFlags flags;
    size_t pos = 0;
    std::string token;
    // If a flag repeats, the last one wins. nameAt is moved by restAt so that it counts from the
    // start of the statement.
    while (MayaReadToken(rest, pos, token)) {
        if (token == "-name") {
            flags.hasName = MayaReadToken(rest, pos, flags.name, &flags.nameAt);
            flags.nameAt += restAt;
        } else if (token == "-parent")
            flags.hasParent = MayaReadToken(rest, pos, flags.parent);
    }
    return flags;
}

CNode* MayaFindParent(MayaImport& im, const MayaNodeFlags& flags, const char* kind)
{
    // Without -parent, the node goes under the root.
    CNode* parent = flags.hasParent ? im.FindNode(flags.parent) : &im.root;
    if (!parent) {
        LogPrintf("Couldn't find parent '%s' for %s '%s'", flags.parent.c_str(), kind, flags.name.c_str());
        return nullptr;
    }
    // As in model files: a tree deeper than this is not attached.
    uint32_t depth = 0;
    // Depth counts the nodes from the parent up to the root, without the root itself, so a parent
    // that is the root gives 0.
    for (CNode* n = parent; n && n != &im.root; n = n->parent)
        ++depth;
    if (depth >= kMaxTreeDepth) {
        LogPrintf("%s:%d: %s '%s' lies deeper than %u nodes: left out", im.source, im.line, kind,
                  flags.name.c_str(), kMaxTreeDepth);
        return nullptr;
    }
    return parent;
}

std::string MayaImport::MayaSkipAttrLines()
{
    std::string statement;
    // Returns the first statement that is not setAttr or addAttr, or an empty string at the end.
    // The main loop stops on that empty string.
    while (Next(statement))
        if (!IsAttrStatement(statement))
            return statement;
    return std::string();
}

MayaRecord* MayaImport::MayaFindRecord(std::string_view name, int32_t kind)
{
    // Returns the first record with the name. A kind of 0 matches any kind.
    for (auto& r : records)
        if (r->name == name && (kind == 0 || r->kind == kind))
            return r.get();
    return nullptr;
}

bool MayaImport::Grow(size_t more, const char* what)
{
    // elementsLeft is a budget for the whole import. A refused request is logged and dropped, but
    // does not refuse the file.
    if (more <= elementsLeft) {
        elementsLeft -= more;
        return true;
    }
    LogPrintf("%s:%d: %s dropped: the file asks for more than the importer holds", source, line, what);
    return false;
}

std::string MayaImport::Where(size_t offset) const
{
    int at = 0, column = 0;
    statements.Place(offset, at, column);
    // If Place finds no piece, this falls back to the current statement's line and column 1.
    return std::string(source) + ":" + std::to_string(at ? at : line) + ":" +
           std::to_string(column ? column : 1);
}

void MayaImport::Refuse(size_t offset, const std::string& what)
{
    // Only the first refusal is kept. Later ones leave problem unchanged.
    if (problem.empty())
        problem = Where(offset) + ": " + what;
}

MayaRecord* MayaImport::AddRecord(int32_t kind, std::string name)
{
    // records holds unique_ptrs, so the returned pointer stays valid as more records are added.
    auto r = std::make_unique<MayaRecord>();
    r->kind = kind;
    r->name = std::move(name);
    records.push_back(std::move(r));
    return records.back().get();
}

} // namespace maya

using namespace maya;

bool ImportMayaAsciiText(std::string_view text, CRootNode& root, const char* source, std::string* why)
{
    MayaImport im(text, root, source);
    std::string statement;
    // A text whose first statement is not the header is not this format. It returns false and
    // leaves why untouched.
    if (!im.Next(statement) || !StartsWith(statement, "//Maya ASCII "))
        return false;
    // This is added before anything else so that records.front() is the initialShadingGroup, which
    // MayaConnect relies on.
    im.AddRecord(MayaRecord::SHADING_GROUP, "initialShadingGroup");
    std::string pending;
    bool havePending = false;
    for (;;) {
        // A reader has already read the statement that follows its attributes, so that statement
        // is handled next instead of reading a new one.
        if (havePending) {
            statement = std::move(pending);
            havePending = false;
        } else if (!im.Next(statement)) {
            break;
        }
        if (statement.empty())
            break;
        if (StartsWith(statement, "currentUnit")) {
            if (!MayaCheckUnits(statement)) {
                const std::string refusal =
                    std::string(im.source) + ":" + std::to_string(im.line) +
                    ": units other than centimeter, degree and film are not supported";
                LogPrintf("%s", refusal.c_str());
                if (why)
                    *why = refusal;
                return false;
            }
        } else if (StartsWith(statement, "createNode ")) {
            std::string_view rest = std::string_view(statement).substr(11);
            const size_t typeEnd = rest.find_first_of(" \t;");
            const std::string_view type = rest.substr(0, typeEnd);
            rest = typeEnd == std::string_view::npos ? std::string_view() : rest.substr(typeEnd);
            // Records the offset of the flags within the statement. MayaReadAnimCurveNode uses it
            // to place refusals at the right column.
            im.nodeRestAt = size_t(rest.data() - statement.data());
            static const char* const silent[] = {"groupId",   "ramp",         "objectSet",
                                                 "partition", "nurbsSurface", "spotLight",
                                                 "camera",    "materialInfo", "leather"};
            bool skipped = false;
            for (const char* s : silent)
                skipped = skipped || StartsWith(type, s);
            // The attribute statements of a skipped node match no branch, so later rounds of the
            // loop pass over them.
            if (skipped)
                continue;
            // Types are matched by prefix in this order. For example, "animCurveT" covers
            // animCurveTL, animCurveTA and animCurveTU.
            if (StartsWith(type, "transform"))
                pending = MayaReadFrameOrJoint(im, rest, false);
            else if (StartsWith(type, "joint"))
                pending = MayaReadFrameOrJoint(im, rest, true);
            else if (StartsWith(type, "mesh"))
                pending = MayaReadMeshNode(im, rest);
            else if (StartsWith(type, "locator"))
                pending = MayaReadLocatorNode(im, rest);
            else if (StartsWith(type, "blinn"))
                pending = MayaReadMaterialNode(im, rest, 0);
            else if (StartsWith(type, "lambert"))
                pending = MayaReadMaterialNode(im, rest, 1);
            else if (StartsWith(type, "phong"))
                pending = MayaReadMaterialNode(im, rest, 2);
            else if (StartsWith(type, "shadingEngine"))
                pending = MayaReadRecordOnly(im, rest, MayaRecord::SHADING_GROUP);
            else if (StartsWith(type, "place2dTexture"))
                pending = MayaReadRecordOnly(im, rest, MayaRecord::PLACEMENT);
            else if (StartsWith(type, "file"))
                pending = MayaReadFileNode(im, rest);
            else if (StartsWith(type, "animCurveT"))
                pending = MayaReadAnimCurveNode(im, rest);
            else {
                LogPrintf("Unknown node-type '%.*s'", int(type.size()), type.data());
                continue;
            }
            havePending = true;
        } else if (StartsWith(statement, "connectAttr")) {
            MayaConnect(im, statement);
        }
    }
    // A refusal anywhere in the file fails the import, even though its tree was already built.
    if (!im.problem.empty()) {
        LogPrintf("%s", im.problem.c_str());
        if (why)
            *why = im.problem;
        return false;
    }
    // A file cut short loses what its last statements held: that is said, not passed over.
    if (const int cut = im.statements.CutStatementLine())
        LogPrintf("%s:%d: the file ends inside this statement (it is cut short); the statement is dropped",
                  im.source, cut);
    // Materials are resolved before texture references, because ResolveMaterials sets the texture
    // names that ResolveTextureReferences then loads.
    ResolveMaterials(im);
    ResolveAnimation(im);
    if (!GameModeFlag)
        root.ResolveTextureReferences();
    // Maya's axes to the program's: x mirrored, then a quarter turn about x.
    CMatrix mirror, turn;
    mirror.diagonal(-1.0f, 1.0f, 1.0f);
    turn.rotationX(-1.5707964f);
    root.localMatrix.multiply(root.localMatrix, mirror);
    root.localMatrix.multiply(root.localMatrix, turn);
    root.Prepare();
    return true;
}

CRootNode* ImportMayaAscii(const char* path, std::string* why)
{
    // The header line, after empty lines, decides before the whole file is read.
    std::string head;
    if (!importtext::ReadFileHead(path, 4096, head))
        return nullptr;
    const size_t start = head.find_first_not_of("\r\n\t");
    // The head is rejected only when at least 13 characters remain after the leading blanks and
    // they differ from the header. A shorter head falls through to the full check below.
    if (start != std::string::npos && head.compare(start, 13, "//Maya ASCII ") != 0 &&
        head.size() - start >= 13)
        return nullptr;
    std::string text;
    if (!platform::ReadTextFile(path, text))
        return nullptr;
    {
        // The header is confirmed from the first statement of the whole text before a root is
        // made.
        MayaStatements first(text);
        std::string statement;
        int line = 0;
        if (!first.MayaReadLine(statement, line) || !StartsWith(statement, "//Maya ASCII "))
            return nullptr;
    }
    // Only a scene gets a root (which moves into the file's folder).
    auto root = std::make_unique<CRootNode>(path);
    if (!ImportMayaAsciiText(text, *root, path, why))
        return nullptr;
    return root.release();
}
