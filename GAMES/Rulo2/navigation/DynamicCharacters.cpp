// Passers-by on the streets in the REALTIME phase.
#include "GAMES/Rulo2/navigation/DynamicCharacters.h"

#include <cstdlib>
#include <strings.h>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/navigation/CCar.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/StreetNet.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/Crt.h"

// The one instance that UpdateDynamicCharacters drives. Its candidate list is filled once by Init
// and shrinks only through Forget.
CDynamicCharacters DynamicCharacters;

namespace {

// A candidate with this bit set is free to be spawned. AddWalker picks only such candidates, and
// taking a walker out of play is how it leaves the streets.
bool OutOfPlay(const CWorldObject* node)
{
    return (node->flags & kOutOfPlay) != 0;
}

void TakeOut(CWorldObject* node)
{
    node->flags |= kOutOfPlay;
}

void PutBack(CWorldObject* node)
{
    node->flags &= uint8_t(~kOutOfPlay);
}

// The character must be of KIND_CHARACTER_C and its first task's type row must be named
// "CharacterC walk", compared without case. When its own task list is missing or has no first
// task, the template's list is read instead. A missing row or name gives false.
bool WalksAsPasserBy(CObjectLogic* logic)
{
    if (!logic || logic->Kind() != KIND_CHARACTER_C)
        return false;
    const CTaskList* list = logic->ownTaskList.get();
    if (!list || !list->FirstTask())
        if (const CObjectLogic* definition = logic->Template())
            list = definition->ownTaskList.get();
    const CTaskItem* first = list ? list->FirstTask() : nullptr;
    const STaskTypeRow* row = first ? TaskTypeRow(first->taskType) : nullptr;
    return row && row->name && strcasecmp(row->name, "CharacterC walk") == 0;
}

// The route's nodes in route order, in the form PATHFINDER::SetPath takes.
std::vector<CWorldObject*> RouteNodes(const std::vector<StreetElement*>& route)
{
    std::vector<CWorldObject*> nodes;
    nodes.reserve(route.size());
    for (const StreetElement* e : route)
        nodes.push_back(e->node);
    return nodes;
}

// The street piece a route starts from: the ground node itself when it is one; ground beside the
// street (a pavement that the town lays apart from its street pieces) gives the street piece it
// joins nearest to `at`.
CWorldObject* RouteStartPiece(CWorldObject* ground, const CVector& at)
{
    // A null ground comes back null, and a ground the street net knows comes back unchanged.
    if (!ground || StreetNet.Find(ground))
        return ground;
    CWorldObject* nearest = nullptr;
    float best = 0;
    for (const SConnection& c : ground->connections) {
        if (!c.target || !StreetNet.Find(c.target))
            continue;
        const float dx = c.target->position.x - at.x, dz = c.target->position.z - at.z;
        const float d = dx * dx + dz * dz;
        // Distance is measured on the horizontal plane only and height is ignored. On a tie the
        // first connection found is kept. When no connection names a street piece, the ground
        // itself is returned.
        if (!nearest || d < best) {
            nearest = c.target;
            best = d;
        }
    }
    return nearest ? nearest : ground;
}

PATHFINDER* PathFinderOf(CWorldObject* character)
{
    return character && character->objectLogic ? character->objectLogic->GetPathfinder() : nullptr;
}

} // namespace

void CDynamicCharacters::Init(bool enable)
{
    // When disabled, the lists and counters are left as they were.
    if (!enable)
        return;
    active.clear();
    candidates.clear();
    candidateCount = 0;
    // Each qualifying character becomes a candidate and starts out of play, with bag variant 0 and
    // its definition's first-state model shifted to its snappers.
    for (CWorldObject* character : ActiveCharacters) {
        if (!character || !WalksAsPasserBy(character->objectLogic))
            continue;
        candidates.push_back(character);
        ++candidateCount;
        SelectBagVariant(character, 0);
        TakeOut(character);
        if (CObjectNode* definition = character->Definition())
            if (definition->firstState)
                ApplySnapperShift(definition->firstState->GetModelRoot());
    }
    LogPrintf("...found %d character C objects", candidateCount);
}

void CDynamicCharacters::Clear()
{
    active.clear();
    candidates.clear();
}

void CDynamicCharacters::RemoveAll()
{
    for (CWorldObject* c : candidates)
        TakeOut(c);
}

// Walkers are dropped from the active list first. The count and the round-robin index change only
// when the character was a candidate, and the index goes back to 0 when it would now point past
// the end.
void CDynamicCharacters::Forget(const CWorldObject* character)
{
    std::erase_if(active, [character](const DynamicWalker& w) { return w.walker == character; });
    if (std::erase(candidates, character) == 0)
        return;
    candidateCount = int32_t(candidates.size());
    if (nextCandidate >= candidateCount)
        nextCandidate = 0;
}

