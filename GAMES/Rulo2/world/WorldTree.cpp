#include "GAMES/Rulo2/world/WorldTree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <queue>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/render/WorldLights.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ParentTable.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/LogPrintf.h"

// ---------------------------------------------------------------- references

// The model list by number in the editor, where no model table is kept: the
// first node of each number in pre-order, as CNode::FindByIndex finds it, so that
// a load looks each node's model up at once instead of searching the list.
CModelNumbers::CModelNumbers()
{
    if (!ModelListRoot)
        return;
    WalkTree(static_cast<CNode*>(ModelListRoot), [this](CNode* n) { byNumber.emplace(n->index, n); });
}

CNode* CModelNumbers::Find(uint32_t number) const
{
    const auto it = byNumber.find(number);
    return it == byNumber.end() ? nullptr : it->second;
}

static CModelEntry* ModelByNumber(uint32_t number, const CModelNumbers* models)
{
    if (number == 0)
        return nullptr;
    if (GameModeFlag)
        return number < ModelTable.size() ? ModelTable[number] : nullptr;
    if (models)
        return static_cast<CModelEntry*>(models->Find(number));
    return ModelListRoot ? static_cast<CModelEntry*>(ModelListRoot->FindByIndex(number)) : nullptr;
}

static CObjectNode* DefinitionByNumber(uint32_t number)
{
    if (number == 0)
        return nullptr;
    if (GameModeFlag)
        return number < ObjectTable.size() ? ObjectTable[number] : nullptr;
    return ObjectList ? static_cast<CObjectNode*>(ObjectList->FindSiblingByIndex(number)) : nullptr;
}

static uint32_t NumberOf(const CNode* node)
{
    return node && node->index != NODE_INDEX_EXCLUDED ? node->index : 0;
}

// ---------------------------------------------------------------- shadow textures

// The texture surface of a shadow texture that was just read: its stored pixels on texture
// stage 1, the stage the shadow goes on beside the mesh's own texture.
void MakeShadowSurface(SShadowTexture& shadow)
{
    if (shadow.width == 0 || shadow.height == 0 || !TextureDeviceCanTexture())
        return;
    std::vector<uint8_t> bytes(shadow.pixels.size() * 2);
    for (size_t i = 0; i < shadow.pixels.size(); ++i) {
        bytes[i * 2] = uint8_t(shadow.pixels[i]);
        bytes[i * 2 + 1] = uint8_t(shadow.pixels[i] >> 8);
    }
    CTextureSurface& t = shadow.texture;
    t.width = int32_t(shadow.width);
    t.height = int32_t(shadow.height);
    const bool compressible = shadow.width > 3 && shadow.height > 3;
    if (!t.CreateFromStoredPixels(bytes.data(), false, 1, false, compressible, "a shadow-texture"))
        t.Release();
}

// ---------------------------------------------------------------- lights

static void ReadColour(CChunkReader& r, D3DCOLORVALUE& c)
{
    c.r = r.ReadF32();
    c.g = r.ReadF32();
    c.b = r.ReadF32();
    c.a = r.ReadF32();
}

static void ReadVector(CChunkReader& r, D3DVECTOR& v)
{
    v.x = r.ReadF32();
    v.y = r.ReadF32();
    v.z = r.ReadF32();
}

