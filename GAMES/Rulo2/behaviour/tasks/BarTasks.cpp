/*
 * Runs a bar: one server task owns nine places, and guest tasks claim them. The server registers
 * itself in LiveServers when built and leaves it when destroyed. A guest stores the server pointer
 * and its serial, and checks both through Live before touching any place. A guest claims a place
 * as soon as it starts walking there and frees it on leaving or on destruction. Modes and stay
 * timers move each guest between a table seat and a shake spot, and talkState makes the two guests
 * at a table take turns talking.
 */
#include "GAMES/Rulo2/behaviour/tasks/BarTasks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/LogPrintf.h"

using namespace tasks;

namespace {

// The server tasks alive now: a guest checks its server here before it touches it.
std::vector<CBarServerTask*> LiveServers;
// Each server gets a new serial, so a new server built at a destroyed one's address does not match
// the serial an old guest still holds.
uint32_t NextSerial = 1;

// Null when there is no occupant, no object logic, or the running task is not a bar guest.
CBarClientTask* GuestTask(const CWorldObject* occupant)
{
    return occupant && occupant->objectLogic ? dynamic_cast<CBarClientTask*>(occupant->objectLogic->Task())
                                             : nullptr;
}

bool Joinable(const CWorldObject* occupant)
{
    const CBarClientTask* guest = GuestTask(occupant);
    return guest && guest->joinable;
}

} // namespace

// ---------------------------------------------------------------- Bar Server

CBarServerTask::CBarServerTask() : serial(NextSerial++)
{
    LiveServers.push_back(this);
}

CBarServerTask::~CBarServerTask()
{
    std::erase(LiveServers, this);
}

// Pointers are compared before any member is read, so only registered servers are dereferenced. A
// server that is alive but no longer its object's running task also yields null.
CBarServerTask* CBarServerTask::Live(const CBarServerTask* server, uint32_t serial)
{
    for (CBarServerTask* s : LiveServers)
        if (s == server && s->serial == serial)
            return s->logic && s->logic->Task() == s ? s : nullptr;
    return nullptr;
}

void CBarServerTask::Start(CObjectLogic& owner, TaskParamList& parameters)
{
    owner.timeLimited = 1;
    logic = &owner;
    // Parameters 0-8 give the place positions; a missing one puts the place at the origin. All
    // places start free and unoccupied.
    for (int32_t i = 0; i < kPlaces; ++i) {
        auto* p = ParamAs<CPositionParam>(parameters, size_t(i));
        places[i].position = p ? CVector(p->x, p->y, p->z) : CVector(0, 0, 0);
        places[i].angle = 0.0f;
        places[i].free = 1;
        places[i].occupant = nullptr;
    }
    // Places 2t and 2t+1 are the two seats of table t. Seat 0 faces a quarter turn from the line
    // between the seats, and seat 1 faces the opposite way. Example: a line angle of 0 gives about
    // 1.571 and 4.712.
    for (int32_t t = 0; t < 3; ++t) {
        const CVector d = places[2 * t + 1].position - places[2 * t].position;
        const float a = d.angleAround(1);
        places[2 * t].angle = a + 1.5707964f;
        places[2 * t + 1].angle = places[2 * t].angle + 3.1415927f;
    }
}

// Only keeps lastActivity current; it never asks to finish.
bool CBarServerTask::Update(CObjectLogic& owner)
{
    owner.lastActivity = Now();
    return true;
}

// First choice is a half-taken table whose guest is joinable, taking its free seat. Example: seat
// 0 held by a joinable guest and seat 1 free gives table t, seat 1. Next choice is an empty table,
// seat 0. Half-taken tables with a non-joinable guest, and full tables, are never offered.
bool CBarServerTask::FindTableSeat(int32_t& table, int32_t& seat) const
{
    for (int32_t t = 0; t < 3; ++t) {
        const SBarPlace& a = places[2 * t];
        const SBarPlace& b = places[2 * t + 1];
        if (a.free != b.free && Joinable(a.free ? b.occupant : a.occupant)) {
            table = t;
            seat = a.free ? 0 : 1;
            return true;
        }
    }
    for (int32_t t = 0; t < 3; ++t)
        if (places[2 * t].free && places[2 * t + 1].free) {
            table = t;
            seat = 0;
            return true;
        }
    table = seat = -1;
    return false;
}

