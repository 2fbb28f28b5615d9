/*
 * Builds the editor's small modal dialogs in code: each constructor places its controls by pixel
 * position through the Field and OkCancel helpers, and each DoDataExchange moves values between
 * members and controls in both directions. OnInitDialog loads the members into the controls with
 * UpdateData(false). On OK they are read back, and a DDV check or dx.Fail keeps the dialog open on
 * bad input. The free functions preset a dialog's members, run it modally over the main window,
 * and copy the results out only when DoModal returns IDOK.
 */
#include "GAMES/Rulo2/editor/EditorDialogs.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/render/WorldLights.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/ui/ColorDialog.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using platform::ui::ControlKind;
using platform::ui::DataExchange;

namespace {

// One degree in radians, as the light dialog widens equal cone angles.
constexpr float kOneDegree = 0.017453294f;

platform::HWND MainHwnd()
{
    // With no application object the dialogs get a null parent.
    platform::Application* app = platform::GetApp();
    return app ? app->mainWindow : nullptr;
}

// A label and an edit field in one row.
void Field(platform::ui::Dialog& d, int id, const char* label, int x, int y, int width = 70,
           int labelWidth = 90)
{
    // The label sits 2 pixels lower than the edit so their text lines up; the edit starts
    // labelWidth + 2 to the right of x.
    d.AddControl(ControlKind::Static, 0, label, x, y + 2, labelWidth, 20);
    d.AddControl(ControlKind::Edit, id, "", x + labelWidth + 2, y, width, 22);
}

void OkCancel(platform::ui::Dialog& d, int x, int y)
{
    d.AddControl(ControlKind::Button, platform::ui::IDOK, "OK", x, y, 72, 24);
    d.AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", x + 80, y, 72, 24);
    // The buttons stand whole inside the dialog, with a margin below them.
    constexpr int kMargin = 8;
    // Example: buttons at y = 80 end at 104, and the margin makes 112; with a client height of
    // 100, missing is 12 and the window grows 12 pixels taller, keeping its place and z-order.
    if (const int missing = y + 24 + kMargin - d.ClientHeight(); missing > 0) {
        const platform::RECT r = d.GetWindowRect();
        d.SetWindowPos(0, 0, r.right - r.left, r.bottom - r.top + missing,
                       platform::ui::SWP_NOMOVE | platform::ui::SWP_NOZORDER);
    }
}

} // namespace

// ---------------------------------------------------------------- question

YesAllNoAllDlg::YesAllNoAllDlg(platform::HWND parent) : Dialog(IDD, "Dialog", 420, 120), parent_(parent)
{
    // The question fills a 400 by 40 area above the row of buttons.
    AddControl(ControlKind::Static, kQuestion, "", 10, 10, 400, 40);
    // These button ids are command ids, not answers: OnCommand maps each to its Answer value.
    const struct
    {
        int id;
        const char* caption;
    } buttons[] = {
        {3, "&Yes"}, {4, "Yes &All"}, {5, "&No"}, {6, "No A&ll"}, {platform::ui::IDCANCEL, "&Cancel"}};
    int x = 10;
    // Buttons are 74 wide at 80-pixel steps, so the fifth ends at 10 + 4 * 80 + 74 = 404, inside
    // the 420-wide dialog.
    for (const auto& b : buttons) {
        AddControl(ControlKind::Button, b.id, b.caption, x, 60, 74, 24);
        x += 80;
    }
}

void YesAllNoAllDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Text(dx, kQuestion, question);
}

int YesAllNoAllDlg::Ask(const std::string& text)
{
    question = text;
    // With no parent given at construction, the main window owns the dialog.
    return DoModal(parent_ ? parent_ : MainHwnd());
}

bool YesAllNoAllDlg::OnCommand(int id)
{
    // Id 3 ends with kYes (1), 4 with kYesToAll (2), 5 with kNo (3), 6 with kNoToAll (4) and
    // Cancel with kCancel (-1); any other id goes to the base dialog.
    switch (id) {
    case 3:
        EndDialog(kYes);
        return true;
    case 4:
        EndDialog(kYesToAll);
        return true;
    case 5:
        EndDialog(kNo);
        return true;
    case 6:
        EndDialog(kNoToAll);
        return true;
    case platform::ui::IDCANCEL:
        EndDialog(kCancel);
        return true;
    default:
        return Dialog::OnCommand(id);
    }
}

int ShowPromptDialog(const std::string& text)
{
    // Built without a parent, so Ask falls back to the main window.
    YesAllNoAllDlg dialog;
    return dialog.Ask(text);
}

// ---------------------------------------------------------------- names

