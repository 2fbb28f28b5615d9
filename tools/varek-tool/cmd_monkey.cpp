// varek-tool monkey game|editor|launcher SEED LENGTH [--world WORLD] [--frames N]
// varek-tool monkey chunks FILE
//
// Writes a random input script (the headless harness's format) to standard output: the
// same seed and length give the same script, byte for byte. Its events are what a person
// gives (clicks, held presses with the action bubble's slices, drags, the wheel, keys and
// typed text) and, for the editor, menu commands, clicks on tool-window controls, tree
// actions, dialog answers and message-box answers. The ids are the program's own: the
// editor's menus as it builds them, the tool windows as it creates them (their trees
// filled from WORLD), the dialogs as they make their controls, the launcher's buttons.
// With WORLD the objects of the world are clicked and pointed at by name, and the files of
// its installation are dropped on the window, as they are or damaged: a dropped file that
// must be made first carries its making as the line's comment ("drop monkey-drops/3-cut.wld
// # make cut Varek.wld 1200"), which scripts/monkey.sh follows in the run's copy of the
// installation, so that a shrunk script keeps what it drops. A world is also damaged where its
// chunks still run up to "EOF " (bytes inside one section's chunks, a section's id), and in the
// editor a dropped world is often played with F11. Worlds and models are also damaged where
// their chunks' own words lie: an id turned into "EOF ", "END ", another known id or with a bit
// flipped, a value made NaN, infinite, -1 or huge; and a run may start on a file the program
// reads on its own (the world, a model, a saved game, a plan) damaged so in place ("0 start
// NAME # make flip NAME ..."). With --frames N the script goes on to frame N at least.
// `monkey chunks FILE` counts a file's chunks, nested ones too, as the generator finds them: the
// runner's measure of a file left behind that reads back shorter.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/EditorMenus.h"
#include "GAMES/Rulo2/app/InstallApp.h"
#include "GAMES/Rulo2/editor/AttackPointsDlg.h"
#include "GAMES/Rulo2/editor/ContextMenus.h"
#include "GAMES/Rulo2/editor/EditDialogsDlg.h"
#include "GAMES/Rulo2/editor/EditTaskDlg.h"
#include "GAMES/Rulo2/editor/EditorDialogs.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/editor/UpdateModelListDlg.h"
#include "GAMES/Rulo2/editor/shadowmap/ShadowMapDialogs.h"
#include "GAMES/Rulo2/editor/terrain/TerrainRulesDlg.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "launcher/Launcher.h"
#include "launcher/LauncherWindow.h"
#include "platform/ui/Tree.h"
#include "platform/ui/Ui.h"
#include "tools/varek-tool/ToolFiles.h"

