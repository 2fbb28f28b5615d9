#include "GAMES/Rulo2/world/WallSplit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"

namespace {

constinit CMadeOnUse<std::map<const CRootNode*, SWallSplitInfo>> SplitInfo;

bool IsWallName(const char* name)
{
    return name && std::strncmp(name, "wa", 2) == 0;
}

// Keeps one side of the model: every mesh at any depth, those right below the root too, loses
// its inside flag, and the meshes of the other side go with what hangs below them.
void KeepSide(CModelNode* parent, bool deleteInside)
{
    for (CModelNode* c = parent->FirstModelChild(); c;) {
        CModelNode* next = c->NextModel();
        if (c->modelKind == CModelNode::KIND_MESH) {
            auto* mesh = static_cast<CMeshNode*>(c);
            const bool inside = mesh->inside != 0;
            mesh->inside = 0;
            if (inside == deleteInside) {
                mesh->DeleteWithChildren();
                c = next;
                continue;
            }
        }
        KeepSide(c, deleteInside);
        c = next;
    }
}

// Splits the model by side and notes how far its centre moved.
void SplitModel(CModelEntry* entry, bool deleteInside)
{
    CRootNode* model = entry->model;
    if (!model)
        return;
    KeepSide(model, deleteInside);
    // Preparing re-centres the model on the centre of what is left; the node
    // moves by the change of centre, so the half stays where it stood.
    const CVector c1 = model->originalCentre;
    model->Prepare();
    ClassifyModelEntry(entry);
    SWallSplitInfo& info = WallSplitInfo(model);
    info.done = true;
    const CVector c2 = model->originalCentre;
    info.offset[0] = c2.x - c1.x;
    info.offset[1] = c2.y - c1.y;
    info.offset[2] = c2.z - c1.z;
}

CRootNode* CopyModel(CRootNode* source)
{
    std::string error;
    CRootNode* copy = CopyModelThroughTempFile(source, &error);
    if (!copy)
        LogPrintf("Wall split: the model cannot be copied (%s)", error.c_str());
    return copy;
}

// Where the node stands once its model's centre moved by `offset`: the offset scaled and turned
// as the drawing places the model.
CVector MovedBySplitOffset(const CWorldObject* node, const float offset[3])
{
    CVector v = CVector(offset[0], offset[1], offset[2]) * node->scale;
    return v.transform(ObjectMatrix(node));
}

void AddInner(CWorldObject* first, CModelEntry* source, CModelEntry* inner)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        if (n->objectKind == CWorldObject::KIND_MODEL && n->reference == source) {
            CNode* target = n->parent;
            // The inside group of the outside group's own floor: a floor without one keeps the
            // twin beside the wall rather than in another floor's, or in an inside group nested
            // further down (a bay's own inside).
            if (target && target->name && std::strncmp(target->name, "aussen", 6) == 0 && target->parent)
                for (CNode* c = target->parent->firstChild; c; c = c->next)
                    if (c->name && std::strcmp(c->name, "innen") == 0) {
                        target = c;
                        break;
                    }
            auto* twin = new CWorldObject(nullptr);
            twin->objectKind = CWorldObject::KIND_MODEL;
            twin->reference = inner;
            twin->position = n->position;
            twin->angle = n->angle;
            twin->scale = n->scale; // the inner half is drawn the size of the outer one
            if (target)
                target->AddChild(twin);
            if (source->model)
                n->position = MovedBySplitOffset(n, WallSplitInfo(source->model).offset);
            if (inner->model)
                twin->position = MovedBySplitOffset(twin, WallSplitInfo(inner->model).offset);
            if (!target)
                delete twin;
        }
        if (CWorldObject* c = n->FirstObject())
            AddInner(c, source, inner);
    }
}

} // namespace

SWallSplitInfo& WallSplitInfo(const CRootNode* model)
{
    return (*SplitInfo)[model];
}

void AddInnerWallInstances(CWorldObject* root, CModelEntry* source, CModelEntry* inner)
{
    if (root && source && inner)
        AddInner(root, source, inner);
}

void SplitWalls(CModelEntry* first)
{
    // The list grows while it is walked; collect the walls first.
    std::vector<CModelEntry*> walls;
    WalkModelList(first, [&](CModelEntry* e) {
        if (IsWallName(e->name) && e->model && e->model->AnyMeshInside())
            walls.push_back(e);
    });
    for (CModelEntry* source : walls) {
        auto* inner = new CModelEntry();
        inner->model = CopyModel(source->model);
        inner->word1 = source->word1;
        inner->group = source->group;
        inner->SetName(("wai" + std::string(source->name + 2)).c_str());
        if (ModelListRoot)
            ModelListRoot->AddChild(inner);
        SplitModel(source, true);
        SplitModel(inner, false);
        AddInnerWallInstances(WorldRoot, source, inner);
    }
}