// Shake spots are places 6-8, but the index returned is 0-2.
bool CBarServerTask::FindFreeShakeSpot(int32_t& index) const
{
    for (int32_t i = 0; i < kShakeSpots; ++i)
        if (places[kSeats + i].free) {
            index = i;
            return true;
        }
    index = -1;
    return false;
}

// ---------------------------------------------------------------- Bar Client

CBarClientTask::~CBarClientTask()
{
    // A guest that goes while its server lives gives its place back.
    CBarServerTask* server = CBarServerTask::Live(server_, serial);
    CWorldObject* self = Self();
    if (!server || !self)
        return;
    // Frees every place naming this guest's object, seats and shake spots alike.
    for (SBarPlace& p : server->places)
        if (p.occupant == self) {
            p.free = 1;
            p.occupant = nullptr;
        }
}

CWorldObject* CBarClientTask::Self() const
{
    return logic_ ? logic_->worldNode : nullptr;
}

CBarServerTask* CBarClientTask::Server()
{
    // Once the server is gone, server_ is cleared. Later calls look up a null pointer, which no
    // live server matches.
    CBarServerTask* server = CBarServerTask::Live(server_, serial);
    if (!server)
        server_ = nullptr;
    return server;
}

void CBarClientTask::GoToPlace(SBarPlace& place, float angle)
{
    targetAngle = angle;
    PATHFINDER* path = logic_ ? logic_->GetPathfinder() : nullptr;
    if (path)
        path->WalkTo(place.position, nullptr);
    else
        mode = nextMode = 0;
    // The place is claimed before arrival, so no other guest picks it on the way. It stays claimed
    // even when there is no pathfinder and the mode drops to 0.
    place.free = 0;
    place.occupant = Self();
}

void CBarClientTask::GoToSeat(SBarPlace& place, float angle)
{
    mode = 1;
    nextMode = 2;
    GoToPlace(place, angle);
}

void CBarClientTask::LeaveSeat()
{
    CBarServerTask* server = Server();
    if (!server)
        return;
    // Only the six seats are searched, and only the first match is freed.
    for (int32_t i = 0; i < CBarServerTask::kSeats; ++i)
        if (server->places[i].occupant == Self()) {
            server->places[i].free = 1;
            server->places[i].occupant = nullptr;
            return;
        }
}

bool CBarClientTask::GoToTableSeat(CBarServerTask& server)
{
    int32_t table = -1, seat = -1;
    if (!server.FindTableSeat(table, seat))
        return false;
    // Example: table 1, seat 1 is place 3.
    SBarPlace& place = server.places[2 * table + seat];
    GoToSeat(place, place.angle);
    return true;
}

bool CBarClientTask::GoToShakeSpot(CBarServerTask& server)
{
    int32_t spot = -1;
    if (!server.FindFreeShakeSpot(spot))
        return false;
    mode = 1;
    nextMode = 3;
    // Example: spot 2 is place 8. The guest faces a random direction there.
    GoToPlace(server.places[CBarServerTask::kSeats + spot], RandomFraction() * kTwoPi);
    return true;
}

void CBarClientTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic.timeLimited = 1;
    logic_ = &logic;
    server_ = nullptr;
    CWorldObject* object = ObjectAt(parameters, 0);
    // The guest gets a server only when parameter 0's object is running a bar server task.
    // Otherwise it has no server, and its first Update returns false.
    CTask* running = object && object->objectLogic ? object->objectLogic->Task() : nullptr;
    if (auto* server = dynamic_cast<CBarServerTask*>(running)) {
        server_ = server;
        serial = server->serial;
    }
    // Half the guests try a shake spot first and the rest a table. If the choice has no free
    // place, the mode stays 0 until the stay ends.
    if (RandomFraction() <= 0.5f) {
        if (server_)
            GoToShakeSpot(*server_);
    } else if (server_) {
        GoToTableSeat(*server_);
    }
    // The first stay ends 10,000 to 30,000 after Now().
    stayEnd = int32_t(float(Now()) + RandomFraction() * 20'000.0f) + 10'000;
    talkState = 2;
}

