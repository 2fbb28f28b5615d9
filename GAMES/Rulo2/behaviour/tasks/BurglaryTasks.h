#pragma once
// The tasks that tie the world's task lists to the burglary: the target that
// sets up a burglary at the game reset, the getaway car that ends it, and the
// tasks that switch phases, screens and the stand-in hero.
#include "GAMES/Rulo2/behaviour/CTask.h"

#include <cstdint>
#include <string>

class CObjectNode;
class CWorldObject;

// Whether an object's task list holds the burglary target of burglary `number`: without one
// a plan of that number has no burglary to set up.
bool HasBurglaryTarget(CWorldObject* first, int32_t number);
// What keeps burglary `number` from being planned with the getaway car `car`: the task's "Hero"
// start lies under the car where its "Car" position puts it (the hero could not move, nor be
// reached). Says which positions to set; empty when they lie apart.
std::string GangStartUnderTheCar(CWorldObject* first, int32_t number, const CObjectNode* car);
// What keeps burglary `number` from being planned for its loot: it needs a share of its loot
// but its objects hold none (a share of nothing is won without taking anything). Says how to
// name the loot; empty when there is loot or none is needed.
std::string NoLootToBeHad(CWorldObject* first, int32_t number);

// All its work is done in Start, and only while the game reset starts the
// tasks of the burglary whose number the plan carries.
class CBurglaryTargetTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
};

class CFinishBurglaryTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
};

class CEnableBurglarySuccessTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
};

class CReduceCrimerateTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
};

class CPlanModeTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
};

class CInitFakeHeroTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;
};

class CInitOutroTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
};
