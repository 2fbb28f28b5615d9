#include "platform/resources/Resources.h"

#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex folderMutex;
// Empty until set: a path cannot be laid out by the compiler.
constinit std::optional<fs::path> resourceFolder;

struct FolderListing
{
    fs::file_time_type modified;
    // By path, so the first hit is the first by name.
    std::vector<fs::directory_entry> entries;
};

std::mutex listingMutex;
// Made with the first listing, destroyed where it always was.
constinit std::optional<std::map<fs::path, FolderListing>> listingTable;

// Every lookup used to list its folder again; one listing per folder is kept
// until the folder changes. A folder's time moves in steps of a clock tick, so
// a lookup that misses, or finds an entry gone, lists the folder afresh.
const std::vector<fs::directory_entry>* Listing(const fs::path& folder, bool fresh)
{
    if (!listingTable)
        listingTable.emplace();
    std::map<fs::path, FolderListing>& listings = *listingTable;
    std::error_code ec;
    const fs::file_time_type modified = fs::last_write_time(folder, ec);
    if (ec) {
        listings.erase(folder);
        return nullptr;
    }
    auto found = listings.find(folder);
    if (!fresh && found != listings.end() && found->second.modified == modified)
        return &found->second.entries;
    FolderListing listing{modified, {}};
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        listing.entries.push_back(*it);
    std::sort(listing.entries.begin(), listing.entries.end());
    return &(listings[folder] = std::move(listing)).entries;
}

// The entry of `folder` matching `name` ignoring case; empty when none.
fs::path FindEntry(const fs::path& folder, std::string_view name, bool wantStem)
{
    std::error_code ec;
    if (!wantStem && fs::is_directory(folder / name, ec))
        return folder / name;
    std::lock_guard<std::mutex> lock(listingMutex);
    for (const bool fresh : {false, true}) {
        const std::vector<fs::directory_entry>* entries = Listing(folder, fresh);
        if (!entries)
            return {};
        for (const fs::directory_entry& e : *entries) {
            const std::string entry = wantStem ? e.path().stem().string() : e.path().filename().string();
            if (!EqualsNoCase(entry, name))
                continue;
            // The entry is checked now: it may have gone or changed since the listing.
            if (wantStem ? fs::is_regular_file(e.path(), ec) : fs::exists(e.path(), ec))
                return e.path();
            if (!wantStem)
                break;
        }
    }
    return {};
}

bool ReadAll(const fs::path& p, std::vector<uint8_t>& bytes)
{
    return !p.empty() && ReadFile(p.string(), bytes);
}

} // namespace

fs::path ResourceFolder()
{
    std::lock_guard<std::mutex> lock(folderMutex);
    if (!resourceFolder)
        return ProgramFolder() / "resources";
    return *resourceFolder;
}

void SetResourceFolder(const fs::path& folder)
{
    std::lock_guard<std::mutex> lock(folderMutex);
    resourceFolder = folder;
}

fs::path FindResource(std::string_view type, std::string_view name)
{
    if (type.empty() || name.empty() || type.find_first_of("/\\") != std::string_view::npos ||
        name.find_first_of("/\\") != std::string_view::npos || type == ".." || name == "..")
        return {};
    fs::path typeFolder = FindEntry(ResourceFolder(), type, false);
    if (typeFolder.empty())
        return {};
    return FindEntry(typeFolder, name, true);
}

fs::path FindResource(std::string_view type, int id)
{
    return FindResource(type, std::to_string(id));
}

bool LoadResource(std::string_view type, int id, std::vector<uint8_t>& bytes)
{
    return ReadAll(FindResource(type, id), bytes);
}

bool LoadResource(std::string_view type, std::string_view name, std::vector<uint8_t>& bytes)
{
    return ReadAll(FindResource(type, name), bytes);
}

std::string WhyResourceUnreadable(std::string_view type, int id)
{
    const fs::path folder = ResourceFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return folder.string() + ": no such folder";
    const fs::path typeFolder = FindEntry(folder, type, false);
    if (typeFolder.empty())
        return (folder / type).string() + ": no such folder";
    const fs::path file = FindResource(type, id);
    if (file.empty())
        return (typeFolder / (std::to_string(id) + ".*")).string() + ": no such file";
    std::vector<uint8_t> bytes;
    if (!ReadFile(file.string(), bytes, &ec))
        return file.string() + ": " + (ec ? ec.message() : std::string("cannot be read"));
    return {};
}

} // namespace platform