bool CBarClientTask::Update(CObjectLogic& logic)
{
    logic_ = &logic;
    CBarServerTask* server = Server();
    if (!server)
        return false;
    CWorldObject* self = Self();
    const int32_t now = Now();
    // When the stay ends, a guest at or heading to a seat gets up and tries a shake spot, staying
    // 10,000-60,000. Any other guest frees its shake spot if it holds one and tries a table,
    // staying 30,000-60,000.
    if (Past(stayEnd)) {
        if (mode == 2 || nextMode == 2) {
            stayEnd = int32_t(float(now) + RandomFraction() * 50'000.0f) + 10'000;
            LeaveSeat();
            GoToShakeSpot(*server);
        } else {
            stayEnd = int32_t(float(now) + RandomFraction() * 30'000.0f) + 30'000;
            if (mode == 3 || nextMode == 3) {
                for (int32_t i = CBarServerTask::kSeats; i < CBarServerTask::kPlaces; ++i) {
                    SBarPlace& spot = server->places[i];
                    if (spot.occupant == self) {
                        spot.free = 1;
                        spot.occupant = nullptr;
                        logic.PlayAnimation("STAND");
                        break;
                    }
                }
            }
            GoToTableSeat(*server);
        }
    }
    switch (mode) {
    case 1:
        // A pathfinder Update that returns false counts as arrival. The guest then takes the
        // stored angle and enters the planned mode.
        if (PATHFINDER* path = logic.GetPathfinder(); path && !path->Update()) {
            // Set directly: arriving at a place is not a recorded turn.
            if (self)
                self->angle = targetAngle;
            mode = nextMode;
        }
        break;
    case 2:
        UpdateTalk();
        break;
    case 3:
        logic.PlayAnimation("SMURF");
        break;
    default:
        break;
    }
    // A pending request at the front of the queue that matches a pattern naming this guest's
    // object is marked handled. It clears joinable, so FindTableSeat no longer offers the seat
    // beside this guest.
    if (RequestPending && !RequestQueue.empty() &&
        ActionCode::Matches(RequestQueue.front(), {0, 0, self, 0}, nullptr)) {
        RequestQueue.front().handled = 1;
        if (joinable && self)
            LogPrintf("Bar guest %s at %.2f %.2f: no longer to be joined",
                      self->GetRefName() ? self->GetRefName() : "?", self->position.x, self->position.z);
        joinable = 0;
    }
    return true;
}

void CBarClientTask::UpdateTalk()
{
    CBarServerTask* server = Server();
    CWorldObject* self = Self();
    int32_t own = -1;
    for (int32_t i = 0; server && i < CBarServerTask::kSeats; ++i)
        if (server->places[i].occupant == self)
            own = i;
    // own ^ 1 is the other seat of the same table, e.g. seat 4 pairs with seat 5. own >= 0 is only
    // reached with a server.
    CWorldObject* partner = own >= 0 ? server->places[own ^ 1].occupant : nullptr;
    if (partner && !(partner->objectLogic && partner->objectLogic->Task()))
        partner = nullptr;
    const CBarClientTask* partnerTask = GuestTask(partner);
    const bool partnerTalking = partnerTask && partnerTask->talkState == 1;
    const int32_t now = Now();
    // A talk or pause lasts 2,000 plus a rounded 0-10,000.
    auto talkTime = [now] { return now + 2000 + int32_t(RandomFraction() * 10'000.0f + 0.49f); };
    // States cycle: waiting (2) moves to talking (1) only when seated with a partner who is not
    // talking. Talking falls back to waiting if the partner or seat is lost, and otherwise becomes
    // a pause (0). A pause returns to waiting. Because a talking partner blocks the start, the two
    // take turns. logic_ is the one Update stored.
    switch (talkState) {
    case 0:
        logic_->PlayAnimation("STAND");
        if (Past(talkTimer))
            talkState = 2;
        break;
    case 1:
        logic_->PlayAnimation("TALK");
        if (own < 0 || !partner) {
            talkState = 2;
            talkTimer = now;
        } else if (Past(talkTimer)) {
            talkState = 0;
            talkTimer = talkTime();
        }
        break;
    default:
        logic_->PlayAnimation("STAND");
        if (own >= 0 && partner && !partnerTalking) {
            talkState = 1;
            talkTimer = talkTime();
        }
        break;
    }
}