static void ReadLight(CWorldObject* node, CChunkReader& r, uint32_t v)
{
    D3DLIGHT7 l;
    // Up to version 10 the light is framed by two words and has no specular or ambient colour.
    const bool framed = v <= 10;
    if (framed)
        r.ReadU32();
    l.dltType = r.ReadI32();
    ReadColour(r, l.dcvDiffuse);
    if (!framed) {
        ReadColour(r, l.dcvSpecular);
        ReadColour(r, l.dcvAmbient);
    }
    ReadVector(r, l.dvPosition);
    ReadVector(r, l.dvDirection);
    l.dvRange = r.ReadF32();
    l.dvFalloff = r.ReadF32();
    l.dvAttenuation0 = r.ReadF32();
    l.dvAttenuation1 = r.ReadF32();
    l.dvAttenuation2 = r.ReadF32();
    l.dvTheta = r.ReadF32();
    l.dvPhi = r.ReadF32();
    if (framed)
        r.ReadU32();
    if (v <= 5) {
        // Old files kept one cone angle.
        const float a = l.dvTheta;
        l.dvTheta = 0.8f * a;
        l.dvPhi = a;
        l.dvFalloff = 1.0f;
    }
    if (v == 6)
        r.ReadU32();
    SWorldLight* light = node->MakeLight();
    light->light = l;
    if (v >= 8)
        light->lightWord = r.ReadU32();
    light->deviceLight = CreateWorldDeviceLight(*light);
    LightNodes.push_back(node);
}

static bool WriteLight(CChunkWriter& w, const SWorldLight* light)
{
    const SWorldLight fallback;
    const D3DLIGHT7& l = light ? light->light : fallback.light;
    const float words[25] = {
        l.dcvDiffuse.r,   l.dcvDiffuse.g,   l.dcvDiffuse.b,   l.dcvDiffuse.a, l.dcvSpecular.r,
        l.dcvSpecular.g,  l.dcvSpecular.b,  l.dcvSpecular.a,  l.dcvAmbient.r, l.dcvAmbient.g,
        l.dcvAmbient.b,   l.dcvAmbient.a,   l.dvPosition.x,   l.dvPosition.y, l.dvPosition.z,
        l.dvDirection.x,  l.dvDirection.y,  l.dvDirection.z,  l.dvRange,      l.dvFalloff,
        l.dvAttenuation0, l.dvAttenuation1, l.dvAttenuation2, l.dvTheta,      l.dvPhi,
    };
    return w.WriteI32(l.dltType) && w.WriteFloats(words, 25) && w.WriteU32(light ? light->lightWord : 0);
}

// ---------------------------------------------------------------- one node

static float FloatAt(const uint8_t* p)
{
    return std::bit_cast<float>(LittleU32(p));
}

