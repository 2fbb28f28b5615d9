#include "GAMES/Rulo2/editor/terrain/TerrainPropertiesDlg.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/editor/terrain/TerrainRulesDlg.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/WinPath.h"

using platform::ui::ControlKind;

TerrainPropertiesDlg* TerrainProperties = nullptr;

namespace {
std::vector<TerrainPropertiesDlg*>& Windows()
{
    static std::vector<TerrainPropertiesDlg*> windows;
    return windows;
}

// The rule file's lines that were not taken as written, each with its line (the first ten).
std::string RuleProblemsText(const CTerrainRules& t)
{
    constexpr size_t kShown = 10;
    std::string said = "The rule file '" + t.rulesPath + "' has " + std::to_string(t.ruleProblems.size()) +
                       " line(s) the terrain could not take as written (file(line): what was done):\n";
    for (size_t k = 0; k < t.ruleProblems.size() && k < kShown; ++k)
        said += "\n" + t.ruleProblems[k];
    if (t.ruleProblems.size() > kShown)
        said += "\nand " + std::to_string(t.ruleProblems.size() - kShown) + " more, named in the log";
    return said;
}

// The object definitions whose model the Model List lacks: the generator places none of them, and
// only the log said so.
std::string MissingModelsText(const CTerrainRules& t)
{
    std::string said;
    for (int32_t i = 0; i < t.objectDefinitions.count(); ++i) {
        const CGeneratorObject& d = t.objectDefinitions[i];
        if (!d.model && d.HasModelName())
            said += "\nobject " + std::to_string(i) + ": no model of the Model List is named '" +
                    d.modelName.c_str() + "'";
    }
    return said.empty()
               ? said
               : "The rule file '" + t.rulesPath +
                     "' names models that are not in the Model List: none of them is placed.\n" + said;
}
} // namespace

TerrainPropertiesDlg::TerrainPropertiesDlg() : platform::ui::Dialog(IDD, "Terrain Properties", 300, 430)
{
    Windows().push_back(this);
    const struct
    {
        int id;
        const char* label;
    } edits[] = {{IDC_WIDTH, "Width:"},
                 {IDC_HEIGHT, "Height:"},
                 {IDC_DEVX, "DevX:"},
                 {IDC_DEVY, "DevY:"},
                 {IDC_TEXRESX, "TexResX:"},
                 {IDC_TEXRESY, "TexResY:"},
                 {IDC_MAXHEIGHT, "Max Height:"},
                 {IDC_RANDX, "RandX:"},
                 {IDC_RANDY, "RandY:"}};
    int y = 10;
    for (const auto& e : edits) {
        AddControl(ControlKind::Static, 0, e.label, 10, y + 3, 90, 20);
        AddControl(ControlKind::Edit, e.id, "", 100, y, 64, 22);
        y += 26;
    }
    AddControl(ControlKind::CheckBox, IDC_CALC_HEIGHTMAP, "Calc Heightmap", 170, 10, 128, 20);
    AddControl(ControlKind::Static, 0, "ImageName:", 10, y + 3, 90, 20);
    AddControl(ControlKind::Button, IDC_BROWSE_IMAGE, "Browse...", 200, y, 80, 22);
    AddControl(ControlKind::Edit, IDC_IMAGENAME, "", 10, y + 24, 270, 22);
    y += 54;
    AddControl(ControlKind::Static, 0, "TexRules:", 10, y + 3, 90, 20);
    AddControl(ControlKind::Button, IDC_BROWSE_RULES, "Browse...", 200, y, 80, 22);
    AddControl(ControlKind::Edit, IDC_TEXRULES, "", 10, y + 24, 270, 22);
    y += 58;
    AddControl(ControlKind::Button, IDC_RECALC, "Recalc", 10, y, 64, 24);
    AddControl(ControlKind::Button, IDC_CALC, "Calc", 80, y, 64, 24);
    AddControl(ControlKind::Button, IDC_EDIT, "Edit...", 150, y, 64, 24);
    AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 220, y, 64, 24);
}

TerrainPropertiesDlg::~TerrainPropertiesDlg()
{
    auto& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    if (TerrainProperties == this)
        TerrainProperties = nullptr;
}

void TerrainPropertiesDlg::ForgetTerrain(const CTerrainRules* terrain)
{
    for (TerrainPropertiesDlg* window : Windows())
        if (window->terrain_ == terrain)
            window->terrain_ = nullptr;
}

void TerrainPropertiesDlg::SetTerrain(CTerrainRules* terrain)
{
    if (!terrain)
        return;
    terrain_ = terrain;
    width = terrain->width;
    depth = terrain->depth;
    devX = terrain->devX;
    devY = terrain->devY;
    texResX = terrain->texResX;
    texResY = terrain->texResY;
    maxHeight = terrain->maxHeight;
    imageName = terrain->heightmapName;
    rulesName = terrain->rulesPath;
    if (IsWindow())
        UpdateData(false);
}

