/*
 * Keeps each model or object node's cache of its model's locator points in world space, refreshed
 * for one node, over a walk of the world tree or for every node of one model, and counted or
 * copied out for snapping. It also shifts a model so that its "snapperShape" locator lands on its
 * origin, and readies characters and cars over the world tree. The cache lives in the node's
 * extras block, made on first need. CountSnapPoints only reads the cached counts, while
 * CollectSnapPoints refreshes each node before copying its points.
 */
#include "GAMES/Rulo2/world/SnapPoints.h"

#include <algorithm>
#include <strings.h>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

CRootNode* SnapModelOf(const CWorldObject* node)
{
    if (!node || !node->reference)
        return nullptr;
    if (node->objectKind == CWorldObject::KIND_MODEL || node->objectKind == CWorldObject::KIND_OBJECT)
        return node->GetShapeRoot();
    return nullptr;
}

namespace {

bool TakesPart(const CWorldObject* node)
{
    return (node->objectKind == CWorldObject::KIND_MODEL || node->objectKind == CWorldObject::KIND_OBJECT) &&
           node->reference;
}

} // namespace

void UpdateSnapPoints(CWorldObject* node)
{
    if (!node || !TakesPart(node))
        return;
    CRootNode* model = SnapModelOf(node);
    if (!model)
        return;
    // A model without locators leaves the node without a cache: most models have none, and the
    // node no extras block.
    if (model->locatorCount <= 0 && !node->HasExtras())
        return;
    CWorldObject::SExtras& extras = node->MakeExtras();
    // The array is rebuilt, zero-filled, whenever the model's locator or snapper count no longer
    // matches the cache. A model with 6 locators and 2 snappers gives 6 slots and a snap count of
    // 2, and a negative capacity gives an empty array.
    if (extras.snapPoints.empty() || extras.snapCapacity != model->locatorCount ||
        extras.snapCount != model->snapperCount) {
        extras.snapCapacity = model->locatorCount;
        extras.snapCount = model->snapperCount;
        extras.snapPoints.assign(size_t(std::max(extras.snapCapacity, 0)), CVector(0, 0, 0));
    }
    if (extras.snapPoints.empty())
        return;
    // The two cursors start at the array's two ends: with a capacity of 6, front is 0 and back is
    // 5.
    int32_t front = 0, back = extras.snapCapacity - 1;
    model->CollectLocatorPoints(ObjectWorldMatrix(node), node->factor, extras.snapPoints.data(),
                                extras.snapCapacity, back, front);
}

void UpdateSnapPointsTree(CWorldObject* first, bool onlySelected)
{
    WalkWorldTree(first, [onlySelected](CWorldObject* n) {
        // With `onlySelected`, a node counts when it moves with the selection, not only when it is
        // itself selected.
        if (TakesPart(n) && (!onlySelected || WorldWalk::MovesWithSelection(n)))
            UpdateSnapPoints(n);
    });
}

void UpdateSnapPointsOfModel(CWorldObject* first, const CRootNode* model)
{
    WalkWorldTree(first, [model](CWorldObject* n) {
        if (TakesPart(n) && SnapModelOf(n) == model)
            UpdateSnapPoints(n);
    });
}

void CountSnapPoints(CWorldObject* first, int32_t& counter, bool all)
{
    WalkWorldTree(first, [&counter, all](CWorldObject* n) {
        if (TakesPart(n) && (all || n->selected))
            counter += n->Extras().snapCount;
    });
}

void CollectSnapPoints(CWorldObject* first, CVector* out, int32_t& index, bool all)
{
    WalkWorldTree(first, [out, &index, all](CWorldObject* n) {
        if (!TakesPart(n) || !(all || n->selected))
            return;
        UpdateSnapPoints(n);
        const CWorldObject::SExtras& extras = n->Extras();
        // The clamp keeps a snap count larger than the array from reading past it.
        const int32_t count = std::min(extras.snapCount, int32_t(extras.snapPoints.size()));
        // `index` carries on across calls, so several walks can fill one array; `out` must have
        // room for every point the walk copies.
        for (int32_t i = 0; i < count; ++i)
            out[index++] = extras.snapPoints[size_t(i)];
    });
}