bool ParseWorldNode(CWorldObject* node, CChunkReader& r, bool extendBounds, const CModelNumbers* models)
{
    const uint32_t v = r.ReadU32();
    node->index = r.ReadU32();
    const char* storedName = r.ReadPaddedString();
    // A node of the current version whose body holds its fixed fields takes them in with
    // one bounds check; others (and short bodies) field by field.
    constexpr size_t kFixedBytes = 8 * 4;
    const uint8_t* fixed = v >= 15 && r.Ok() && r.Remaining() >= kFixedBytes ? r.Take(kFixedBytes) : nullptr;
    if (fixed) {
        node->position = CVector(FloatAt(fixed), FloatAt(fixed + 4), FloatAt(fixed + 8));
        node->angle = FloatAt(fixed + 12);
    } else {
        node->position.x = r.ReadF32();
        node->position.y = r.ReadF32();
        node->position.z = r.ReadF32();
        node->angle = r.ReadF32();
    }
    // A place that is no number puts the object nowhere: the camera, the lights and the ways
    // would all take it up. The load reports it as damage (the game refuses the world); the
    // editor keeps the value, so that a save writes back what was read.
    if (!std::isfinite(node->position.x) || !std::isfinite(node->position.y) ||
        !std::isfinite(node->position.z) || !std::isfinite(node->angle))
        NoteLoadLoss("World node at offset %zu: position (%g, %g, %g) or angle %g is not a finite number",
                     r.FileOffset(), double(node->position.x), double(node->position.y),
                     double(node->position.z), double(node->angle));
    if (std::fabs(node->position.y) >= 1000.0f)
        node->position = CVector(0, 0, 0);
    if (v < 3) {
        node->SetName(storedName);
        const uint32_t reference = r.ReadU32();
        const uint32_t type = v >= 2 ? r.ReadU32() : 0;
        if (type == 1000) {
            node->objectKind = CWorldObject::KIND_OBJECT;
            node->reference = reference && ObjectList ? ObjectList->FindSiblingByIndex(reference) : nullptr;
        } else {
            node->objectKind = CWorldObject::KIND_MODEL;
            node->reference = !reference      ? nullptr
                              : models        ? models->Find(reference)
                              : ModelListRoot ? ModelListRoot->FindByIndex(reference)
                                              : nullptr;
        }
    } else {
        uint32_t kind;
        if (fixed) {
            node->angle2 = FloatAt(fixed + 16);
            node->scale = FloatAt(fixed + 20);
            node->lightColour = int32_t(LittleU32(fixed + 24));
            kind = LittleU32(fixed + 28);
        } else {
            if (v >= 5)
                node->angle2 = r.ReadF32();
            if (v >= 14)
                node->scale = r.ReadF32();
            if (v >= 15)
                node->lightColour = r.ReadI32();
            kind = r.ReadU32();
        }
        if (!std::isfinite(node->angle2) || !std::isfinite(node->scale))
            NoteLoadLoss("World node at offset %zu: angle %g or scale %g is not a finite number",
                         r.FileOffset(), double(node->angle2), double(node->scale));
        node->objectKind = int32_t(kind);
        switch (kind) {
        case CWorldObject::KIND_GROUP:
            node->SetName(storedName);
            if (v >= 10)
                node->groupFlag = r.ReadBool();
            break;
        case CWorldObject::KIND_MODEL: {
            const uint32_t number = r.ReadU32();
            if (v == 3)
                r.ReadU32();
            node->reference = ModelByNumber(number, models);
            if (number && !node->reference)
                NoteLoadLoss("World node at offset %zu: model number %u is unknown", r.FileOffset(), number);
            break;
        }
        case CWorldObject::KIND_OBJECT: {
            const uint32_t number = r.ReadU32();
            node->reference = DefinitionByNumber(number);
            if (number && !node->reference)
                NoteLoadLoss("World node at offset %zu: object number %u is unknown", r.FileOffset(), number);
            break;
        }
        case CWorldObject::KIND_LIGHT:
            ReadLight(node, r, v);
            break;
        case CWorldObject::KIND_GENERATOR: {
            auto* terrain = new CTerrainRules;
            terrain->owner = node;
            node->reference = terrain;
            std::string name;
            terrain->Generate(r, &name);
            if (!name.empty())
                node->SetName(name.c_str());
            break;
        }
        default:
            break;
        }
    }
    if (v >= 1) {
        const uint32_t count = r.ReadU32();
        const size_t recordSize = v >= 12 ? 8 : 4;
        if (!r.Ok() || count > r.Remaining() / recordSize)
            return false;
        // All the records lie in the body (checked above): one run.
        const uint8_t* p = count ? r.Take(count * recordSize) : nullptr;
        node->connections.reserve(count);
        for (uint32_t i = 0; i < count; ++i, p += recordSize) {
            SConnection& c = node->connections.emplace_back();
            c.targetNumber = LittleU32(p);
            c.flag = v >= 12 && LittleU32(p + 4) != 0 ? 1 : 0;
        }
    }
    bool damagedInfo = false;
    if (v >= 9) {
        if (r.PeekId() == ChunkId("INFO")) {
            SChunkHeader header;
            CChunkReader info;
            if (r.NextChunk(header, info, r.Remaining()) != CHUNK_OK)
                return false;
            auto* logic = new CObjectLogic;
            logic->worldNode = node;
            if (!logic->ReadDefinition(info))
                NoteLoadLoss("Object '%s': damaged INFO chunk at offset %zu", node->name ? node->name : "",
                             header.offset);
            delete node->objectLogic;
            node->objectLogic = logic;
        } else if (const size_t at = r.FileOffset(); r.ReadU32() != 0) {
            // Neither task lists nor the empty word: a damaged id, whose lists would be lost (the
            // words after it are the lost chunk's, not a shadow block).
            NoteLoadLoss("World node at offset %zu: damaged INFO chunk", at);
            damagedInfo = true;
        }
    }
    if (extendBounds && node->reference &&
        (node->objectKind == CWorldObject::KIND_MODEL || node->objectKind == CWorldObject::KIND_OBJECT))
        WorldBounds.extend(node->position);
    if (v >= 13 && !damagedInfo) {
        if (r.PeekId() == ChunkId("SHAD") && NoShadowsFlag && GameModeFlag) {
            // The game without shadow maps never draws the texture and cannot save the world: the
            // block, the last field of the node, is passed over to the chunk's end unread.
            r.Skip(r.Remaining());
        } else if (r.PeekId() == ChunkId("SHAD")) {
            r.ReadId();
            auto* shadow = new SShadowTexture;
            shadow->width = r.ReadU32();
            shadow->height = r.ReadU32();
            const uint64_t pixels = uint64_t(shadow->width) * shadow->height;
            if (!r.Ok() || pixels > r.Remaining() / 2) {
                delete shadow;
                return false;
            }
            shadow->pixels.resize(size_t(pixels));
            for (uint16_t& p : shadow->pixels)
                p = r.ReadU16();
            // With shadow maps off (the settings or NOSHADOWS) the editor's texture gets no surface
            // and is never drawn; its pixels stay so that a save does not drop them.
            if (!NoShadowsFlag)
                MakeShadowSurface(*shadow);
            delete node->shadowTexture;
            node->shadowTexture = shadow;
        } else if (const size_t at = r.FileOffset(); r.ReadU32() != 0) {
            NoteLoadLoss("World node at offset %zu: damaged SHAD block", at);
        }
    }
    return r.Ok();
}