namespace {

using platform::ui::ControlKind;

// splitmix64: the same numbers on every machine and library, unlike the standard
// distributions.
class CMonkeyRandom
{
public:
    explicit CMonkeyRandom(uint64_t seed) : state(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [low, high].
    int Range(int low, int high) { return low + int(Next() % uint64_t(high - low + 1)); }
    bool Chance(int percent) { return Range(1, 100) <= percent; }
    template <class T>
    const T& Pick(const std::vector<T>& from)
    {
        return from[size_t(Next() % from.size())];
    }

private:
    uint64_t state;
};

// What a program offers a script, gathered from the program's own code.
struct SMonkeyIds
{
    std::vector<uint32_t> commands;       // every menu command
    std::vector<uint32_t> viewCommands;   // the View menu: windows and views, weighted up
    std::vector<uint32_t> windowCommands; // the View menu's first group: the tool windows
    struct SWindow
    {
        int id = 0;
        std::vector<int> controls; // buttons and check boxes
        std::vector<std::string> treePaths;
    };
    std::vector<SWindow> windows;
    struct SDialog
    {
        int id = 0;
        std::vector<int> buttons;
        std::vector<int> edits;
        std::vector<int> checks;
    };
    std::vector<SDialog> dialogs;
    std::vector<std::string> objects; // names to point at
    std::vector<std::string> files;   // names for the file dialogs
    // Files of the installation to drop, relative to its folder, with their sizes.
    struct SSource
    {
        std::string name;
        uintmax_t size = 0;
        // A world file's sections: where each one's tag lies, and the bodies of its chunks
        // (first byte, length), inside which damage keeps every chunk running up to "EOF ".
        struct SSection
        {
            uintmax_t tag = 0;
            std::vector<std::pair<uintmax_t, uintmax_t>> bodies;
        };
        std::vector<SSection> sections;
        // Every chunk of a file of chunks (worlds, models, saved games, plans), nested ones too:
        // where its id lies, its body's length, its id, and whether chunks lie inside it.
        struct SChunk
        {
            uintmax_t at = 0;
            uint32_t length = 0;
            std::string id;
            bool parent = false;
        };
        std::vector<SChunk> chunks;
    };
    enum EDropKind
    {
        DropWorld,
        DropPicture,
        DropModel,
        DropPage,
        DropOther,
        DropKinds
    };
    std::vector<SSource> dropSources[DropKinds];
    // The files a program reads as it starts or later on its own (the world, its models, the
    // saved games and plans), damaged in place before a run starts.
    std::vector<SSource> startSources;
    // Every chunk id the installation's files hold: what a damaged id is turned into.
    std::vector<std::string> knownIds;
    std::vector<std::string> folders; // the installation's folders, dropped too
    int width = 640, height = 480;
};

void CollectMenu(const platform::ui::Menu& menu, std::vector<uint32_t>& into)
{
    for (const platform::ui::Menu::Item& item : menu.Items()) {
        if (item.popup)
            CollectMenu(*item.popup, into);
        else if (!item.separator && item.id)
            into.push_back(item.id);
    }
}

SMonkeyIds::SDialog DialogIds(const platform::ui::Dialog& d)
{
    SMonkeyIds::SDialog out;
    out.id = d.ResourceId();
    for (const platform::ui::Control& c : d.Controls()) {
        if (c.id <= 0)
            continue;
        if (c.kind == ControlKind::Button)
            out.buttons.push_back(c.id);
        else if (c.kind == ControlKind::Edit || c.kind == ControlKind::ComboBox)
            out.edits.push_back(c.id);
        else if (c.kind == ControlKind::CheckBox)
            out.checks.push_back(c.id);
    }
    if (std::find(out.buttons.begin(), out.buttons.end(), platform::ui::IDOK) == out.buttons.end())
        out.buttons.push_back(platform::ui::IDOK);
    if (std::find(out.buttons.begin(), out.buttons.end(), platform::ui::IDCANCEL) == out.buttons.end())
        out.buttons.push_back(platform::ui::IDCANCEL);
    return out;
}

void CollectTree(const platform::ui::TreeCtrl& tree, platform::ui::HTREEITEM item, const std::string& above,
                 std::vector<std::string>& into)
{
    for (; item; item = tree.GetNextSiblingItem(item)) {
        const std::string text = tree.GetItemText(item);
        // A path word may not be empty, and the script's parser cuts a comment at " #".
        if (text.empty() || text.find('\\') != std::string::npos || text.find('#') != std::string::npos ||
            text.find("->") != std::string::npos)
            continue;
        const std::string path = above.empty() ? text : above + "\\" + text;
        into.push_back(path);
        CollectTree(tree, tree.GetChildItem(item), path, into);
    }
}

// One of each dialog, made as the editor makes it, for its control ids.
template <class Dialog>
void AddDialog(SMonkeyIds& ids)
{
    Dialog d;
    ids.dialogs.push_back(DialogIds(d));
}

template <class... Dialogs>
void AddDialogs(SMonkeyIds& ids)
{
    (AddDialog<Dialogs>(ids), ...);
}

// The editor's dialogs that can be made without an object to edit, with their controls;
// the others by their id alone (OK or Cancel).
void CollectEditorDialogs(SMonkeyIds& ids)
{
    AddDialogs<YesAllNoAllDlg>(ids);
    for (int kind = 0; kind <= int(NameDlg::ApplyActions); ++kind) {
        NameDlg d{NameDlg::Kind(kind)};
        ids.dialogs.push_back(DialogIds(d));
    }
    AddDialogs<StartPlanningModeDlg, AddSoundFxDlg, PositionCameraDlg, AboutDlg, ClippingPlaneDlg,
               CameraRangeDlg, SelectColorDlg, LightPropertiesDlg, ShadowMapRendererPropertiesDlg>(ids);
    for (bool open : {true, false}) {
        platform::ui::FileDialog d(open, "All Files|*.*|");
        ids.dialogs.push_back(DialogIds(d));
    }
    for (int id : {int(CTexturePageSizeDlg::IDD), int(CTextureSizeDlg::IDD), int(EditDependencyDlg::IDD),
                   int(EditTaskDlg::IDD), int(AttackPointsDlg::IDD), int(UpdateModelListDlg::IDD),
                   int(TerrainRulesDlg::IDD), int(ShadowMapRendererDlg::IDD), int(EditDialogsDlg::IDD)}) {
        SMonkeyIds::SDialog d;
        d.id = id;
        d.buttons = {platform::ui::IDOK, platform::ui::IDCANCEL};
        ids.dialogs.push_back(d);
    }
}

// The names of the world's objects a `point` or `clickobject` finds: a node's own
// name, an unnamed object's that of its definition.
void CollectObjects(SMonkeyIds& ids)
{
    std::set<std::string> seen;
    WalkWorldTree(WorldRoot, [&](CWorldObject* node) {
        const char* name = node->GetName();
        if ((!name || !*name) && node->Definition())
            name = node->Definition()->GetName();
        if (name && *name && !std::strchr(name, ' ') && !std::strchr(name, '#') && seen.insert(name).second)
            ids.objects.push_back(name);
    });
}

// The sections of the world file at `path` as its top level lays them out; none when it
// cannot be read.
std::vector<SMonkeyIds::SSource::SSection> WorldSections(const std::filesystem::path& path)
{
    std::vector<SMonkeyIds::SSource::SSection> sections;
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadWholeFile(path.string(), data, error) || data.size() < 8)
        return sections;
    auto word = [&](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
               data[at + 3];
    };
    bool inSection = false;
    for (size_t at = 8; at + 8 <= data.size();) {
        const std::string id(data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at) + 4);
        const uint32_t length = word(at + 4);
        if (length > data.size() - at - 8)
            break;
        if (id == "END " || id == "EOF ") {
            inSection = false;
        } else if (length == 0) {
            sections.push_back({at, {}});
            inSection = true;
        } else if (inSection) {
            sections.back().bodies.push_back({at + 8, length});
        }
        at += 8 + length;
    }
    return sections;
}

// Whether four bytes may be a chunk id: letters, digits, blanks and underscores.
bool IdLike(const uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        if (!std::isalnum(p[i]) && p[i] != ' ' && p[i] != '_')
            return false;
    return true;
}

// The chunks laid end to end over [from, to), nested ones inside each body too. At the top
// (`top`) they are taken up to the first that does not fit; inside a body they must fill it to
// its end exactly, all ids but one alike, to be taken for chunks rather than values.
bool WalkChunks(const std::vector<uint8_t>& data, size_t from, size_t to, bool top,
                std::vector<SMonkeyIds::SSource::SChunk>& into, int depth = 0)
{
    std::vector<SMonkeyIds::SSource::SChunk> found;
    int odd = 0;
    size_t at = from;
    for (; at + 8 <= to;) {
        const uint32_t length = uint32_t(data[at + 4]) << 24 | uint32_t(data[at + 5]) << 16 |
                                uint32_t(data[at + 6]) << 8 | data[at + 7];
        if (length > to - at - 8 || length % 4 != 0)
            break;
        odd += IdLike(&data[at]) ? 0 : 1;
        if (!top && (odd > 1 || (found.empty() && odd)))
            return false;
        found.push_back(
            {at, length, std::string(data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at) + 4), false});
        at += 8 + length;
    }
    if (!top && (at != to || found.empty()))
        return false;
    for (auto& chunk : found) {
        const size_t first = into.size();
        into.push_back(chunk);
        // A body's chunks follow its version word and often its own values: the first place from
        // which chunks fill it to its end.
        if (depth < 16)
            for (size_t inner = size_t(chunk.at) + 12; inner + 8 <= size_t(chunk.at) + 8 + chunk.length;
                 inner += 4)
                if (IdLike(&data[inner]) &&
                    WalkChunks(data, inner, size_t(chunk.at) + 8 + chunk.length, false, into, depth + 1)) {
                    into[first].parent = true;
                    break;
                }
    }
    return true;
}