namespace {

struct NameKind
{
    int resource;
    const char* caption;
    const char* prompt;
    int edit;
};
// Indexed by NameDlg::Kind, so the rows must stay in the enum's order; NewAction and ApplyActions
// share edit id 1176.
const NameKind kNameKinds[] = {
    {369, "New Folder", "Name of the new folder:", 1173},
    {370, "New Group", "Name of the new group:", 1174},
    {371, "New Object", "Name of the new object:", 1175},
    {372, "New Action", "Name of the new action:", 1176},
    {373, "New Macro", "Name of the new macro:", 1178},
    {390, "Apply Actions",
     "Apply current objects' actions to objects that have the following action in their action-list:", 1176},
};

} // namespace

// The kind indexes the table unchecked and must be one of the six Kind values.
NameDlg::NameDlg(Kind kind)
    : Dialog(kNameKinds[kind].resource, kNameKinds[kind].caption, 320, 130), editId(kNameKinds[kind].edit)
{
    AddControl(ControlKind::Static, 0, kNameKinds[kind].prompt, 10, 8, 300, 36);
    AddControl(ControlKind::Edit, editId, "", 10, 48, 300, 22);
    OkCancel(*this, 150, 80);
}

void NameDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Text(dx, editId, name);
}

StartPlanningModeDlg::StartPlanningModeDlg() : Dialog(IDD, "Start Planning Mode", 240, 90)
{
    // The label is longer than the others: the field starts after it.
    Field(*this, kNumber, "Burglary Number:", 10, 8, 70, 120);
    OkCancel(*this, 40, 50);
}

bool StartPlanningModeDlg::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void StartPlanningModeDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Text(dx, kNumber, number);
}

bool AskStartPlanningMode(int32_t& number)
{
    StartPlanningModeDlg dialog;
    dialog.number = number;
    // The caller's number changes only on OK; on cancel it keeps its preset value.
    if (dialog.DoModal(MainHwnd()) != platform::ui::IDOK)
        return false;
    number = dialog.number;
    return true;
}

// Room for the longest names of "data\sounds.txt" in the list and for the buttons below the
// caption bar.
AddSoundFxDlg::AddSoundFxDlg() : Dialog(IDD, "Add Sound-FX", 310, 100)
{
    AddControl(ControlKind::Static, 0, "Sound-FX Name:", 10, 10, 100, 20);
    AddControl(ControlKind::ComboBox, kName, "", 110, 8, 190, 22);
    OkCancel(*this, 75, 44);
}

bool AddSoundFxDlg::OnInitDialog()
{
    // The combo box takes its own copy of SoundNames each time the dialog opens.
    GetDlgItem(kName)->list = SoundNames;
    // The first entry even when there is none: the caller checks the list.
    soundIndex = 0;
    UpdateData(false);
    return true;
}

void AddSoundFxDlg::DoDataExchange(DataExchange& dx)
{
    platform::ui::Control* list = GetDlgItem(kName);
    if (dx.Saving()) {
        // Read back, no selection (-1) counts as the first entry, index 0.
        soundIndex = list->selection < 0 ? 0 : list->selection;
        return;
    }
    // Shown, an index past the list's end leaves nothing selected and the text empty; with an
    // empty list, index 0 gives selection -1.
    list->selection = soundIndex < int(list->list.size()) ? soundIndex : -1;
    list->text = list->selection >= 0 ? list->list[size_t(list->selection)] : std::string();
}

PositionCameraDlg::PositionCameraDlg() : Dialog(IDD, "Position Camera", 220, 140)
{
    Field(*this, kX, "X:", 10, 8);
    Field(*this, kY, "Y:", 10, 36);
    Field(*this, kZ, "Z:", 10, 64);
    OkCancel(*this, 30, 100);
}

bool PositionCameraDlg::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void PositionCameraDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Text(dx, kX, x);
    DDX_Text(dx, kY, y);
    DDX_Text(dx, kZ, z);
}

void PositionCameraDlg::OnOK()
{
    // A field that cannot be read leaves the dialog open and the view's target unchanged.
    if (!UpdateData(true))
        return;
    // The target moves here, before the dialog closes, so by the time DoModal returns IDOK the
    // view already shows it.
    CurrentView->target[0] = float(x);
    CurrentView->target[1] = float(y);
    CurrentView->target[2] = float(z);
    EndDialog(platform::ui::IDOK);
}

std::string AskName(NameDlg::Kind kind)
{
    NameDlg dialog(kind);
    // Cancel and an empty name both give an empty string.
    if (dialog.DoModal(MainHwnd()) != platform::ui::IDOK)
        return std::string();
    return dialog.name;
}