namespace {

// The chunk of a model, an object or a group with a short name, a few connections, no task
// lists of its own and no shadow texture (nearly every node) is built whole here and put in
// one step, its length known: the same bytes as the field by field way below, without a call
// and a check for each of its twenty-odd values. False when the node is not such a one.
class CPlainNodeChunk
{
public:
    bool Build(CWorldObject* node)
    {
        const int32_t kind = node->objectKind;
        if (kind != CWorldObject::KIND_GROUP && kind != CWorldObject::KIND_MODEL &&
            kind != CWorldObject::KIND_OBJECT)
            return false;
        if ((node->objectLogic && node->objectLogic->ownDefinition) || node->shadowTexture ||
            node->connections.size() > kMaxConnections)
            return false;
        const char* name = kind == CWorldObject::KIND_GROUP ? node->GetName() : nullptr;
        const size_t nameBytes = name ? std::strlen(name) + 1 : 0;
        if (nameBytes > kMaxName)
            return false;
        Id(ChunkId("NODE"));
        Word(0); // the length, below
        Word(kNodeVersion);
        Word(node->parent ? node->parent->index : 0);
        if (name) {
            // Padded to 4 from the body's start, which lies at a multiple of 4 here.
            std::memcpy(bytes + size, name, nameBytes);
            const size_t padded = (nameBytes + 3) & ~size_t(3);
            std::memset(bytes + size + nameBytes, 0, padded - nameBytes);
            size += padded;
        } else {
            Word(0);
        }
        for (const float f :
             {node->position.x, node->position.y, node->position.z, node->angle, node->angle2, node->scale})
            Word(std::bit_cast<uint32_t>(f));
        Word(uint32_t(node->lightColour));
        Word(uint32_t(kind));
        if (kind == CWorldObject::KIND_GROUP)
            Word(node->groupFlag ? 0xFFFFFFFFu : 0u);
        else if (kind == CWorldObject::KIND_MODEL)
            Word(NumberOf(node->ModelEntry()));
        else
            Word(NumberOf(node->Definition()));
        Word(uint32_t(node->connections.size()));
        for (const SConnection& c : node->connections) {
            Word(c.target ? NumberOf(c.target) : c.targetNumber);
            Word(c.flag != 0 ? 0xFFFFFFFFu : 0u);
        }
        Word(0); // no task lists of its own
        Word(0); // no shadow texture
        const uint32_t length = uint32_t(size - 8);
        const uint8_t big[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                                uint8_t(length)};
        std::memcpy(bytes + 4, big, 4);
        return true;
    }
    const uint8_t* Data() const { return bytes; }
    size_t Size() const { return size; }

private:
    static constexpr size_t kMaxConnections = 16;
    static constexpr size_t kMaxName = 64;