bool ApplySnapperShift(CRootNode* root)
{
    if (!root)
        return false;
    CVector p;
    if (!root->GetPositionByPath("snapperShape", &p, CMatrix::Identity, kRestTime))
        return false;
    CMatrix shift = CMatrix::Identity;
    // The translation slots take the negated locator: a locator at (1, 2, 0) gives a shift of (-1,
    // -2, 0).
    shift[12] = -p.x;
    shift[13] = -p.y;
    shift[14] = -p.z;
    CMatrix shifted;
    CMatrix::multiply(shifted, root->localMatrix, shift);
    root->localMatrix = shifted;
    // The bounds centre is worked out again from the unshifted centre through the new matrix, not
    // moved from its old value.
    root->boundsCentre = root->originalCentre;
    root->boundsCentre.transform(root->localMatrix);
    // Pose the model again, so its meshes are drawn where the shifted bounds are.
    root->UpdateWorldMatrix(CMatrix::Identity, kRestTime);
    return true;
}

void ClassifyModelEntry(CModelEntry* entry)
{
    // Only while the editor runs, and only for entries in a named group.
    if (!entry || GameModeFlag || !entry->group || !entry->group->name)
        return;
    const char* folder = entry->group->name;
    // The prefix test ignores case, so "characters" and "TERRAIN_1" both match.
    if (strncasecmp(folder, "Char", 4) == 0 || strncasecmp(folder, "Terrain", 7) == 0)
        ApplySnapperShift(entry->model);
}

namespace {

bool IsChosen(const CWorldObject* node)
{
    // An id of 0 never counts as chosen; a node can still be chosen as a plan member.
    const uint32_t id = node->objectLogic->objectId;
    if (id && std::find(ChosenCharacterIds.begin(), ChosenCharacterIds.end(), id) != ChosenCharacterIds.end())
        return true;
    return std::any_of(PlanMemberArray.begin(), PlanMemberArray.end(),
                       [node](const SPlanMember& m) { return m.member == node; });
}

void PrepareCharacter(CWorldObject* node)
{
    CObjectLogic* logic = node->objectLogic;
    SetRecordedFloat(node, node->Extras().savedAngle);
    if (CObjectNode* def = node->Definition())
        if (CObjectState* stand = def->FindState("STAND"))
            logic->RestoreAnimation(stand, logic->animationStart);
    SelectBagVariant(node, 0);
    // In the real-time phase every character is made active; otherwise only the chosen ones are.
    // Each active character gets flag 4 only when its kind needs a higher burglary level than the
    // current one.
    if (GamePhase == PHASE_REALTIME || IsChosen(node)) {
        ActiveCharacters.push_back(node);
        logic->active = 1;
        const CKindData* data = logic->EffectiveKindData();
        if (data && data->minBurglaryLevel > BurglaryLevel)
            node->flags |= 4;
        else
            node->flags &= uint8_t(~4);
    } else {
        node->flags |= 4;
    }
    // An animated character shifts its animation's model, any other its shape's.
    ApplySnapperShift(logic->animation ? logic->animation->GetModelRoot() : node->GetShapeRoot());
}

} // namespace

void PrepareCharacters(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (n->objectKind != CWorldObject::KIND_OBJECT || !n->objectLogic)
            return;
        const int32_t kind = n->objectLogic->Kind();
        // Kinds 4 to 6 are prepared as characters, kind 9 is added to CarList, and the rest are
        // passed over.
        if (kind >= 4 && kind <= 6)
            PrepareCharacter(n);
        else if (kind == 9)
            CarList.push_back(n);
    });
}