// ---------------------------------------------------------------- about

const std::string& BuildString()
{
    // A function-local static: formatted from the compile date and time on the first call, and the
    // same object is returned after that.
    static const std::string build = [] {
        char text[64];
        std::snprintf(text, sizeof text, "%s %s", __DATE__, __TIME__);
        return std::string(text);
    }();
    return build;
}

AboutDlg::AboutDlg() : Dialog(IDD, "About", 280, 130)
{
    AddControl(ControlKind::Static, 0, "The Varek! Demo", 16, 12, 250, 20);
    AddControl(ControlKind::Static, 0, "Build Date:", 16, 40, 80, 20);
    AddControl(ControlKind::Static, kBuild, "", 100, 40, 170, 20);
    AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 190, 80, 72, 24);
}

bool AboutDlg::OnInitDialog()
{
    // Filled directly on each open instead of through data exchange, since the text is never read
    // back.
    SetDlgItemText(kBuild, BuildString());
    return true;
}

// ---------------------------------------------------------------- planes and ranges

ClippingPlaneDlg::ClippingPlaneDlg() : Dialog(IDD, "Adjust Clipping Plane", 220, 110)
{
    Field(*this, kNear, "Near:", 10, 8);
    Field(*this, kFar, "Far:", 10, 36);
    OkCancel(*this, 50, 70);
}

void ClippingPlaneDlg::DoDataExchange(DataExchange& dx)
{
    // Both planes are read before the check so it sees the new values; the Failed test avoids a
    // second message after a read error. Example: near 1 with far 1 fails, as does near 0.
    DDX_Text(dx, kFar, farPlane);
    DDX_Text(dx, kNear, nearPlane);
    // The view shows what lies between the two planes: with none between them it shows nothing.
    if (dx.Saving() && !dx.Failed() && !(nearPlane > 0 && farPlane > nearPlane))
        dx.Fail("Please enter a near plane above 0 and a far plane beyond it.");
}

CameraRangeDlg::CameraRangeDlg() : Dialog(IDD, "Camera Range", 220, 110)
{
    Field(*this, kInner, "Inner Range:", 10, 8);
    Field(*this, kOuter, "Outer Range:", 10, 36);
    OkCancel(*this, 50, 70);
}

void CameraRangeDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Text(dx, kInner, innerRange);
    // Each range is checked right after it is read, so a bad inner range stops the exchange before
    // the outer one.
    DDV_MinMaxFloat(dx, innerRange, 0, 1000);
    DDX_Text(dx, kOuter, outerRange);
    DDV_MinMaxFloat(dx, outerRange, 0, 1000);
}

// ---------------------------------------------------------------- colour and range

// Room for the button's text beside the fields and for OK and Cancel below the caption bar.
SelectColorDlg::SelectColorDlg() : Dialog(IDD, "Select...", 290, 225)
{
    // The swatch is a hidden static whose rectangle marks where the colour is painted.
    AddControl(ControlKind::Static, kSwatch, "", 180, 8, 90, 60);
    AddControl(ControlKind::Button, kSelect, "Select...", 180, 74, 90, 24);
    Field(*this, kRed, "Red:", 10, 8);
    Field(*this, kGreen, "Green:", 10, 36);
    Field(*this, kBlue, "Blue:", 10, 64);
    Field(*this, kStart, "Start:", 10, 100);
    Field(*this, kEnd, "End:", 10, 128);
    OkCancel(*this, 90, 162);
}

bool SelectColorDlg::OnInitDialog()
{
    // Only the swatch's rectangle is used: the window fills it with the colour.
    if (platform::ui::Control* swatch = GetDlgItem(kSwatch))
        swatch->visible = false;
    UpdateData(false);
    return true;
}

bool SelectColorDlg::OnCommand(int id)
{
    if (id != kSelect)
        return Dialog::OnCommand(id);
    // The typed channels are read first so the colour dialog opens on them; if one cannot be read,
    // the command ends with the dialog still open.
    if (!UpdateData(true))
        return true;
    // On cancel, ChooseColour leaves the channels and the fields as they are.
    if (ChooseColour(red, green, blue))
        UpdateData(false);
    return true;
}

bool SelectColorDlg::ParseDistance(const std::string& text, float& out)
{
    char* end = nullptr;
    // strtod stops at the first character it cannot use; trailing spaces are then skipped, so "12
    // " passes and "12abc" fails on the leftover text. Empty text leaves end at the start and
    // fails.
    const double v = std::strtod(text.c_str(), &end);
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // The finite test runs on the float, so a value such as 1e39 that overflows float to infinity
    // is refused.
    if (end == text.c_str() || (end && *end) || !std::isfinite(float(v)))
        return false;
    out = float(v);
    return true;
}