    void Word(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::memcpy(bytes + size, b, 4);
        size += 4;
    }
    void Id(uint32_t id)
    {
        const uint8_t b[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        std::memcpy(bytes + size, b, 4);
        size += 4;
    }

    // Header, version, parent, name, six floats, colour, kind, reference, count, connections,
    // the two empty words.
    uint8_t bytes[16 + kMaxName + 4 + 24 + 12 + 4 + 8 * kMaxConnections + 8];
    size_t size = 0;
};

} // namespace

std::string WorldObjectTreePath(const CWorldObject* node)
{
    std::string path;
    for (const CWorldObject* n = node; n && n->parent; n = static_cast<const CWorldObject*>(n->parent))
        path = "\\" + std::string(WorldWalk::PlaceText(n)) + path;
    return path.empty() ? "\\" : path;
}

bool WriteWorldNode(CWorldObject* node, CChunkWriter& w)
{
    const int32_t kind = node->objectKind;
    if (CPlainNodeChunk plain; plain.Build(node)) {
        node->chunkPosition = int32_t(w.Position() + 4);
        return w.WriteBytes(plain.Data(), plain.Size());
    }
    bool ok = w.BeginChunk(ChunkId("NODE"), kNodeVersion);
    node->chunkPosition = int32_t(w.OpenChunkPosition());
    ok = ok && w.WriteU32(node->parent ? node->parent->index : 0);
    ok = ok && w.WriteString(kind == CWorldObject::KIND_GROUP ? node->GetName() : nullptr);
    ok = ok && w.WriteF32(node->position.x) && w.WriteF32(node->position.y) && w.WriteF32(node->position.z);
    ok = ok && w.WriteF32(node->angle) && w.WriteF32(node->angle2) && w.WriteF32(node->scale);
    ok = ok && w.WriteI32(node->lightColour) && w.WriteU32(uint32_t(kind));
    switch (kind) {
    case CWorldObject::KIND_GROUP:
        ok = ok && w.WriteBool(node->groupFlag);
        break;
    case CWorldObject::KIND_MODEL:
        ok = ok && w.WriteU32(NumberOf(node->ModelEntry()));
        break;
    case CWorldObject::KIND_OBJECT:
        ok = ok && w.WriteU32(NumberOf(node->Definition()));
        break;
    case CWorldObject::KIND_LIGHT:
        ok = ok && WriteLight(w, node->Light());
        break;
    case CWorldObject::KIND_GENERATOR: {
        const CTerrainRules fallback;
        const CTerrainRules* terrain = node->Terrain() ? node->Terrain() : &fallback;
        ok = ok && terrain->WriteRecord(w, node->GetName());
        break;
    }
    default:
        break;
    }
    ok = ok && w.WriteU32(uint32_t(node->connections.size()));
    for (const SConnection& c : node->connections)
        ok = ok && w.WriteU32(c.target ? NumberOf(c.target) : c.targetNumber) && w.WriteBool(c.flag != 0);
    if (node->objectLogic && node->objectLogic->ownDefinition) {
        // The kind written without own kind data is the definition's, found through the node.
        if (!node->objectLogic->worldNode)
            node->objectLogic->worldNode = node;
        ok = ok && node->objectLogic->SaveTaskLists(w);
    } else
        ok = ok && w.WriteU32(0);
    if (const SShadowTexture* shadow = node->shadowTexture) {
        ok = ok && w.WriteId(ChunkId("SHAD")) && w.WriteU32(shadow->width) && w.WriteU32(shadow->height) &&
             w.WriteU16s(shadow->pixels.data(), shadow->pixels.size());
    } else {
        ok = ok && w.WriteU32(0);
    }
    if (ok && !w.EndChunk()) {
        w.NameTooLong("the object '" + WorldObjectTreePath(node) + "' with " +
                      std::to_string(node->connections.size()) + " paths");
        return false;
    }
    return ok;
}

bool WriteWorldNodes(CWorldObject* first, CChunkWriter& w, bool skipRoot)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        if (!(skipRoot && n == first) && !WriteWorldNode(n, w))
            return false;
        if (n->firstChild && !WriteWorldNodes(n->FirstObject(), w, false))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- section

namespace {

// Connections name their targets by number in the file's order. Each is linked as soon as
// its target has been read, while both nodes are still in the cache: one pass over every
// node at the end of the section met each of them cold, and took a quarter of a large
// world's load. Each target still gets the nodes that lead to it in the file's order.
class CConnectionLinker
{
public:
    CConnectionLinker(const std::vector<CWorldObject*>& table, CWorldObject* root)
        : table_(table), root_(root)
    {
    }

