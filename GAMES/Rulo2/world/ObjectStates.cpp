#include "GAMES/Rulo2/world/ObjectStates.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTree.h"

// The type number is the kind of the effective kind data (4 to 6 are characters).
static uint32_t TypeNumber(const CObjectLogic* logic)
{
    const int32_t kind = logic->Kind();
    return kind < 0 ? 0xFFFFFFFFu : uint32_t(kind);
}

// A record of a kind ends with its conditions, as the load refuses one without: a logic that
// was never started has those it would start with.
static bool WriteStateConditions(const CObjectLogic* logic, CChunkWriter& w)
{
    const CKindState* state = logic->EffectiveConditions();
    std::unique_ptr<CKindState> fresh;
    if (!state || state->kind != logic->Kind()) {
        fresh = CKindState::Create(logic->Kind());
        state = fresh.get();
    }
    return !state || WriteCondChunk(*state, w);
}

static bool WriteState(CWorldObject* node, uint32_t id, CChunkWriter& w)
{
    const CObjectLogic* logic = node->objectLogic;
    bool ok = w.BeginChunk(ChunkId("OBJ "), kObjectStateVersion);
    ok = ok && w.WriteU32(id) && w.WriteU32(TypeNumber(logic));
    ok = ok && w.WriteF32(node->position.x) && w.WriteF32(node->position.y) && w.WriteF32(node->position.z);
    ok = ok && w.WriteF32(node->angle) && w.WriteU32(node->flags & 14u) && w.WriteBool(logic->active != 0);
    ok = ok && w.WriteU32(logic->runtimeWord) && logic->Save(w);
    ok = ok && WriteStateConditions(logic, w);
    if (ok && !w.EndChunk()) {
        w.NameTooLong("the state of the object '" + WorldObjectTreePath(node) + "'");
        return false;
    }
    return ok;
}

bool WriteObjectStates(CWorldObject* first, CChunkWriter& w)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        const uint32_t id = SavedGameIdOf(n);
        if (id != 0 && !WriteState(n, id, w))
            return false;
        if (n->firstChild && !WriteObjectStates(n->FirstObject(), w))
            return false;
    }
    return true;
}

namespace {

int FindByOldId(CWorldObject* node, void* argument)
{
    auto& found = *static_cast<std::pair<uint32_t, CWorldObject*>*>(argument);
    if (node->objectLogic && node->objectLogic->objectId == found.first) {
        found.second = node;
        return NODE_WALK_STOP;
    }
    return NODE_WALK_CONTINUE;
}

// Games saved before records were keyed by recorder ids named objects by the id the world's
// load handed out in pre-order.
CWorldObject* FindByFormerId(uint32_t id)
{
    if (id == kSpecialObjectId)
        return SpecialObject;
    std::pair<uint32_t, CWorldObject*> found{id, nullptr};
    if (id != 0 && WorldRoot)
        WorldRoot->ForEach(FindByOldId, &found);
    return found.second;
}

CWorldObject* FindRecordObject(uint32_t id, EObjectKeys keys)
{
    return keys == OBJECT_KEYS_FORMER ? FindByFormerId(id) : FindObjectById(id);
}

} // namespace

EObjectKeys ObjectKeysOf(const std::vector<CChunkReader>& records)
{
    bool recorder = true, former = true;
    for (CChunkReader r : records) {
        r.ReadU32();
        const uint32_t id = r.ReadU32();
        const uint32_t type = r.ReadU32();
        if (!r.Ok() || id == 0)
            continue;
        for (EObjectKeys keys : {OBJECT_KEYS_RECORDER, OBJECT_KEYS_FORMER}) {
            CWorldObject* node = FindRecordObject(id, keys);
            if (!node || !node->objectLogic || TypeNumber(node->objectLogic) != type)
                (keys == OBJECT_KEYS_RECORDER ? recorder : former) = false;
        }
    }
    return recorder || !former ? OBJECT_KEYS_RECORDER : OBJECT_KEYS_FORMER;
}

bool IsObjectPlaceSound(float x, float y, float z, float angle)
{
    for (float v : {x, y, z, angle})
        if (!(std::fabs(v) <= kFarthestPlace)) // NaN fails too
            return false;
    return true;
}

bool IsTypeWithConditions(uint32_t type)
{
    return CKindState::Create(int32_t(type)) != nullptr;
}

bool RestoreObjectState(CChunkReader& r, EObjectKeys keys, bool* worldChanged)
{
    if (worldChanged)
        *worldChanged = false;
    r.ReadU32();
    const uint32_t id = r.ReadU32();
    if (id == 0)
        return false;
    CWorldObject* node = FindRecordObject(id, keys);
    CObjectLogic* logic = node ? node->objectLogic : nullptr;
    const uint32_t type = r.ReadU32();
    if (!logic || type != TypeNumber(logic)) {
        if (worldChanged)
            *worldChanged = r.Ok();
        return false;
    }
    CVector position;
    position.x = r.ReadF32();
    position.y = r.ReadF32();
    position.z = r.ReadF32();
    const float angle = r.ReadF32();
    const uint32_t visibility = r.ReadU32();
    const bool active = r.ReadBool();
    const uint32_t runtimeWord = r.ReadU32();
    // A damaged record changes nothing.
    if (!r.Ok() || !IsObjectPlaceSound(position.x, position.y, position.z, angle))
        return false;
    const bool character = logic->IsCharacter();
    logic->ReleaseRuntime();
    if (!character)
        logic->Deactivate();
    node->position = position;
    logic->Init(node);
    node->angle = angle;
    node->flags = uint8_t((node->flags & ~14u) | (visibility & 14u));
    if (character) {
        logic->active = 1;
    } else if (active) {
        logic->Activate();
    }
    logic->runtimeWord = runtimeWord;
    if (!logic->ReadRunState(r))
        return false;
    // A record of a kind with conditions always has them: one without them, or with them cut
    // short, lost them, and the object would go on with those the world starts with.
    if (r.PeekId() == ChunkId("COND")) {
        SChunkHeader header;
        CChunkReader cond;
        if (r.NextChunk(header, cond, r.Remaining()) != CHUNK_OK)
            return false;
        if (logic->conditions) {
            if (auto* state = dynamic_cast<CCharacterState*>(logic->conditions.get()))
                state->entries.clear();
            if (!ReadCondChunk(*logic->conditions, cond))
                return false;
        }
    } else if (IsTypeWithConditions(type)) {
        return false;
    }
    if (character) {
        if (PATHFINDER* path = logic->GetPathfinder()) {
            path->Init(node);
            path->speedFactor = 1.0f;
        }
        // Binding the path finder nudges a character whose ground it misses at first (a point on
        // a piece's edge) by 0.01 in x and z, once for the logic and once here: the saved place
        // is where the character stood, so it stays, or every load moves it a little further.
        node->position = position;
        logic->PlayAnimation("STAND");
    }
    if (logic->currentItem) {
        logic->NextTask();
        if (ObjectPassHooks.stepWalk)
            ObjectPassHooks.stepWalk(node);
    }
    return true;
}