void TerrainPropertiesDlg::DoDataExchange(platform::ui::DataExchange& dx)
{
    using namespace platform::ui;
    DDX_Text(dx, IDC_WIDTH, width);
    DDX_Text(dx, IDC_HEIGHT, depth);
    DDX_Text(dx, IDC_DEVX, devX);
    DDX_Text(dx, IDC_DEVY, devY);
    DDX_Text(dx, IDC_TEXRESX, texResX);
    DDV_MinMaxFloat(dx, texResX, 0.0f, 1.0f);
    DDX_Text(dx, IDC_TEXRESY, texResY);
    DDV_MinMaxFloat(dx, texResY, 0.0f, 1.0f);
    DDX_Text(dx, IDC_MAXHEIGHT, maxHeight);
    DDX_Text(dx, IDC_RANDX, randX);
    DDV_MinMaxFloat(dx, randX, 0.0f, 100.0f);
    DDX_Text(dx, IDC_RANDY, randY);
    DDV_MinMaxFloat(dx, randY, 0.0f, 100.0f);
    DDX_Check(dx, IDC_CALC_HEIGHTMAP, calcHeightmap);
    DDX_Text(dx, IDC_IMAGENAME, imageName);
    DDX_Text(dx, IDC_TEXRULES, rulesName);
}

bool TerrainPropertiesDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_RECALC:
        OnRecalc();
        return true;
    case IDC_CALC:
        OnCalc();
        return true;
    case IDC_EDIT:
        OnEdit(&TerrainPropertiesDlg::RunRulesDialog);
        return true;
    case IDC_BROWSE_IMAGE:
    case IDC_BROWSE_RULES: {
        platform::ui::FileDialog files(true, std::string());
        if (files.DoModal(Owner()) != platform::ui::IDOK)
            return true;
        // Kept as the world keeps its other files, so that the level still finds them when its
        // folder is copied or moved.
        const std::string chosen = platform::InstallationPath(files.GetPathName());
        if (id == IDC_BROWSE_IMAGE)
            OnBrowseImage(chosen.c_str());
        else
            OnBrowseRules(chosen.c_str());
        return true;
    }
    case IDC_CALC_HEIGHTMAP:
        return true;
    default:
        return platform::ui::Dialog::OnCommand(id);
    }
}

bool TerrainPropertiesDlg::RunRulesDialog(CTerrainRules* terrain)
{
    TerrainRulesDlg rules(terrain);
    return rules.DoModal(TerrainProperties ? TerrainProperties->Owner() : nullptr) == platform::ui::IDOK;
}

bool TerrainPropertiesDlg::ReadControls(std::string* message)
{
    // A range check of the exchange has shown its message already.
    if (IsWindow() && !UpdateData(true))
        return false;
    for (float value : {randX, randY})
        if (!(value >= 0.0f && value <= 100.0f)) {
            if (message)
                *message = "Please enter a number between 0 and 100.";
            return false;
        }
    // A grid finer than the heightmap would read past the image rows.
    for (float value : {texResX, texResY})
        if (!(value >= 0.0f && value <= 1.0f)) {
            if (message)
                *message = "Please enter a number between 0 and 1.";
            return false;
        }
    return true;
}

void TerrainPropertiesDlg::OnOK()
{
    if (!ReadControls())
        return;
    CTerrainRules* t = terrain_;
    // The window shows the record's own values at every binding: anything else was typed.
    const bool typed = t && (t->width != width || t->depth != depth || t->devX != devX || t->devY != devY ||
                             t->texResX != texResX || t->texResY != texResY || t->maxHeight != maxHeight ||
                             t->heightmapName != imageName || t->rulesPath != rulesName);
    if (typed) {
        // A terrain with no heightmap yet has nothing to build: it keeps the values for its first
        // Recalc (and the saved world holds them).
        if (imageName.empty() && t->heightmapName.empty() && !calcHeightmap)
            StoreParameters();
        else
            Rebuild();
    }
    ShowWindow(platform::SW_HIDE);
}

void TerrainPropertiesDlg::StoreParameters()
{
    CTerrainRules* t = terrain_;
    t->width = width;
    t->depth = depth;
    t->devX = devX;
    t->devY = devY;
    t->texResX = texResX;
    t->texResY = texResY;
    t->maxHeight = maxHeight;
    t->spare[0] = t->spare[1] = 0;
    t->randX = randX / 100.0f;
    t->randY = randY / 100.0f;
    const CTerrainRules fresh;
    std::copy(std::begin(fresh.extra), std::end(fresh.extra), std::begin(t->extra));
}

void TerrainPropertiesDlg::OnRecalc()
{
    if (!terrain_ || !ReadControls())
        return;
    Rebuild();
}