void SelectColorDlg::DoDataExchange(DataExchange& dx)
{
    // A colour channel runs from 0 to 255: another number would wrap or be cut where it is kept.
    DDX_Text(dx, kBlue, blue);
    DDV_MinMaxInt(dx, blue, 0, 255);
    DDX_Text(dx, kStart, start);
    DDX_Text(dx, kGreen, green);
    DDV_MinMaxInt(dx, green, 0, 255);
    DDX_Text(dx, kRed, red);
    DDV_MinMaxInt(dx, red, 0, 255);
    DDX_Text(dx, kEnd, end);
    // The fog distances are read back as numbers: a text that is none, or an infinite
    // one, keeps the dialog open.
    float near = 0, far = 0;
    // When loading, near and far stay 0 and both checks are skipped, because they run only when
    // saving.
    if (dx.Saving() && !dx.Failed() && (!ParseDistance(start, near) || !ParseDistance(end, far)))
        dx.Fail("Please enter a number.");
    // The distances the settings keep, as their reader takes them: an end of -5 was written at
    // exit and refused at the next start.
    if (dx.Saving() && !dx.Failed() &&
        !(near >= 0.0f && near <= far && far >= MinFogEnd && far <= MaxFogDistance)) {
        char text[160];
        // %g keeps the bounds short, e.g. 1000 rather than 1000.000000, so the message fits the
        // 160-byte buffer.
        std::snprintf(
            text, sizeof text,
            "Please enter a fog start from 0 and an end from %g to %g, the start not beyond the end.",
            double(MinFogEnd), double(MaxFogDistance));
        dx.Fail(text);
    }
}

bool ChooseColour(int& red, int& green, int& blue)
{
    // Packs the channels as 0x00BBGGRR: red 255, green 128, blue 0 give 0x000080FF. Each channel
    // is masked to 8 bits, so 256 would wrap to 0.
    platform::ui::ColorDialog dialog(uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 |
                                     uint32_t(blue & 0xFF) << 16);
    if (dialog.DoModal(MainHwnd()) != platform::ui::IDOK)
        return false;
    const uint32_t c = dialog.GetColor();
    // Unpacks the same layout, so each channel comes back in 0..255.
    red = int(c & 0xFF);
    green = int(c >> 8 & 0xFF);
    blue = int(c >> 16 & 0xFF);
    return true;
}

// The members into the controls, as every dialog starts.
bool YesAllNoAllDlg::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool NameDlg::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool ClippingPlaneDlg::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool CameraRangeDlg::OnInitDialog()
{
    UpdateData(false);
    return true;
}

// ---------------------------------------------------------------- light properties

LightPropertiesDlg::LightPropertiesDlg() : Dialog(IDD, "Light Properties", 360, 300)
{
    Field(*this, kRed, "Red:", 10, 8);
    Field(*this, kGreen, "Green:", 10, 36);
    Field(*this, kBlue, "Blue:", 10, 64);
    AddControl(ControlKind::Button, kSelect, "Select", 10, 94, 80, 24);
    AddControl(ControlKind::CheckBox, kSpotlight, "Spotlight", 190, 8, 150, 20);
    Field(*this, kInner, "InnerAngle:", 180, 36);
    Field(*this, kOuter, "OuterAngle:", 180, 64);
    Field(*this, kRange, "Range:", 180, 92);
    Field(*this, kConstant, "Constant:", 10, 130);
    Field(*this, kLinear, "Linear:", 10, 158);
    Field(*this, kQuadratic, "Quadratic:", 10, 186);
    AddControl(ControlKind::CheckBox, kPhase1, "Phase1 (00:00)", 190, 130, 150, 20);
    AddControl(ControlKind::CheckBox, kPhase2, "Phase2 (06:00)", 190, 154, 150, 20);
    AddControl(ControlKind::CheckBox, kPhase3, "Phase3 (12:00)", 190, 178, 150, 20);
    AddControl(ControlKind::CheckBox, kCustom, "Custom", 190, 202, 150, 20);
    OkCancel(*this, 190, 250);
}

void LightPropertiesDlg::EnableAngles()
{
    const platform::ui::Control* check = GetDlgItem(kSpotlight);
    // A missing checkbox counts as unchecked and disables both angle fields.
    const bool spot = check && check->check == platform::ui::BST_CHECKED;
    EnableDlgItem(kInner, spot);
    EnableDlgItem(kOuter, spot);
}

bool LightPropertiesDlg::OnInitDialog()
{
    UpdateData(false);
    EnableAngles();
    return true;
}