std::vector<SMonkeyIds::SSource::SChunk> FileChunks(const std::filesystem::path& path)
{
    std::vector<SMonkeyIds::SSource::SChunk> chunks;
    std::vector<uint8_t> data;
    std::string error;
    if (ReadWholeFile(path.string(), data, error))
        WalkChunks(data, 0, data.size(), true, chunks);
    return chunks;
}

// The installation's files by kind, and its folders; names with blanks or '#' are left
// out (the script's parser cuts a comment at " #", the runner's recipes split at blanks).
void CollectDropSources(SMonkeyIds& ids, const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = std::filesystem::relative(it->path(), folder, ec).generic_string();
        if (ec || name.empty() || name.find_first_of(" #\t") != std::string::npos || name[0] == '.')
            continue;
        if (it->is_directory(ec)) {
            if (it.depth() == 0 && name != "config" && name != "bin")
                ids.folders.push_back(name);
            continue;
        }
        if (!it->is_regular_file(ec))
            continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".wld" || ext == ".tmf" || ext == ".gam" || ext == ".pln") {
            SMonkeyIds::SSource source{name, it->file_size(ec), {}, FileChunks(it->path())};
            for (const auto& chunk : source.chunks)
                if (IdLike(reinterpret_cast<const uint8_t*>(chunk.id.data())))
                    ids.knownIds.push_back(chunk.id);
            if (!source.chunks.empty())
                ids.startSources.push_back(source);
        }
        int kind = SMonkeyIds::DropOther;
        if (ext == ".wld")
            kind = SMonkeyIds::DropWorld;
        else if (ext == ".bmp" || ext == ".tga" || ext == ".jpg" || ext == ".png")
            kind = SMonkeyIds::DropPicture;
        else if (ext == ".tmf" || ext == ".obj" || ext == ".x" || ext == ".ma")
            kind = SMonkeyIds::DropModel;
        else if (ext == ".htm" || ext == ".html")
            kind = SMonkeyIds::DropPage;
        else if (ext != ".wav" && ext != ".ini" && ext != ".mpg" && ext != ".txt")
            continue;
        ids.dropSources[kind].push_back({name, it->file_size(ec), {}, {}});
        if (kind == SMonkeyIds::DropWorld)
            ids.dropSources[kind].back().sections = WorldSections(it->path());
        if (kind == SMonkeyIds::DropWorld || kind == SMonkeyIds::DropModel)
            ids.dropSources[kind].back().chunks = FileChunks(it->path());
    }
    const auto byName = [](const SMonkeyIds::SSource& a, const SMonkeyIds::SSource& b) {
        return a.name < b.name;
    };
    for (auto& sources : ids.dropSources)
        std::sort(sources.begin(), sources.end(), byName);
    std::sort(ids.startSources.begin(), ids.startSources.end(), byName);
    std::sort(ids.knownIds.begin(), ids.knownIds.end());
    ids.knownIds.erase(std::unique(ids.knownIds.begin(), ids.knownIds.end()), ids.knownIds.end());
    std::sort(ids.folders.begin(), ids.folders.end());
}

bool CollectGameIds(SMonkeyIds& ids, const std::string& world, bool editor, std::string& error)
{
    GameModeFlag = editor ? 0 : 1;
    InstallSubsystems();
    CreateWorldRoots();
    if (editor) {
        for (int menu : {1202, 186}) {
            std::unique_ptr<platform::ui::Menu> m = LoadMenuResource(menu);
            if (m)
                CollectMenu(*m, ids.commands);
            if (m && menu == 1202)
                if (platform::ui::Menu* view = m->FindSubMenu("&View")) {
                    CollectMenu(*view, ids.viewCommands);
                    for (const platform::ui::Menu::Item& item : view->Items()) {
                        if (item.separator)
                            break;
                        if (item.id)
                            ids.windowCommands.push_back(item.id);
                    }
                }
        }
        CollectEditorDialogs(ids);
    }
    if (!world.empty()) {
        const std::filesystem::path folder = std::filesystem::absolute(world).parent_path();
        if (!LoadWorld(std::filesystem::absolute(world).string().c_str(), LOADWORLD_OPEN, &error))
            return false;
        CollectObjects(ids);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().filename().string().find(' ') == std::string::npos)
                ids.files.push_back(entry.path().filename().string());
        std::sort(ids.files.begin(), ids.files.end());
        CollectDropSources(ids, folder);
    }
    ids.files.push_back("monkey.wld");
    ids.files.push_back("missing.wld");
    if (editor) {
        // The tool windows as the editor makes them, filled from the world.
        CreateToolWindows(nullptr);
        if (!world.empty())
            RefillToolWindowsAfterLoad();
        for (platform::ui::Dialog* d : platform::ui::Dialogs()) {
            if (!d->ResourceId())
                continue;
            SMonkeyIds::SWindow w;
            w.id = d->ResourceId();
            for (const platform::ui::Control& c : d->Controls()) {
                if (c.id > 0 && (c.kind == ControlKind::Button || c.kind == ControlKind::CheckBox))
                    w.controls.push_back(c.id);
                if (c.kind == ControlKind::Tree && c.tree)
                    CollectTree(*c.tree, c.tree->GetRootItem(), "", w.treePaths);
            }
            // A window's own menu bar reaches it as clicks on the items' ids.
            if (d->MenuBar()) {
                std::vector<uint32_t> items;
                CollectMenu(*d->MenuBar(), items);
                w.controls.insert(w.controls.end(), items.begin(), items.end());
            }
            ids.windows.push_back(std::move(w));
        }
    }
    return true;
}

void CollectLauncherIds(SMonkeyIds& ids, const std::string& world)
{
    if (!world.empty())
        CollectDropSources(ids, std::filesystem::absolute(world).parent_path());
    launcher::CLauncherDialog dialog;
    for (const launcher::Button& b : dialog.buttons)
        ids.dialogs.push_back({b.id, {}, {}, {}});
    ids.width = launcher::DluToPixelsX(launcher::kDialogWidthDlu);
    ids.height = launcher::DluToPixelsY(launcher::kDialogHeightDlu);
}