    // The table has grown by a node or a gap: the connections waiting for it are linked.
    void Arrived()
    {
        while (!waiting.empty() && waiting.top().target < table_.size()) {
            const SWaiting w = waiting.top();
            waiting.pop();
            Link(w.node, w.node->connections[w.connection], table_[w.target]);
        }
    }

    // A node just attached: what it names of the nodes read so far is linked now, the rest
    // when it arrives.
    void Add(CWorldObject* node)
    {
        for (size_t i = 0; i < node->connections.size(); ++i) {
            SConnection& c = node->connections[i];
            if (c.targetNumber < table_.size())
                Link(node, c, table_[c.targetNumber]);
            else
                waiting.push({c.targetNumber, order++, node, uint32_t(i)});
        }
    }

    // The numbers beyond the section name nothing of it: the editor looks for them among the
    // nodes that were there before. Connections that found no node are dropped.
    void Finish()
    {
        // The nodes there before by number, the first in pre-order of each as FindByIndex finds
        // it: searching the tree for every connection cost the square of their number.
        std::unordered_map<uint32_t, CWorldObject*> before;
        if (!waiting.empty() && !GameModeFlag && root_)
            WalkWorldTree(root_, [&](CWorldObject* n) { before.emplace(n->index, n); });
        while (!waiting.empty()) {
            const SWaiting w = waiting.top();
            waiting.pop();
            const auto found = before.find(w.target);
            Link(w.node, w.node->connections[w.connection], found != before.end() ? found->second : nullptr);
        }
        // Before any list changes below: the batch points into them.
        TakeDistances();
        std::sort(lost.begin(), lost.end());
        lost.erase(std::unique(lost.begin(), lost.end()), lost.end());
        for (CWorldObject* node : lost)
            node->connections.erase(std::remove_if(node->connections.begin(), node->connections.end(),
                                                   [](const SConnection& c) { return !c.target; }),
                                    node->connections.end());
    }

private:
    struct SWaiting
    {
        uint32_t target;
        uint64_t order;
        CWorldObject* node;
        uint32_t connection;
        bool operator>(const SWaiting& other) const
        {
            return target != other.target ? target > other.target : order > other.order;
        }
    };

