// make-sample-data OUTDIR: writes a complete sample installation of the game
// (level, textures, interface resources, dialog texts, demo settings) made by
// the project's own code.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GAMES/Rulo2/render/InstallRender.h"
#include "GAMES/Rulo2/world/InstallWorld.h"
#include "LIBS/System/sLog.h"
#include "platform/crt/LibraryLeaks.h"
#include "platform/files/Files.h"
#include "tools/make-sample-data/SampleData.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: make-sample-data [--variant "
                 "sample|large|far|alert|talk|trade|street|ring|police|pergola|watch|stairs] OUTDIR\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // "large": the town of ten street blocks in place of the sample street; "far": that town
    // moved 200,000 units along x and z, far from the origin; "alert": the sample
    // whose watchman stands in the burglars' way; "talk": the sample with a neighbour to talk to;
    // "trade": the sample with a car dealer; "street": the sample with the street's traffic; "ring": the
    // street variant whose road's two ends are joined, a way round the block; "police": the sample whose
    // alarm calls the police; "pergola": the sample with a see-through lattice roof; "watch": the sample
    // whose watchman looks over the pavement; "stairs": the sample with a watchman upstairs in Haus_B, at the
    // top of its stairs.
    bool large = false, far = false, alert = false, talk = false, trade = false, street = false, ring = false,
         police = false, pergola = false, watch = false, stairs = false;
    if (argc == 4 && std::strcmp(argv[1], "--variant") == 0) {
        if (std::strcmp(argv[2], "large") == 0)
            large = true;
        else if (std::strcmp(argv[2], "far") == 0)
            large = far = true;
        else if (std::strcmp(argv[2], "alert") == 0)
            alert = true;
        else if (std::strcmp(argv[2], "talk") == 0)
            talk = true;
        else if (std::strcmp(argv[2], "trade") == 0)
            trade = true;
        else if (std::strcmp(argv[2], "street") == 0)
            street = true;
        else if (std::strcmp(argv[2], "ring") == 0)
            street = ring = true;
        else if (std::strcmp(argv[2], "police") == 0)
            police = true;
        else if (std::strcmp(argv[2], "pergola") == 0)
            pergola = true;
        else if (std::strcmp(argv[2], "watch") == 0)
            watch = true;
        else if (std::strcmp(argv[2], "stairs") == 0)
            stairs = true;
        else if (std::strcmp(argv[2], "sample") != 0)
            return Usage();
        argv += 2;
        argc -= 2;
    }
    if (argc != 2 || !argv[1][0] || argv[1][0] == '-')
        return Usage();
    // Notes of every picture written would bury the one line that matters.
    sLog.level = 2;
    sample::SContext c;
    c.far = far;
    c.alert = alert;
    c.talk = talk;
    c.trade = trade;
    c.street = street;
    c.ring = ring;
    c.police = police;
    c.pergola = pergola;
    c.watch = watch;
    c.stairs = stairs;
    std::error_code ec;
    c.out = sample::fs::absolute(argv[1], ec);
    sample::fs::create_directories(c.out, ec);
    if (ec || !sample::fs::is_directory(c.out)) {
        std::fprintf(stderr, "make-sample-data: %s: cannot create the folder%s%s\n", argv[1], ec ? ": " : "",
                     ec ? ec.message().c_str() : "");
        return 1;
    }
    // Nothing is shown: the video system only keeps surfaces in memory.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Textures are found under the Windows-style paths the world keeps,
    // relative to the installation folder.
    const std::string savedFolder = platform::GetCurrentDirectory();
    if (!platform::SetCurrentDirectory(c.out.string())) {
        std::fprintf(stderr, "make-sample-data: %s: cannot enter the folder\n", c.out.string().c_str());
        return 1;
    }
    // One step per kind of content, in this order: the level needs the
    // textures' pages, everything else stands alone.
    using Step = bool (*)(sample::SContext&);
    const Step steps[] = {
        sample::MakeTextures,
        large ? sample::MakeLargeTown : sample::MakeLevel,
        sample::MakeInterfaceResources,
        sample::MakeDialogTexts,
        sample::MakeDemoSettings,
        sample::MakeSounds,
        sample::MakeMovies,
        sample::MakeLauncherContent,
        sample::MakeTutorialPages,
        sample::MakeEditorImages,
    };
    // As the game has them: the world file stores the texture pages with their pixels.
    InstallWorld();
    InstallRender();
    bool ok = sample::OpenTextureDevice(c.error);
    for (const Step step : steps)
        ok = ok && step(c);
    sample::CloseTextureDevice();
    platform::SetCurrentDirectory(savedFolder);
    if (!ok) {
        std::fprintf(stderr, "make-sample-data: %s\n", c.error.c_str());
        return 1;
    }
    std::printf("Sample installation written to %s\n", c.out.string().c_str());
    return 0;
}
