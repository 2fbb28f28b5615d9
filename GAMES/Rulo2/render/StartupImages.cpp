#include "GAMES/Rulo2/render/StartupImages.h"

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "LIBS/Image/imgImage.h"
#include "platform/resources/Resources.h"

namespace {

struct StartupPicture
{
    std::string type;
    uint16_t id = 0;
    std::unique_ptr<imgImage> image;
    int decoded = 0;
};

struct Prefetch
{
    std::mutex mutex;
    std::thread worker;
    // Filled by the worker alone until it is joined.
    std::vector<StartupPicture> pictures;

    void join()
    {
        if (worker.joinable())
            worker.join();
    }
    // A start-up that fails early leaves through std::exit: the worker must not outlive it.
    ~Prefetch() { join(); }
};

Prefetch& prefetch()
{
    static Prefetch p;
    return p;
}

bool isTiff(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 2 &&
           ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M'));
}

void readPictures(std::vector<std::pair<const char*, uint16_t>> wanted, std::vector<StartupPicture>& out)
{
    try {
        for (const auto& [type, id] : wanted) {
            std::vector<uint8_t> bytes;
            // A missing one is the caller's to report. A TIFF would open its library on
            // this thread, and opening libraries while the main thread opens the GL
            // driver's makes both wait.
            if (!platform::LoadResource(type, id, bytes) || isTiff(bytes))
                continue;
            StartupPicture p{type, id, std::make_unique<imgImage>(), 0};
            p.decoded = p.image->loadMemory(bytes.data(), bytes.size());
            out.push_back(std::move(p));
        }
    } catch (...) {
        // Out of memory: what is left is read by the callers themselves.
    }
}

} // namespace

void StartStartupImages()
{
    Prefetch& p = prefetch();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.join();
    p.pictures.clear();
    std::vector<std::pair<const char*, uint16_t>> wanted;
    for (uint16_t id : InterfaceBitmapIds())
        wanted.emplace_back("BITMAP", id);
    for (uint16_t id : GameResourceImageIds())
        wanted.emplace_back("IMAGES", id);
    try {
        p.worker = std::thread(readPictures, std::move(wanted), std::ref(p.pictures));
    } catch (const std::system_error&) {
        // No thread: every picture is read where it is needed.
    }
}

bool TakeStartupImage(std::string_view type, uint16_t id, std::unique_ptr<imgImage>& image, int& decoded)
{
    Prefetch& p = prefetch();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.join();
    for (StartupPicture& picture : p.pictures) {
        if (picture.image && picture.id == id && picture.type == type) {
            image = std::move(picture.image);
            decoded = picture.decoded;
            return true;
        }
    }
    return false;
}

int EndStartupImages()
{
    Prefetch& p = prefetch();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.join();
    int left = 0;
    for (const StartupPicture& picture : p.pictures)
        left += picture.image ? 1 : 0;
    p.pictures.clear();
    return left;
}