    // What CWorldObject::LinkConnection does, but the distance is taken later, for several
    // connections at once: a square root waited for on its own held each link up for its
    // whole latency. Nothing reads a distance before the section ends.
    void Link(CWorldObject* node, SConnection& c, CWorldObject* target)
    {
        if (!target) {
            lost.push_back(node);
            return;
        }
        c.target = target;
        auto& in = target->incoming;
        if (in.empty())
            in.reserve(std::max<size_t>(1, target->connections.size()));
        in.push_back(node);
        pending[pendingCount++] = {&c, node, target};
        if (pendingCount == kBatch)
            TakeDistances();
    }

    void TakeDistances()
    {
        size_t i = 0;
#ifdef __SSE2__
        for (; i + 4 <= pendingCount; i += 4) {
            // Each lane's differences built in registers: written to memory and read back as
            // one vector, they waited for the four writes to leave the store buffer.
            const SPending* p = pending + i;
            const auto axis = [p](float CVector::*a) {
                return _mm_setr_ps(p[0].from->position.*a - p[0].to->position.*a,
                                   p[1].from->position.*a - p[1].to->position.*a,
                                   p[2].from->position.*a - p[2].to->position.*a,
                                   p[3].from->position.*a - p[3].to->position.*a);
            };
            const __m128 dx = axis(&CVector::x), dy = axis(&CVector::y), dz = axis(&CVector::z);
            const __m128 squared =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            const __m128 d = _mm_mul_ps(_mm_sqrt_ps(squared), _mm_set1_ps(1000.0f));
            // Lanes that are no number or too far for an int32_t: the farthest there is.
            const __m128i near = _mm_castps_si128(_mm_cmplt_ps(d, _mm_set1_ps(kFarthest)));
            const __m128i whole = _mm_or_si128(_mm_and_si128(near, _mm_cvttps_epi32(d)),
                                               _mm_andnot_si128(near, _mm_set1_epi32(INT32_MAX)));
            alignas(16) int32_t out[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), whole);
            for (size_t k = 0; k < 4; ++k)
                pending[i + k].c->distance = out[k];
        }
#endif
        for (; i < pendingCount; ++i) {
            const SPending& p = pending[i];
            const float dx = p.from->position.x - p.to->position.x;
            const float dy = p.from->position.y - p.to->position.y;
            const float dz = p.from->position.z - p.to->position.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz) * 1000.0f;
            p.c->distance = d < kFarthest ? int32_t(d) : INT32_MAX;
        }
        pendingCount = 0;
    }

    struct SPending
    {
        SConnection* c;
        const CWorldObject* from;
        const CWorldObject* to;
    };
    static constexpr size_t kBatch = 16;
    // The largest float below 2^31: from there on a distance is the farthest.
    static constexpr float kFarthest = 2147483520.0f;

    const std::vector<CWorldObject*>& table_;
    CWorldObject* root_;
    SPending pending[kBatch];
    size_t pendingCount = 0;
    std::priority_queue<SWaiting, std::vector<SWaiting>, std::greater<SWaiting>> waiting;
    std::vector<CWorldObject*> lost;
    uint64_t order = 0;
};

// The pre-order numbers and the nodes with object logic, taken as the nodes arrive, while
// each is in the cache: a walk over a large world at the end of its load met every node cold
// and took a seventh of the load.
class CArrivalOrder
{
public:
    explicit CArrivalOrder(CWorldObject* root) : last(root)
    {
        root->index = 1;
        Gather(root);
    }

    // A node just attached. The order holds while each node hangs below the one before it or
    // below one of that one's ancestors; from the first that does not, the load's end walks.
    void Attached(CWorldObject* node)
    {
        if (!inOrder)
            return;
        const CNode* above = last;
        while (above && above != node->parent)
            above = above->parent;
        if (!above) {
            inOrder = false;
            return;
        }
        last = node;
        node->index = ++counter;
        Gather(node);
    }