// The script: lines kept with their frames, written in frame order.
class CMonkeyScript
{
public:
    void Add(int frame, std::string line) { lines.push_back({frame, int(lines.size()), std::move(line)}); }
    void Write(std::FILE* out)
    {
        std::stable_sort(lines.begin(), lines.end(),
                         [](const SLine& a, const SLine& b) { return a.frame < b.frame; });
        for (const SLine& l : lines)
            std::fprintf(out, "%d %s\n", l.frame, l.text.c_str());
    }

private:
    struct SLine
    {
        int frame, order;
        std::string text;
    };
    std::vector<SLine> lines;
};

// The way from the street to the plan's recording, as the README tells it: the gang's
// call at the phone box, the plan selection, the burglary and the car chosen, play and
// record. A run takes a random part of it, so that runs go on from every screen on the way.
struct SRouteStep
{
    int frame;
    const char* line;
};
const SRouteStep kRouteToRecording[] = {
    {5, "wheel -6"},        {31, "click left 300 95"}, {180, "move 318 45"},  {181, "down left"},
    {200, "bubble middle"}, {202, "up left"},          {420, "move 320 60"},  {422, "down left"},
    {425, "up left"},       {462, "move 110 120"},     {464, "down left"},    {466, "up left"},
    {492, "move 192 145"},  {494, "down left"},        {496, "up left"},      {532, "move 545 110"},
    {534, "down left"},     {536, "up left"},          {566, "move 192 210"}, {568, "down left"},
    {570, "up left"},       {602, "move 510 435"},     {604, "down left"},    {606, "up left"},
    {660, "move 193 437"},  {662, "down left"},        {664, "up left"},      {670, "move 216 437"},
    {672, "down left"},     {674, "up left"},
};

const char* const kKeys[] = {"ESCAPE", "RETURN", "SPACE",   "TAB",  "BACK", "LEFT",     "RIGHT",
                             "UP",     "DOWN",   "PRIOR",   "NEXT", "HOME", "END",      "DELETE",
                             "INSERT", "SHIFT",  "CONTROL", "MENU", "ADD",  "SUBTRACT", "PAUSE"};
const char* const kTexts[] = {
    "a", "Hallo", "0", "-1", "12345678901234567890", "x y", "%s%n", "\xC3\xA4\xC3\xB6", "..\\..", "*"};
const char* const kValues[] = {
    "",
    "0",
    "1",
    "-1",
    "2",
    "42",
    "3.5",
    "-0.5",
    "1e9",
    "99999999999",
    "Test",
    "a.wld",
    "%s",
    "nan",
    "inf",
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};

template <size_t N>
const char* PickOf(CMonkeyRandom& r, const char* const (&from)[N])
{
    return from[size_t(r.Range(0, int(N) - 1))];
}

std::string Key(CMonkeyRandom& r)
{
    const int kind = r.Range(0, 9);
    if (kind < 3)
        return "F" + std::to_string(r.Range(1, 12));
    if (kind < 5)
        return std::string(1, char('A' + r.Range(0, 25)));
    if (kind < 6)
        return std::string(1, char('0' + r.Range(0, 9)));
    return PickOf(r, kKeys);
}

enum class EProgram
{
    Game,
    Editor,
    Launcher
};

// A point of the picture; the game's bar along the bottom and the launcher's buttons
// are hit more often than the rest.
std::string Point(CMonkeyRandom& r, const SMonkeyIds& ids, EProgram program)
{
    int x = r.Range(0, ids.width - 1), y = r.Range(0, ids.height - 1);
    if (program == EProgram::Game && r.Chance(35))
        y = r.Range(ids.height - 60, ids.height - 1);
    if (program == EProgram::Launcher && r.Chance(60))
        y = r.Range(ids.height * 128 / 244, ids.height - 1);
    return std::to_string(x) + " " + std::to_string(y);
}

std::string DialogAnswer(CMonkeyRandom& r, const SMonkeyIds& ids, const SMonkeyIds::SDialog& d)
{
    std::string line = "dialog " + std::to_string(d.id) + " ";
    const int button = r.Chance(60) ? platform::ui::IDOK : r.Pick(d.buttons);
    line += button == platform::ui::IDOK       ? "ok"
            : button == platform::ui::IDCANCEL ? "cancel"
                                               : std::to_string(button);
    for (int edit : d.edits)
        if (r.Chance(70)) {
            const bool file = d.id == platform::ui::kFileOpenDialog || d.id == platform::ui::kFileSaveDialog;
            line += " " + std::to_string(edit) + "=" +
                    (file && !ids.files.empty() && r.Chance(80) ? r.Pick(ids.files) : PickOf(r, kValues));
        }
    for (int check : d.checks)
        if (r.Chance(50))
            line += " " + std::to_string(check) + "=" + std::to_string(r.Range(0, 2));
    return line;
}

// The editor's commands with the dialog each opens. The generator keeps the `waited` ones open
// while a person fills them in; the runner takes them all as its map, by which a dialog opened by
// its command and cancelled counts as no edit (`varek-tool monkey dialogs`).
struct SDialogOpener
{
    int dialog;
    uint32_t command;
    bool waited;
};
const SDialogOpener kDialogOpeners[] = {
    {370, 32894, true}, // New Group... of the World Tree
    {371, 32900, true}, // New Object... of the Model List (the main menu's snapping opens none)
    {369, 32988, true}, // New Folder... of the Model List's objects
    {platform::ui::kFileOpenDialog, ID_FILE_LOAD_WORLD, true},
    {platform::ui::kFileOpenDialog, ID_FILE_IMPORT_WORLD, true},
    {platform::ui::kFileOpenDialog, ID_FILE_IMPORT_MODEL, true},
    {platform::ui::kFileOpenDialog, ID_FILE_IMPORT_TEXTURE, true},
    {platform::ui::kFileSaveDialog, ID_FILE_SAVE_WORLD_AS, true},
    {platform::ui::kFileOpenDialog, ID_FILE_IMPORT_UPDATED_WORLD, false},
    {platform::ui::kFileOpenDialog, ID_FILE_UPDATE_MODELLIST, false},
    {369, 32917, false}, // New Folder... of the Model List's models
    {370, 33015, false}, // New Terrain... of the World Tree
    {372, 32904, false}, // Add Action... of the Model List
    {390, 32982, false}, // Apply Actions... of the Model List
    {373, ID_EDIT_ADD_MACRO, false},
    {AboutDlg::IDD, ID_APP_ABOUT, false},
    {ClippingPlaneDlg::IDD, ID_VIEW_CLIPPING_PLANE, false},
    {SelectColorDlg::IDD, ID_VIEW_FOG_PROPERTIES, false},
    {LightPropertiesDlg::IDD, ID_VIEW_SUN_PROPERTIES, false},
    {LightPropertiesDlg::IDD, ID_WORLD_LIGHT_PROPERTIES, false},
    {CameraRangeDlg::IDD, ID_EDIT_SET_CAMERA_RANGE, false},
    {int(ShadowMapRendererPropertiesDlg::IDD), 32921, false}, // Calc ShadowMaps... of the World Tree
};