void CDynamicCharacters::Update(int32_t now)
{
    // Off, outside REALTIME or at burglary level 2, every candidate is taken out of play on each
    // call.
    if (!Settings.dynamicCharacters || GamePhase != PHASE_REALTIME || BurglaryLevel == 2) {
        RemoveAll();
        return;
    }
    for (size_t i = 0; i < active.size();) {
        DynamicWalker& w = active[i];
        // A shown walker refreshes its clock. One unshown for more than 5000 leaves play and the
        // list, and i is not advanced after the erase so that the next walker is still checked.
        // The absolute difference also catches a clock that has gone back.
        if (GetVisibility(w.walker) != 0) {
            w.lastTime = now;
        } else if (std::abs(w.lastTime - now) > 5000) {
            TakeOut(w.walker);
            active.erase(active.begin() + ptrdiff_t(i));
            continue;
        }
        ++i;
    }
    if (std::abs(lastSpawnTime - now) > spawnInterval) {
        int32_t walking = 0;
        for (const DynamicWalker& w : active)
            if (w.state == 0)
                ++walking;
        // At most min(candidateCount, 3) walkers are in state 0. After an attempt, even one where
        // AddWalker returned early, the next wait is 3000 plus rand scaled to 0–7000. For example,
        // rand 16384 gives 3000 + 3500 = 6500.
        if (walking < std::min(candidateCount, 3)) {
            AddWalker(now);
            spawnInterval = 3000 + int32_t(float(crt::rand()) / 32767.0f * 7000.0f + 0.49f);
            lastSpawnTime = now;
        }
    }
}

void CDynamicCharacters::AddWalker(int32_t now)
{
    const int32_t n = int32_t(candidates.size());
    if (n == 0)
        return;
    // Round-robin: the search starts one past the last pick and tries at most n candidates. If all
    // of them are in play, nothing is spawned.
    nextCandidate = (nextCandidate + 1) % n;
    for (int32_t k = 0; k < n && !OutOfPlay(candidates[size_t(nextCandidate)]); ++k)
        nextCandidate = (nextCandidate + 1) % n;
    CWorldObject* walker = candidates[size_t(nextCandidate)];
    if (!OutOfPlay(walker))
        return;
    CWorldObject* start = nullptr;
    // The route starts where the hero is. In travel mode 0 that is the piece near its pathfinder's
    // ground. In mode 1 it is the hero car's current piece. Any other mode spawns nothing.
    if (HeroTravelMode == 0) {
        if (PATHFINDER* finder = PathFinderOf(CurrentCharacter))
            start = RouteStartPiece(finder->groundNode, CurrentCharacter->position);
    } else if (HeroTravelMode == 1) {
        CCar* car = HeroCar && HeroCar->objectLogic ? HeroCar->objectLogic->GetCar() : nullptr;
        start = car ? car->currentPiece : nullptr;
    }
    if (!start)
        return;
    std::vector<StreetElement*> route;
    const bool found = StreetNet.RandomRoute(start, route, 0);
    // The walker is put back before its pathfinder is fetched, and is taken out again if there is
    // no route or no pathfinder.
    PutBack(walker);
    PATHFINDER* finder = PathFinderOf(walker);
    if (!found || route.empty() || !finder) {
        TakeOut(walker);
        return;
    }
    CWorldObject* first = route.front()->node;
    const CWorldObject::SExtras& box = first->Extras();
    // The walker stands half the first piece's bounds height above its position, or at the
    // position itself when the box is inverted.
    const float half = box.boundsAMax.y >= box.boundsAMin.y ? (box.boundsAMax.y - box.boundsAMin.y) / 2 : 0;
    walker->position = first->position + CVector(0, half, 0);
    std::vector<CWorldObject*> nodes = RouteNodes(route);
    finder->SetPath(nodes.data(), int32_t(nodes.size()), false, CVector(0, 0, 0), false, CVector(0, 0, 0));
    // lastTime starts at now, so an unseen walker has 5000 before Update removes it.
    active.push_back({0, walker, now});
}

void CDynamicCharacters::NewPath(CWorldObject* character)
{
    // Only a character on the active list gets a new route.
    bool isActive = false;
    for (const DynamicWalker& w : active)
        isActive = isActive || w.walker == character;
    if (!isActive)
        return;
    PATHFINDER* finder = PathFinderOf(character);
    CWorldObject* start = finder ? RouteStartPiece(finder->groundNode, character->position) : nullptr;
    // Without a pathfinder or a street ground, a ray cast down from 0.5 above the character finds
    // the ground. The hit point becomes its position and the hit node the route's start.
    if (!start) {
        CVector hit(0, 0, 0);
        CWorldObject* node = nullptr;
        if (!WorldRoot ||
            !IntersectRayWithNode(WorldRoot, character->position + CVector(0, 0.5f, 0), CVector(0, -1, 0),
                                  &hit, &node, false) ||
            !node) {
            LogPrintf("DC: no valid groundintersection found ");
            return;
        }
        character->position = hit;
        start = node;
    }
    std::vector<StreetElement*> route;
    // Unlike AddWalker, the route is asked with 1 and the path is set from where the character
    // stands.
    if (!StreetNet.RandomRoute(start, route, 1) || !finder)
        return;
    std::vector<CWorldObject*> nodes = RouteNodes(route);
    finder->SetPath(nodes.data(), int32_t(nodes.size()), true, character->position, false, CVector(0, 0, 0));
}

void UpdateDynamicCharacters(int32_t gameClock)
{
    DynamicCharacters.Update(gameClock);
}
