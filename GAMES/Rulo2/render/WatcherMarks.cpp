/*
 * Draws one flat triangle per entry of a watch list, with corners from WatcherConeCorners; entries
 * without corners are passed over, and nothing is drawn in the realtime phase or without a device.
 */
#include "GAMES/Rulo2/render/WatcherMarks.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/render/Markers.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/CMatrix.h"

void DrawWatcherMarks(const CIdEntryList& list)
{
    if (GamePhase == PHASE_REALTIME || !DX.device)
        return;
    for (const SIdEntry& entry : list) {
        CVector corners[3];
        if (!WatcherConeCorners(entry, corners))
            continue;
        D3DLVertex v[3] = {};
        for (int i = 0; i < 3; ++i) {
            v[i].x = corners[i].x;
            v[i].y = corners[i].y;
            v[i].z = corners[i].z;
        }
        v[0].diffuse = 0x00222222; // red, green and blue 34, alpha 0
        // The corners are used as world positions, so the world matrix is the identity.
        SetWorldMatrix(CMatrix::Identity);
        if (RenderCache.stageTexture[0])
            ClearTextureStage(0);
        SetBlendMode(2);
        SetClipping(true);
        SetLighting(false);
        SetFog(false);
        DX.device->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_LVERTEX, v, 3, 0);
    }
}
