#pragma once
// Cars: a taxi and the getaway car that the hero gets into and out of, a
// police car that chases an object, a car that only stands, a car driven to a
// target (which as a taxi also runs the ride with its fee and destination
// question), and the map areas that are the taxi's destinations.
#include <cstdint>
#include <string>
#include <vector>

#include "GAMES/Rulo2/behaviour/CActionEntry.h"
#include "GAMES/Rulo2/behaviour/CTask.h"
#include "LIBS/System/CVector.h"

class CCar;
class CWorldObject;

// One line of the destination question: -2 a blank line, -1 "don't want to drive", else a map spot.
struct STaxiChoice
{
    std::string text;
    int32_t value = -2;
};
// The question's text (the greeting first) and its choices, built from the map spots.
std::string BuildTaxiQuestion(const char* greeting, std::vector<STaxiChoice>& choices);

class CTaxiTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    CWorldObject* entered = nullptr;
    CWorldObject* object = nullptr;
    CActionEntry code;
    int32_t stopTime = 0;
    uint8_t stopSeen = 0;
    uint8_t aligned = 0;
};

class CPolizeiautoTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    CWorldObject* destination = nullptr;
    int32_t planned = 0;
};

class CFluchtwagenTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    CActionEntry code;
    CWorldObject* object = nullptr;
    CWorldObject* entered = nullptr;
    CWorldObject* destination = nullptr;
};

class CDynamicCarTask : public CTask
{
public:
    void Start(CObjectLogic&, TaskParamList&) override { word = 0; }
    bool Update(CObjectLogic&) override { return true; }

private:
    int32_t word = 0;
};

class CCarTargetTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

    // The fee the display text of "TAXI_FEE" names; 0, and a log line, when it is missing or no fare.
    static int32_t Fee();

private:
    void LeaveTaxi(CCar& car);
    bool IsTaxiType() const;

    CVector target{0, 0, 0};
    int32_t driveMode = 0;
    int32_t ride = 0;
    CWorldObject* object = nullptr;
    uint8_t taxiComing = 0;
    uint8_t walking = 0;
    int32_t walkStart = 0;
    int32_t question = 0; // 0 none, 1 greeting shown, 2 destinations shown
    int32_t greetingEnd = 0;
    std::vector<STaxiChoice> choices;
    CWorldObject* commander = nullptr;
    CCar* car_ = nullptr;
    CObjectLogic* logic_ = nullptr;
    uint8_t taxiFlag = 0;
    CActionEntry code;
};

class CMapAreaTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic&) override { return false; }
};