    bool InOrder() const { return inOrder; }
    SWorldReadOrder& Order() { return order; }

private:
    void Gather(CWorldObject* n)
    {
        if (n->objectLogic) {
            order.highestRecorderId = std::max(order.highestRecorderId, n->objectLogic->recorderId);
            order.logicNodes.push_back(n);
        } else if (n->objectKind == CWorldObject::KIND_OBJECT) {
            order.logicNodes.push_back(n);
        }
    }

    CWorldObject* last;
    uint32_t counter = 1;
    bool inOrder = true;
    SWorldReadOrder order;
};

struct SKeptReadOrder
{
    bool valid = false;
    const CWorldObject* root = nullptr;
    uint64_t treeChanges = 0;
    SWorldReadOrder order;
};
SKeptReadOrder s_readOrder;

bool ReadNodeChunksInto(CChunkReader& data, CWorldObject* root, std::vector<CWorldObject*>& table,
                        bool extendBounds, std::string* error, CArrivalOrder* arrival);

} // namespace

bool TakeWorldReadOrder(SWorldReadOrder& out)
{
    const bool usable = s_readOrder.valid && s_readOrder.root == WorldRoot && WorldRoot && !WorldRoot->next &&
                        s_readOrder.treeChanges == NodeTreeChanges;
    if (usable)
        out = std::move(s_readOrder.order);
    ForgetWorldReadOrder();
    return usable;
}

void ForgetWorldReadOrder()
{
    s_readOrder.valid = false;
    s_readOrder.root = nullptr;
    s_readOrder.order = SWorldReadOrder{};
}

bool ReadNodeChunks(CChunkReader& data, CWorldObject* root, std::vector<CWorldObject*>& table,
                    bool extendBounds, std::string* error)
{
    return ReadNodeChunksInto(data, root, table, extendBounds, error, nullptr);
}

namespace {

bool ReadNodeChunksInto(CChunkReader& data, CWorldObject* root, std::vector<CWorldObject*>& table,
                        bool extendBounds, std::string* error, CArrivalOrder* arrival)
{
    CParentTable<CWorldObject> parents(table);
    CConnectionLinker links(table, root);
    const CModelNumbers models;
    bool ok = ReadSection(
        data,
        [&](const SChunkHeader& header, CChunkReader& body) {
            if (header.id != ChunkId("NODE")) {
                LogPrintf("Unknown chunkID!");
                return UnknownChunkInList(header, error);
            }
            auto* node = new CWorldObject;
            if (!ParseWorldNode(node, body, extendBounds, &models)) {
                NoteLoadLoss("Damaged NODE chunk at offset %zu skipped", header.offset);
                delete node;
                parents.Skip();
                links.Arrived();
                return SECTION_CONTINUE;
            }
            const uint32_t parentNumber = node->index;
            const auto attached = parents.Attach(node, parentNumber);
            links.Arrived();
            if (attached != parents.ATTACHED) {
                NoteLoadLoss("NODE chunk at offset %zu %s (%u), skipped", header.offset,
                             parents.Why(attached), parentNumber);
                delete node;
            } else {
                links.Add(node);
                if (arrival)
                    arrival->Attached(node);
            }
            return SECTION_CONTINUE;
        },
        error);
    links.Finish();
    return ok;
}

} // namespace

bool ReadWorldNodes(CChunkReader& data, CWorldObject* root, std::string* error)
{
    NodeTable.clear();
    NodeTable.push_back(root);
    NodeTable.push_back(root);
    WorldBounds = CBox::Empty;
    ForgetWorldReadOrder();
    if (!root || root->firstChild)
        return ReadNodeChunks(data, root, NodeTable, true, error);
    CArrivalOrder arrival(root);
    const bool ok = ReadNodeChunksInto(data, root, NodeTable, true, error, &arrival);
    if (ok && arrival.InOrder()) {
        s_readOrder.valid = true;
        s_readOrder.root = root;
        s_readOrder.treeChanges = NodeTreeChanges;
        s_readOrder.order = std::move(arrival.Order());
    }
    return ok;
}