void TerrainPropertiesDlg::Rebuild()
{
    CTerrainRules* t = terrain_;
    StoreParameters();
    t->Rebuild(imageName.c_str(), rulesName.c_str(), !calcHeightmap);
    RecomputeWorldBounds();
    // No terrain came of the heightmap: the designer learns which file, why, and what to change.
    if (!t->buildProblem.empty()) {
        LogPrintf("The terrain could not be built: %s", t->buildProblem.c_str());
        MessageBoxWarning(("The terrain could not be built.\n\n" + t->buildProblem).c_str());
    } else if (!t->rulesProblem.empty()) {
        // Without its rules the terrain has neither textures nor objects.
        LogPrintf("The terrain was built without its rules: %s", t->rulesProblem.c_str());
        MessageBoxWarning(("The terrain was built without its rules: it has no textures or objects of "
                           "them.\n\n" +
                           t->rulesProblem)
                              .c_str());
    } else if (const std::string models = MissingModelsText(*t);
               !t->missingTextures.empty() || !t->ruleProblems.empty() || !models.empty()) {
        std::string said;
        if (!t->missingTextures.empty()) {
            // A rule file from another machine names its folders: the terrain came white, and only
            // its transition images said anything. The designer learns which textures, where they
            // were looked for, and which folder to change.
            std::error_code ec;
            const bool there = std::filesystem::is_directory(platform::ResolvePath(t->standardPath), ec);
            said = "The terrain's rules name " + std::to_string(t->missingTextures.size()) +
                   " texture file(s) that could not be read: the rule file's texture folder '" +
                   t->standardPath + "' (texturepath_standard) " + (there ? "lacks them" : "is not there") +
                   ", and neither the rule file's folder, the level's nor the installation's "
                   "textures hold them. Change the folder in the rule file to where the textures "
                   "are, or put them into one of the folders looked in.\n";
            for (const std::string& file : t->missingTextures)
                said += "\n" + file;
            said += "\n\nLooked in:";
            for (const std::string& folder : t->texturesLookedIn)
                said += "\n" + folder;
            LogPrintf("%s", said.c_str());
        }
        // Lines of the rule file taken otherwise than written (a word for a number, a bound passed)
        // were named in the log only: the terrain was dressed by other rules than the designer's.
        if (!t->ruleProblems.empty())
            said += std::string(said.empty() ? "" : "\n\n") + RuleProblemsText(*t);
        if (!models.empty())
            said += std::string(said.empty() ? "" : "\n\n") + models;
        MessageBoxWarning(said.c_str());
    }
}

void TerrainPropertiesDlg::OnCalc()
{
    if (!terrain_)
        return;
    terrain_->seed = uint32_t(GameClock.gameClock);
    OnRecalc();
}

void TerrainPropertiesDlg::OnEdit(bool (*runDialog)(CTerrainRules* terrain))
{
    if (!terrain_ || !runDialog)
        return;
    if (IsWindow())
        rulesName = GetDlgItemText(IDC_TEXRULES);
    terrain_->Parse(rulesName.c_str());
    // A rule file that is there but cannot be read, or lies outside the installation, is not
    // written over by the dialog's OK; one not there yet is made by it.
    if (!terrain_->rulesProblem.empty()) {
        std::error_code ec;
        const std::filesystem::path file = platform::ResolvePath(rulesName);
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)) ||
            !platform::InsideFileRoots(file)) {
            LogPrintf("The rule file cannot be edited: %s", terrain_->rulesProblem.c_str());
            MessageBoxError(("The rule file cannot be edited.\n\n" + terrain_->rulesProblem).c_str());
            return;
        }
    }
    // The dialog shows and writes what was read: lines taken otherwise are lost on its OK.
    if (!terrain_->ruleProblems.empty())
        MessageBoxWarning(
            (RuleProblemsText(*terrain_) +
             "\n\nThe rules dialog shows the rules as they were taken; its OK writes the file so.")
                .c_str());
    if (!runDialog(terrain_) || !terrain_)
        return;
    rulesName = terrain_->rulesPath;
    if (IsWindow())
        SetDlgItemText(IDC_TEXRULES, rulesName);
    OnRecalc();
}

void TerrainPropertiesDlg::OnBrowseImage(const char* chosen)
{
    if (!chosen)
        return;
    imageName = chosen;
    // Only this edit changes: what was typed into the others stays.
    if (IsWindow())
        SetDlgItemText(IDC_IMAGENAME, imageName);
}

void TerrainPropertiesDlg::OnBrowseRules(const char* chosen)
{
    if (!chosen)
        return;
    rulesName = chosen;
    if (IsWindow())
        SetDlgItemText(IDC_TEXRULES, rulesName);
}

void ShowTerrainProperties(CWorldObject* terrain)
{
    CTerrainRules* record = terrain ? terrain->Terrain() : nullptr;
    if (!record || !TerrainProperties)
        return;
    TerrainProperties->ShowWindow(platform::SW_SHOW);
    TerrainProperties->SetTerrain(record);
}
