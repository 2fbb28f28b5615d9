// The chunks of saved games and plans without a world: a caption chunk read and
// written back byte for byte, whole or with its picture cut short.
#include "GAMES/Rulo2/world/SaveChunks.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> InfoChunk(size_t pictureBytes)
{
    CChunkWriter w;
    w.BeginChunk(savefile::kInfo, 1);
    w.WriteString("Bank job");
    w.WriteId(savefile::kPrev);
    const std::vector<uint8_t> picture(pictureBytes, 0x5A);
    w.WriteBytes(picture.data(), picture.size());
    w.EndChunk();
    return w.Data();
}

// The game's readers take the caption of a file whose picture was cut short (and go
// without the picture); the bytes past the marker stay, so that writing gives the chunk
// back. Checked as a whole file, the cut picture is damage, named with its chunk.
TEST(SaveChunks, ACaptionChunkComesBackWholeOrWithItsPictureCutShort)
{
    const size_t whole = size_t(kPreviewSize) * kPreviewSize;
    for (const size_t pictureBytes : {whole, size_t(100)}) {
        SCOPED_TRACE(pictureBytes);
        const std::vector<uint8_t> bytes = InfoChunk(pictureBytes);
        CChunkReader all(bytes.data(), bytes.size());
        SChunkHeader header;
        CChunkReader body;
        ASSERT_EQ(all.NextChunk(header, body, kMaxSaveChunk), CHUNK_OK);
        SSaveChunk chunk;
        std::string error;
        ASSERT_TRUE(ReadSaveChunk(savefile::kGame, header, body, chunk, error)) << error;
        const auto& info = std::get<SSaveInfoChunk>(chunk.body);
        EXPECT_EQ(info.caption, "Bank job");
        EXPECT_EQ(info.marker, savefile::kPrev);
        EXPECT_EQ(info.preview.size(), pictureBytes == whole ? whole : 0u);
        EXPECT_EQ(chunk.rest.size(), pictureBytes == whole ? 0u : pictureBytes);
        CChunkWriter again;
        ASSERT_TRUE(WriteSaveChunk(again, chunk));
        EXPECT_EQ(again.Data(), bytes);

        CChunkWriter file;
        file.WriteId(savefile::kGame);
        file.WriteU32(0);
        file.WriteBytes(bytes.data(), bytes.size());
        file.WriteMarker(savefile::kEof);
        SSaveFile parsed;
        error.clear();
        const bool ok = ParseSaveFile(file.Data().data(), file.Data().size(), savefile::kGame, parsed, error);
        EXPECT_EQ(ok, pictureBytes == whole) << error;
        if (!ok) {
            EXPECT_EQ(error, "chunk 'INFO' at offset 8: the preview picture runs past the chunk's end (" +
                                 std::to_string(8 + bytes.size()) + ")");
        }
    }
}

} // namespace
