/*
 * Picks the models worth a vertex buffer. It counts how many world nodes use each model entry,
 * then appends every entry that is used at least once and whose model has vertices and is not
 * animated. Each entry goes out with its use count and vertex count.
 */
#include "GAMES/Rulo2/world/VertexBufferModels.h"

#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

int32_t CountWorldNodes(const CWorldObject* first)
{
    int32_t count = 0;
    // The walker takes non-const nodes; the lambda only counts them.
    WalkWorldTree(const_cast<CWorldObject*>(first), [&](CWorldObject*) { ++count; });
    return count;
}

void CollectVertexBufferModels(std::vector<VertexBufferCandidate>& out)
{
    // `out` is appended to, never cleared, and stays as it was when either root is missing.
    if (!WorldRoot || !ModelListRoot)
        return;
    // The counters start from 0 on every pass, so a second pass after another
    // load does not count the same instances twice.
    WalkModelList(ModelListRoot->FirstEntry(), [](CModelEntry* e) { e->useCount = 0; });
    WorldWalk::CountModelUses(WorldRoot);
    WalkModelList(ModelListRoot->FirstEntry(), [&](CModelEntry* e) {
        CRootNode* model = e->model;
        // Unused entries, entries without a model, empty models and animated models are left out.
        if (e->useCount == 0 || !model || model->vertexCount == 0 || model->animated)
            return;
        VertexBufferCandidate c;
        c.useCount = int32_t(e->useCount);
        c.vertexCount = int32_t(model->vertexCount);
        c.model = model;
        out.push_back(c);
    });
}
