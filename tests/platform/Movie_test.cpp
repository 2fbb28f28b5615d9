// Movie playback on movies made with the ffmpeg command, compared with the
// command's own decode.
#include "platform/movie/Movie.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform;

namespace {

// 2 s of the test picture at 25 frames per second with a tone, as MPEG-1 in an MPEG stream.
std::string MakeMovie(const TempDir& dir)
{
    const std::string file = (dir.path / "movie.mpg").string();
    const std::string cmd =
        "ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
        "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=2 -c:v mpeg1video -q:v 3 "
        "-c:a mp2 -f mpeg '" +
        file + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "the ffmpeg command makes the test movie";
    return file;
}

// The player's stream before any movie (its state is made when first asked for): every
// call answers as a closed stream, and a missing file says which.
TEST(MovieStream, ANeverOpenedStreamIsClosed)
{
    MovieStream untouched; // goes away as it came, without its state ever made
    MovieStream s;
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.Error(), "");
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);
    EXPECT_FALSE(s.DecodeFrame());
    uint32_t pixel = 0;
    EXPECT_FALSE(s.CopyFrame(&pixel, 4, 32));
    s.Play();
    EXPECT_FALSE(s.IsPlaying());
    s.Stop();
    EXPECT_FALSE(s.Rewind());
    EXPECT_FALSE(s.Update());
    s.Close();
    TempDir dir;
    EXPECT_FALSE(s.Open((dir.path / "missing.mpg").string()));
    EXPECT_NE(s.Error().find("missing.mpg"), std::string::npos) << s.Error();
    EXPECT_FALSE(s.IsOpen());
}

TEST(MovieStream, FramesMatchTheReferenceDecodeAndTheLastFrameComes)
{
    TempDir dir;
    const std::string file = MakeMovie(dir);
    const std::string raw = (dir.path / "frame25.raw").string();
    const std::string cmd = "ffmpeg -nostdin -y -loglevel error -i '" + file +
                            "' -vf 'select=eq(n\\,24)' -frames:v 1 -pix_fmt bgr0 -f rawvideo '" + raw + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(raw, std::ios::binary);
    const std::string reference(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(reference.size(), 320u * 240u * 4u);

    MovieStream m;
    ASSERT_TRUE(m.Open(file)) << m.Error();
    EXPECT_EQ(m.Width(), 320);
    EXPECT_EQ(m.Height(), 240);
    std::vector<uint32_t> pixels(320 * 240);
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(m.DecodeFrame()) << i;
    EXPECT_EQ(m.FrameTimeMs(), 960);
    ASSERT_TRUE(m.CopyFrame(pixels.data(), 320 * 4, 32));
    int differ = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t ref;
        std::memcpy(&ref, reference.data() + i * 4, 4);
        if ((pixels[i] & 0xFFFFFF) != (ref & 0xFFFFFF))
            ++differ;
    }
    EXPECT_EQ(differ, 0);
    std::vector<uint16_t> small(320 * 240);
    EXPECT_TRUE(m.CopyFrame(small.data(), 320 * 2, 16));
    EXPECT_FALSE(m.CopyFrame(small.data(), 320 * 2, 24));

    int frames = 25;
    while (m.DecodeFrame())
        ++frames;
    EXPECT_EQ(frames, 50); // the decoder's held frame comes out at the end
    EXPECT_FALSE(m.DecodeFrame());
    ASSERT_TRUE(m.Rewind());
    ASSERT_TRUE(m.DecodeFrame());
    EXPECT_EQ(m.FrameTimeMs(), 0);

    MovieStream missing;
    EXPECT_FALSE(missing.Open((dir.path / "none.mpg").string()));
    EXPECT_NE(missing.Error().find("none.mpg: "), std::string::npos);
    dir.Write("text.mpg", "not a movie at all");
    EXPECT_FALSE(missing.Open((dir.path / "text.mpg").string()));
}

TEST(MovieStream, PlaybackIsPacedByPresentationTime)
{
    TempDir dir;
    const std::string file = MakeMovie(dir);
    MovieStream m;
    ASSERT_TRUE(m.Open(file)) << m.Error();
    m.Play();
    EXPECT_TRUE(m.IsPlaying());
    const auto start = std::chrono::steady_clock::now();
    for (int shown = 0; shown < 11;) {
        ASSERT_TRUE(m.Update());
        shown += m.NewFrame();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(395));
    m.Stop();
    EXPECT_FALSE(m.IsPlaying());
}

// A stream whose pictures grow midway (two MPEG-1 video streams one after the other), at first
// of a width that is no multiple of the scaler's blocks: every frame fills the size the movie
// opened with, which the game's surface has, and not a byte beyond it.
TEST(MovieStream, AStreamThatChangesItsSizeFillsTheSizeItOpenedWith)
{
    TempDir dir;
    const std::string file = (dir.path / "grow.m1v").string();
    const std::string cmd =
        "cd '" + dir.path.string() +
        "' && for s in 30x22 64x48; do ffmpeg -nostdin -y -loglevel error -f lavfi -i "
        "testsrc=size=$s:rate=25:duration=0.2 -c:v mpeg1video -f mpeg1video $s.m1v || exit 1; "
        "done && cat 30x22.m1v 64x48.m1v > grow.m1v";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    MovieStream m;
    ASSERT_TRUE(m.Open(file)) << m.Error();
    ASSERT_EQ(m.Width(), 30);
    ASSERT_EQ(m.Height(), 22);
    constexpr uint32_t kGuard = 0xA5A5A5A5u;
    std::vector<uint32_t> pixels(30 * 22 + 64 * 48, kGuard);
    int frames = 0;
    while (m.DecodeFrame()) {
        ASSERT_TRUE(m.CopyFrame(pixels.data(), 30 * 4, 32)) << frames;
        ASSERT_TRUE(m.CopyFrame(pixels.data(), 30 * 2, 16)) << frames;
        ++frames;
    }
    EXPECT_GT(frames, 5) << "the larger frames after the first five came too";
    EXPECT_EQ(m.Width(), 30);
    EXPECT_EQ(m.Height(), 22);
    EXPECT_EQ(std::count(pixels.begin() + 30 * 22, pixels.end(), kGuard), 64 * 48)
        << "written past the picture";
}

} // namespace
