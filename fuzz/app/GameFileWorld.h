#pragma once
// The pieces of the small worlds the saved-game and plan targets read their files against.
#include <cstdint>

#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

// A character placed in the world under its recorder number.
inline CWorldObject* FuzzPerson(const char* name, int32_t number)
{
    auto* node = new CWorldObject(name);
    node->objectKind = CWorldObject::KIND_OBJECT;
    node->objectLogic = new CObjectLogic;
    node->objectLogic->ownKindData = CKindData::Create(KIND_CHARACTER_A);
    node->objectLogic->recorderId = number;
    WorldRoot->AddChild(node);
    return node;
}

// A definition of the given kind and number, standing in one state.
inline CObjectNode* FuzzDefinition(const char* name, uint32_t number, int32_t kind)
{
    auto* def = new CObjectNode(name);
    def->AddState("STAND");
    def->index = number;
    def->objectLogic = new CObjectLogic;
    def->objectLogic->ownKindData = CKindData::Create(kind);
    return def;
}