// A modal dialog kept open while a person clicks into its fields, takes characters back,
// types, ticks its boxes and ends it with a button, Return or Esc. Its opener is mostly the
// command that opens it, sometimes any command (the dialog may then never come). Returns
// the frame after it.
int WaitedDialog(CMonkeyRandom& r, const SMonkeyIds& ids, int frame, CMonkeyScript& script)
{
    std::vector<SDialogOpener> waited;
    for (const SDialogOpener& o : kDialogOpeners)
        if (o.waited)
            waited.push_back(o);
    SDialogOpener opener = waited[size_t(r.Range(0, int(waited.size()) - 1))];
    if (r.Chance(20)) {
        opener.dialog = r.Pick(ids.dialogs).id;
        opener.command = r.Pick(ids.commands);
        if (opener.command == ID_APP_EXIT)
            opener.command = ID_FILE_SAVE_WORLD;
    }
    const SMonkeyIds::SDialog* dialog = nullptr;
    for (const SMonkeyIds::SDialog& d : ids.dialogs)
        if (d.id == opener.dialog)
            dialog = &d;
    const std::string id = std::to_string(opener.dialog);
    script.Add(frame, "dialog " + id + " wait");
    script.Add(frame, "command " + std::to_string(opener.command));
    frame += 2;
    const int fills = dialog ? r.Range(0, 3) : 0;
    for (int i = 0; i < fills; ++i) {
        if (!dialog->checks.empty() && (dialog->edits.empty() || r.Chance(30))) {
            script.Add(frame, "clickcontrol " + id + " " + std::to_string(r.Pick(dialog->checks)));
            frame += 2;
            continue;
        }
        if (dialog->edits.empty())
            break;
        script.Add(frame++, "clickcontrol " + id + " " + std::to_string(r.Pick(dialog->edits)));
        for (int back = r.Range(0, 4); back > 0; --back)
            script.Add(frame++, "key BACK press");
        const bool file =
            opener.dialog == platform::ui::kFileOpenDialog || opener.dialog == platform::ui::kFileSaveDialog;
        std::string value =
            file && !ids.files.empty() && r.Chance(70) ? r.Pick(ids.files) : PickOf(r, kValues);
        if (!value.empty())
            script.Add(frame++, "char " + value);
        ++frame;
    }
    const int end = r.Range(0, 9);
    if (end < 5)
        script.Add(frame, "clickcontrol " + id + " " + std::to_string(platform::ui::IDOK));
    else if (end < 7)
        script.Add(frame, "clickcontrol " + id + " " + std::to_string(platform::ui::IDCANCEL));
    else
        script.Add(frame, std::string("key ") + (end < 9 ? "RETURN" : "ESCAPE") + " press");
    return frame + 2;
}

bool HasDropSources(const SMonkeyIds& ids)
{
    for (const auto& sources : ids.dropSources)
        if (!sources.empty())
            return true;
    return false;
}

// A byte position of a file of `size` bytes (more than 0): its head, where a format says
// what follows, as often as anywhere else.
uintmax_t Position(CMonkeyRandom& r, uintmax_t size)
{
    const uintmax_t span = r.Chance(50) ? std::min<uintmax_t>(size, 4096) : size;
    return r.Next() % span;
}

// The bytes of a flip recipe: "AT=HEX" for each byte of `bytes` from `at` on.
std::string FlipBytes(uintmax_t at, const uint8_t* bytes, int count)
{
    std::string pairs;
    for (int i = 0; i < count; ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%02x", unsigned(bytes[i]));
        pairs += " " + std::to_string(at + uintmax_t(i)) + "=" + byte;
    }
    return pairs;
}

// Damage where the chunks' own words lie, as a flip recipe's bytes (empty when the file has no
// chunks): a chunk's id turned into "EOF ", "END ", another id of the installation's files or
// with one bit flipped; or a value of a chunk's body (past its version word, in a chunk that
// holds no chunks) made NaN, an infinity, -1, the largest number or a huge float.
std::string ChunkDamage(CMonkeyRandom& r, const SMonkeyIds& ids, const SMonkeyIds::SSource& source)
{
    if (source.chunks.empty())
        return {};
    if (r.Chance(55)) {
        const auto& chunk = r.Pick(source.chunks);
        uint8_t id[4];
        std::memcpy(id, chunk.id.data(), 4);
        const int how = r.Range(0, 3);
        if (how == 0)
            std::memcpy(id, "EOF ", 4);
        else if (how == 1)
            std::memcpy(id, "END ", 4);
        else if (how == 2 && !ids.knownIds.empty())
            std::memcpy(id, r.Pick(ids.knownIds).data(), 4);
        else
            id[r.Range(0, 3)] ^= uint8_t(1u << r.Range(0, 7));
        return FlipBytes(chunk.at, id, 4);
    }
    std::vector<const SMonkeyIds::SSource::SChunk*> leaves;
    for (const auto& chunk : source.chunks)
        if (!chunk.parent && chunk.length >= 8)
            leaves.push_back(&chunk);
    if (leaves.empty())
        return {};
    const auto& leaf = *r.Pick(leaves);
    static const uint8_t kOddValues[][4] = {
        {0x00, 0x00, 0xc0, 0x7f}, // NaN
        {0x00, 0x00, 0x80, 0x7f}, // +inf
        {0x00, 0x00, 0x80, 0xff}, // -inf
        {0xff, 0xff, 0xff, 0xff}, // -1
        {0xff, 0xff, 0xff, 0x7f}, // the largest int
        {0x00, 0x00, 0x00, 0x80}, // the smallest int
        {0xca, 0xf2, 0x49, 0x71}, // 1e30
    };
    const uintmax_t at = leaf.at + 12 + 4 * (r.Next() % ((leaf.length - 4) / 4));
    return FlipBytes(at, kOddValues[r.Range(0, int(std::size(kOddValues)) - 1)], 4);
}