bool LightPropertiesDlg::OnCommand(int id)
{
    // Reads the control's check state, not the spotlight member, so the angle fields follow a
    // click at once, before any data exchange.
    if (id == kSpotlight) {
        EnableAngles();
        return true;
    }
    if (id == kSelect) {
        if (UpdateData(true) && ChooseColour(red, green, blue))
            UpdateData(false);
        return true;
    }
    return Dialog::OnCommand(id);
}

void LightPropertiesDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Text(dx, kBlue, blue);
    DDX_Text(dx, kGreen, green);
    DDX_Text(dx, kLinear, linearAttenuation);
    DDX_Text(dx, kQuadratic, quadraticAttenuation);
    DDX_Text(dx, kRed, red);
    DDX_Check(dx, kSpotlight, spotlight);
    DDX_Text(dx, kOuter, outerAngle);
    DDX_Text(dx, kInner, innerAngle);
    DDX_Text(dx, kRange, range);
    DDV_MinMaxFloat(dx, range, 0, 1000);
    DDX_Text(dx, kConstant, constantAttenuation);
    // Boxes 0..3 are Phase1, Phase2, Phase3 and Custom; EditLightProperties maps them to bits 0..3
    // of the light word.
    const int boxes[4] = {kPhase1, kPhase2, kPhase3, kCustom};
    for (int i = 0; i < 4; ++i)
        DDX_Check(dx, boxes[i], phase[i]);
}

bool EditLightProperties(SWorldLight& light)
{
    D3DLIGHT7& block = light.light;
    // Makes the outer cone wider than the inner one before showing it: theta = phi = 0.5 gives phi
    // = 0.5 + kOneDegree.
    if (!(block.dvTheta < block.dvPhi))
        block.dvPhi = block.dvTheta + kOneDegree;
    LightPropertiesDlg dialog;
    // The 0..1 colour floats are scaled and truncated: 0.5 gives 127, not 128.
    dialog.red = int(block.dcvDiffuse.r * 255);
    dialog.green = int(block.dcvDiffuse.g * 255);
    dialog.blue = int(block.dcvDiffuse.b * 255);
    dialog.spotlight = block.dltType == D3DLIGHT_SPOT ? 1 : 0;
    // The dialog shows the angles in degrees; the block keeps radians.
    dialog.innerAngle = block.dvTheta * 180 / kPi;
    dialog.outerAngle = block.dvPhi * 180 / kPi;
    dialog.range = block.dvRange;
    dialog.constantAttenuation = block.dvAttenuation0;
    dialog.linearAttenuation = block.dvAttenuation1;
    dialog.quadraticAttenuation = block.dvAttenuation2;
    for (int i = 0; i < 4; ++i)
        dialog.phase[i] = (light.lightWord >> i) & 1;
    // On cancel the block keeps only the phi adjustment made above.
    if (dialog.DoModal(MainHwnd()) != platform::ui::IDOK)
        return false;
    // Equal or inverted angles from the dialog are made valid again: inner 30 with outer 30 gives
    // outer 31.
    if (!(dialog.innerAngle < dialog.outerAngle))
        dialog.outerAngle = dialog.innerAngle + 1.0f;
    // Any type other than spot, a directional light included, becomes a point light on OK.
    block.dltType = dialog.spotlight == 1 ? D3DLIGHT_SPOT : D3DLIGHT_POINT;
    // Falloff is set to 1.0 on every OK; the dialog has no field for it.
    block.dvFalloff = 1.0f;
    block.dvTheta = dialog.innerAngle * kPi / 180;
    block.dvPhi = dialog.outerAngle * kPi / 180;
    block.dcvDiffuse.r = float(dialog.red) / 255;
    block.dcvDiffuse.g = float(dialog.green) / 255;
    block.dcvDiffuse.b = float(dialog.blue) / 255;
    block.dvRange = dialog.range;
    block.dvAttenuation0 = dialog.constantAttenuation;
    block.dvAttenuation1 = dialog.linearAttenuation;
    block.dvAttenuation2 = dialog.quadraticAttenuation;
    // Bits above 3 are kept and the low four are rebuilt from the boxes: word 0x13 with phases
    // {0,1,1,0} becomes 0x10 | 0x6 = 0x16.
    uint32_t word = light.lightWord & ~0xFu;
    for (int i = 0; i < 4; ++i)
        if (dialog.phase[i] == 1)
            word |= 1u << i;
    light.lightWord = word;
    // Runs only after every field of the block and the word is set, so the change is seen whole.
    WorldLightChanged(light);
    return true;
}
