// The .x reader over arbitrary bytes (text and binary, either float size):
// the model it builds is written as a model file, so every node it makes is
// walked once more. Deeply nested frames come from short inputs (see DepthInput.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "GAMES/Rulo2/editor/import/XImport.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "fuzz/DepthInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = ExpandDepth(data, size);
    CRootNode root;
    if (LoadXFileBytes(file, root, "fuzz.x")) {
        CChunkWriter writer;
        root.SaveToMemory(writer);
    }
    return 0;
}