// A file a program reads on its own, damaged in place before the run starts; the runner makes
// it from the line's recipe and leaves the line out of the program's script.
std::string StartLine(CMonkeyRandom& r, const SMonkeyIds& ids)
{
    // A kind first (the world, a model, a saved game, a plan), then a file of it: the models
    // are many, the world one.
    std::vector<std::string> kinds;
    for (const auto& file : ids.startSources)
        kinds.push_back(std::filesystem::path(file.name).extension().string());
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    const std::string kind = r.Pick(kinds);
    std::vector<const SMonkeyIds::SSource*> ofKind;
    for (const auto& file : ids.startSources)
        if (std::filesystem::path(file.name).extension() == kind)
            ofKind.push_back(&file);
    const SMonkeyIds::SSource& source = *r.Pick(ofKind);
    std::string damage = ChunkDamage(r, ids, source);
    return damage.empty() ? std::string() : "start " + source.name + " # make flip " + source.name + damage;
}

// A drop: a file of the installation as it is, cut, with bytes overwritten or under a name
// of another kind; an empty file, a folder named like a file, the installation's own folders
// and a file that is not there. `serial` keeps the made files apart.
std::string DropLine(CMonkeyRandom& r, const SMonkeyIds& ids, int serial)
{
    const std::string made = "monkey-drops/" + std::to_string(serial);
    const int special = r.Range(0, 99);
    if (special < 4)
        return "drop " + made + "-empty.wld # make empty";
    if (special < 10)
        return "drop " + made + "-folder" + (r.Chance(50) ? ".wld" : ".tga") + " # make folder";
    if (special < 13 && !ids.folders.empty())
        return "drop " + r.Pick(ids.folders);
    if (special < 16)
        return "drop " + made + "-missing.wld";
    // Worlds most often: their load has the most to go wrong.
    static const int kWeights[SMonkeyIds::DropKinds] = {45, 15, 15, 10, 15};
    std::vector<int> kinds;
    for (int kind = 0; kind < SMonkeyIds::DropKinds; ++kind)
        for (int i = 0; i < kWeights[kind] && !ids.dropSources[kind].empty(); ++i)
            kinds.push_back(kind);
    const int kind = r.Pick(kinds);
    const SMonkeyIds::SSource& source = r.Pick(ids.dropSources[kind]);
    const std::string ext = std::filesystem::path(source.name).extension().string();
    const int damage = r.Range(0, 99);
    if (damage < (kind == SMonkeyIds::DropWorld ? 25 : 45) || source.size == 0)
        return "drop " + source.name;
    if (damage < 55) {
        // Cut: to nothing but a head, short of its end, or anywhere.
        const int where = r.Range(0, 2);
        const uintmax_t at = where == 0 ? r.Next() % std::min<uintmax_t>(source.size, 64)
                             : where == 1
                                 ? source.size - 1 - r.Next() % std::min<uintmax_t>(source.size, 4096)
                                 : r.Next() % source.size;
        return "drop " + made + "-cut" + ext + " # make cut " + source.name + " " + std::to_string(at);
    }
    // A world damaged where its chunks still run up to "EOF ": bytes overwritten inside the
    // chunks of one section, which its load skips with losses, or a section's id made one no
    // reader knows.
    std::vector<const SMonkeyIds::SSource::SSection*> withBodies;
    for (const auto& section : source.sections)
        if (!section.bodies.empty())
            withBodies.push_back(&section);
    if (damage < 75 && !withBodies.empty()) {
        std::string line = "drop " + made + "-inside" + ext + " # make flip " + source.name;
        if (damage < 70) {
            const auto& bodies = r.Pick(withBodies)->bodies;
            const int flips = r.Range(1, 30);
            for (int i = 0; i < flips; ++i) {
                const auto& body = r.Pick(bodies);
                char byte[8];
                std::snprintf(byte, sizeof byte, "%02x", unsigned(r.Range(0, 255)));
                line += " " + std::to_string(body.first + r.Next() % body.second) + "=" + byte;
            }
        } else {
            const uintmax_t tag = r.Pick(source.sections).tag;
            for (uintmax_t i = 0; i < 4; ++i)
                line += " " + std::to_string(tag + i) + "=ff";
        }
        return line;
    }
    if (damage < 92) {
        std::string line = "drop " + made + "-flip" + ext + " # make flip " + source.name;
        const int flips = r.Range(1, 8);
        for (int i = 0; i < flips; ++i) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "%02x", unsigned(r.Range(0, 255)));
            line += " " + std::to_string(Position(r, source.size)) + "=" + byte;
        }
        return line;
    }
    // Another kind's name on this content.
    static const char* const kOtherNames[] = {".wld", ".tga", ".bmp", ".tmf", ".htm", ".xyz", ""};
    return "drop " + made + "-renamed" + PickOf(r, kOtherNames) + " # make copy " + source.name;
}

// A drop as DropLine makes it; of a world or a model often damaged where its chunks' own words
// lie instead. The damage draws from `damage`, a stream of its own, so that the rest of a seed's
// script stays as it was before such damage came.
std::string DamagedDropLine(CMonkeyRandom& r, CMonkeyRandom& damage, const SMonkeyIds& ids, int serial)
{
    const std::string line = DropLine(r, ids, serial);
    const size_t recipe = line.find(" # make ");
    if (recipe == std::string::npos || !damage.Chance(45))
        return line;
    // The drop's source: the recipe's second word.
    const size_t from = line.find(' ', recipe + 8);
    if (from == std::string::npos)
        return line;
    const std::string name = line.substr(from + 1, line.find(' ', from + 1) - from - 1);
    for (int kind : {SMonkeyIds::DropWorld, SMonkeyIds::DropModel})
        for (const SMonkeyIds::SSource& source : ids.dropSources[kind])
            if (source.name == name && !source.chunks.empty()) {
                const std::string bytes = ChunkDamage(damage, ids, source);
                if (bytes.empty())
                    return line;
                const std::string ext = std::filesystem::path(name).extension().string();
                return "drop monkey-drops/" + std::to_string(serial) + "-chunk" + ext + " # make flip " +
                       name + bytes;
            }
    return line;
}

void Generate(CMonkeyRandom& r, const SMonkeyIds& ids, EProgram program, int length, int frames,
              CMonkeyScript& script, CMonkeyRandom& damage)
{
    int frame = r.Range(1, 4);
    int events = 0;
    // A third of the game's and the editor's runs start on a damaged file.
    if (program != EProgram::Launcher && !ids.startSources.empty() && damage.Chance(33)) {
        const std::string start = StartLine(damage, ids);
        if (!start.empty())
            script.Add(0, start);
    }
    // Most game runs follow part of the way to the planning first.
    if (program == EProgram::Game && r.Chance(70)) {
        const int steps = r.Range(1, int(std::size(kRouteToRecording)));
        for (int i = 0; i < steps && events < length; ++i, ++events) {
            script.Add(kRouteToRecording[i].frame, kRouteToRecording[i].line);
            frame = kRouteToRecording[i].frame + 2;
        }
    }
    const bool editor = program == EProgram::Editor;
    // The editor's tool windows start hidden: most runs show some of them first, so that
    // their controls and trees take the clicks.
    if (editor)
        for (uint32_t id : ids.windowCommands)
            if (r.Chance(55))
                script.Add(frame, "command " + std::to_string(id));
    const bool drops = HasDropSources(ids);
    while (events < length || frame < frames) {
        frame += r.Chance(30) ? 0 : r.Range(1, program == EProgram::Launcher ? 3 : 8);
        // Weights: what every program takes, then the editor's own. Drops are seldom: a
        // dropped world loads for many frames and takes the run elsewhere.
        const int roll = r.Range(0, editor ? 139 : 99);
        ++events;
        if (drops && r.Chance(program == EProgram::Launcher ? 2 : 3)) {
            const std::string drop = DamagedDropLine(r, damage, ids, events);
            // In the editor a world let go over the open one first asks; what it read is then
            // played (F11) now and then, as a designer tries a world.
            const bool world = drop.find(".wld") != std::string::npos;
            if (editor && world && r.Chance(60))
                script.Add(frame, "answer ok");
            script.Add(frame, drop);
            if (editor && world && r.Chance(50))
                script.Add(frame + r.Range(2, 8), "key F11 press");
        } else if (roll < 16) {
            script.Add(frame, std::string(r.Chance(85) ? "click " : "dblclick ") +
                                  (r.Chance(80) ? "left " : "right ") + Point(r, ids, program));
        } else if (roll < 28 && program != EProgram::Launcher) {
            // A held press: on an object when the world is known, the bubble's slice, let go.
            const int hold = r.Range(10, 24);
            if (!ids.objects.empty() && r.Chance(60))
                script.Add(frame, "point " + r.Pick(ids.objects));
            else
                script.Add(frame, "move " + Point(r, ids, program));
            script.Add(frame + 1, "down left");
            if (r.Chance(editor ? 15 : 80))
                script.Add(frame + hold, std::string("bubble ") + (r.Chance(50)   ? "middle"
                                                                   : r.Chance(50) ? "left"
                                                                                  : "right"));
            script.Add(frame + hold + 2, "up left");
            frame += hold + 2;
        } else if (roll < 34 && program != EProgram::Launcher) {
            // A drag: the right button turns the camera, both zoom, the left moves in the editor.
            const char* button = r.Chance(60) ? "right" : r.Chance(50) ? "left" : "middle";
            script.Add(frame, "move " + Point(r, ids, program));
            script.Add(frame, std::string("down ") + button);
            const bool both = r.Chance(20);
            if (both)
                script.Add(frame, "down left");
            const int moves = r.Range(1, 4);
            for (int i = 1; i <= moves; ++i)
                script.Add(frame + i, "move " + Point(r, ids, program));
            script.Add(frame + moves + 1, std::string("up ") + button);
            if (both)
                script.Add(frame + moves + 1, "up left");
            frame += moves + 1;
        } else if (roll < 40 && program != EProgram::Launcher) {
            const int notches = r.Range(1, 6);
            script.Add(frame, "wheel " + std::to_string(r.Chance(50) ? notches : -notches));
        } else if (roll < 62) {
            // Esc is the way back from every screen: it comes most often.
            // (The launcher's Esc ends it: there it comes seldom.)
            std::string key = r.Chance(program == EProgram::Launcher ? 2 : 25) ? "ESCAPE" : Key(r);
            if (program == EProgram::Launcher && key == "ESCAPE" && !r.Chance(10))
                key = "TAB";
            if (r.Chance(85)) {
                script.Add(frame, "key " + key + " press");
            } else {
                script.Add(frame, "key " + key + " down");
                script.Add(frame + r.Range(1, 12), "key " + key + " up");
            }
        } else if (roll < 67) {
            script.Add(frame, std::string("char ") + PickOf(r, kTexts));
        } else if (roll < 74 && !ids.objects.empty()) {
            script.Add(frame, "clickobject " + r.Pick(ids.objects));
        } else if (roll < 80 && program == EProgram::Launcher && !ids.dialogs.empty()) {
            // Exit and Cancel end the launcher: seldom.
            int id = r.Pick(ids.dialogs).id;
            if ((id == launcher::IDC_EXIT || id == launcher::IDCANCEL) && !r.Chance(10))
                id = launcher::IDC_RESET;
            script.Add(frame,
                       "control " + std::to_string(launcher::kDialogResource) + " " + std::to_string(id));
        } else if (roll < 84) {
            script.Add(frame, "move " + Point(r, ids, program));
        } else if (roll < 87 && !editor) {
            script.Add(frame, std::string("answer ") + (r.Chance(50) ? "ok" : r.Chance(50) ? "yes" : "no"));
        } else if (roll < 100) {
            script.Add(frame,
                       std::string(r.Chance(50) ? "down " : "up ") + (r.Chance(70) ? "left" : "right"));
        } else if (roll < 116 && !ids.commands.empty()) {
            // Editor: a command; the View menu's windows and views a third of the time.
            const std::vector<uint32_t>& from =
                r.Chance(33) && !ids.viewCommands.empty() ? ids.viewCommands : ids.commands;
            const uint32_t id = r.Pick(from);
            // Exit ends the run: rarely.
            if (id == ID_APP_EXIT && !r.Chance(10))
                continue;
            script.Add(frame, "command " + std::to_string(id));
        } else if (roll < 122 && !ids.windows.empty()) {
            std::vector<const SMonkeyIds::SWindow*> withControls;
            for (const SMonkeyIds::SWindow& w : ids.windows)
                if (!w.controls.empty())
                    withControls.push_back(&w);
            if (!withControls.empty() && r.Chance(85)) {
                const SMonkeyIds::SWindow& w = *r.Pick(withControls);
                script.Add(frame,
                           "control " + std::to_string(w.id) + " " + std::to_string(r.Pick(w.controls)));
            } else {
                script.Add(frame, "close " + std::to_string(r.Pick(ids.windows).id));
            }
        } else if (roll < 132 && !ids.windows.empty()) {
            std::vector<const SMonkeyIds::SWindow*> trees;
            for (const SMonkeyIds::SWindow& w : ids.windows)
                if (!w.treePaths.empty())
                    trees.push_back(&w);
            if (trees.empty())
                continue;
            const SMonkeyIds::SWindow& w = *r.Pick(trees);
            const std::string head = "tree " + std::to_string(w.id) + " ";
            const int action = r.Range(0, 9);
            if (action < 4)
                script.Add(frame, head + "select " + r.Pick(w.treePaths));
            else if (action < 7)
                script.Add(frame, head + "rclick " + (r.Chance(85) ? r.Pick(w.treePaths) : std::string()));
            else if (action < 9)
                script.Add(frame, head + "dblclick " + r.Pick(w.treePaths));
            else
                script.Add(frame, head + "drag " + r.Pick(w.treePaths) + " -> " + r.Pick(w.treePaths));
        } else if (roll < 138 && !ids.dialogs.empty()) {
            if (editor && !ids.commands.empty() && r.Chance(35))
                frame = WaitedDialog(r, ids, frame, script);
            else
                script.Add(frame, DialogAnswer(r, ids, r.Pick(ids.dialogs)));
        } else {
            script.Add(frame, std::string("answer ") + (r.Chance(40)   ? "yes"
                                                        : r.Chance(40) ? "no"
                                                        : r.Chance(50) ? "ok"
                                                                       : "cancel"));
        }
    }
}

int MonkeyUsage()
{
    std::fprintf(stderr,
                 "usage: varek-tool monkey game|editor|launcher SEED LENGTH [--world WORLD] [--frames N]\n"
                 "       varek-tool monkey chunks FILE\n"
                 "       varek-tool monkey dialogs\n");
    return 1;
}

} // namespace

int cmd_monkey(int argc, char** argv)
{
    // The runner's measure of a file left behind: how many chunks it holds, nested ones too.
    if (argc == 3 && std::strcmp(argv[1], "chunks") == 0) {
        std::vector<uint8_t> data;
        std::string error;
        if (!ReadWholeFile(argv[2], data, error))
            return ToolFail("monkey", argv[2], error);
        std::vector<SMonkeyIds::SSource::SChunk> chunks;
        WalkChunks(data, 0, data.size(), true, chunks);
        std::printf("%zu\n", chunks.size());
        return 0;
    }
    // The runner's map of the editor's commands to the dialogs they open: "COMMAND DIALOG" a line.
    if (argc == 2 && std::strcmp(argv[1], "dialogs") == 0) {
        for (const SDialogOpener& o : kDialogOpeners)
            std::printf("%u %d\n", unsigned(o.command), o.dialog);
        return 0;
    }
    if (argc < 4)
        return MonkeyUsage();
    EProgram program;
    if (std::strcmp(argv[1], "game") == 0)
        program = EProgram::Game;
    else if (std::strcmp(argv[1], "editor") == 0)
        program = EProgram::Editor;
    else if (std::strcmp(argv[1], "launcher") == 0)
        program = EProgram::Launcher;
    else
        return MonkeyUsage();
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(argv[2], &end, 10);
    if (!*argv[2] || *end)
        return ToolFail("monkey", argv[2], "the seed is no number");
    const long length = std::strtol(argv[3], &end, 10);
    if (!*argv[3] || *end || length < 1 || length > 100000)
        return ToolFail("monkey", argv[3], "the length is no number from 1 to 100000");
    std::string world;
    long frames = 0;
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc)
            return MonkeyUsage();
        if (std::strcmp(argv[i], "--world") == 0) {
            world = argv[i + 1];
        } else if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::strtol(argv[i + 1], &end, 10);
            if (!*argv[i + 1] || *end || frames < 0 || frames > 1000000)
                return ToolFail("monkey", argv[i + 1], "the frames are no number from 0 to 1000000");
        } else {
            return MonkeyUsage();
        }
    }
    SMonkeyIds ids;
    if (program == EProgram::Launcher) {
        CollectLauncherIds(ids, world);
    } else {
        std::string error;
        CToolLog quiet;
        if (!CollectGameIds(ids, world, program == EProgram::Editor, error))
            return ToolFail("monkey", world, error.empty() ? "the world cannot be loaded" : error);
    }
    CMonkeyRandom random(seed);
    CMonkeyScript script;
    CMonkeyRandom damage(seed ^ 0x5EEDDA3A6Eull);
    Generate(random, ids, program, int(length), int(frames), script, damage);
    std::printf("# varek-tool monkey %s %llu %ld%s\n", argv[1], seed, length,
                frames ? (" --frames " + std::to_string(frames)).c_str() : "");
    script.Write(stdout);
    // The tool windows stay: their destruction would write their placement to the registry.
    ExitAtOnce(0);
}
