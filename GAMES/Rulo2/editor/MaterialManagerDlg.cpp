/*
 * Mirrors one mesh material's settings in public fields and keeps both sides in step. Refresh
 * takes the mesh from the Model Tree selection and loads the chosen material into the fields and
 * controls. The command, scroll and edit handlers check the input, store it in the fields and
 * write it straight into the material. Mapping changes go through WriteMapping, which rebuilds the
 * mesh's texture coordinates, while colour, blend and texture changes write the material directly;
 * each write ends in Rebuilt, which refreshes the model root. mesh_ is borrowed, and Forget drops
 * it when the mesh goes.
 */
#include "GAMES/Rulo2/editor/MaterialManagerDlg.h"

#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "platform/crt/Crt.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

using platform::ui::ControlKind;

namespace {

// Ordered red, green, blue, alpha, the same order as the labels, the colour array in Refresh and
// the field pointers in OnEditDone.
const int kColourEdits[] = {MaterialManagerDlg::IDC_RED, MaterialManagerDlg::IDC_GREEN,
                            MaterialManagerDlg::IDC_BLUE, MaterialManagerDlg::IDC_ALPHA};
// Enabled and disabled together by ShowMapping.
const int kMappingControls[] = {
    MaterialManagerDlg::IDC_STRETCH_H,      MaterialManagerDlg::IDC_STRETCH_V,
    MaterialManagerDlg::IDC_STRETCH_H_EDIT, MaterialManagerDlg::IDC_STRETCH_V_EDIT,
    MaterialManagerDlg::IDC_FLIP_H,         MaterialManagerDlg::IDC_FLIP_V,
    MaterialManagerDlg::IDC_ROTATE,         MaterialManagerDlg::IDC_RESET};

// %g prints the shortest form: 1.0 shows as "1" and 0.5 as "0.5".
std::string FloatText(float value)
{
    return crt::Format("%g", double(value));
}

// A field's whole text as a finite number (blanks around it allowed); false for anything else.
bool ReadWholeFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // Refuses text where nothing was parsed (empty or not a number), trailing junk such as "1.5x",
    // and inf or nan; "  2 " passes.
    if (end == text.c_str() || (end && *end) || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

CMeshNode* AsMesh(CModelNode* node)
{
    // The kind tag is checked before the downcast; null or any other kind of node gives null.
    return node && node->modelKind == CModelNode::KIND_MESH ? static_cast<CMeshNode*>(node) : nullptr;
}

} // namespace

MaterialManagerDlg::MaterialManagerDlg()
    : CToolWindow(IDD, "MaterialManagerDlg", "Material Manager", false, "ShowMaterialManager",
                  &ShowMaterialManagerFlag, 230, 386)
{
}

bool MaterialManagerDlg::OnInitDialog()
{
    CToolWindow::OnInitDialog();
    AddControl(ControlKind::ComboBox, IDC_MATERIAL, "", 8, 8, 210, 22);
    AddControl(ControlKind::Static, 1047, "Material Color", 8, 38, 200, 18);
    AddControl(ControlKind::Static, 1064, "Color:", 8, 58, 60, 18);
    static const char* const kLabels[] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        AddControl(ControlKind::Static, 1060 + i, kLabels[i], 8 + 52 * i, 78, 50, 16);
        AddControl(ControlKind::Edit, kColourEdits[i], "1", 8 + 52 * i, 96, 48, 22);
    }
    AddControl(ControlKind::Static, 1070, "Blend Mode:", 8, 126, 80, 18);
    // The entries stand in the order of the blend modes they name: the chosen index is the mode.
    platform::ui::Control& blend = AddControl(ControlKind::ComboBox, IDC_BLEND, "", 90, 124, 128, 22);
    blend.list = {"Opaque", "Translucent", "Additive", "Multiplicative", "Alpha-Tested", "Depth Only"};
    AddControl(ControlKind::Static, 1048, "UV Mapping", 8, 156, 200, 18);
    AddControl(ControlKind::Static, 1049, "Stretch", 8, 174, 200, 18);
    AddControl(ControlKind::Static, 1050, "Horizontal:", 8, 194, 80, 18);
    for (int i = 0; i < 2; ++i) {
        platform::ui::Control& slider =
            AddControl(ControlKind::Slider, i ? IDC_STRETCH_V : IDC_STRETCH_H, "", 90, 192 + 24 * i, 80, 20);
        // The slider runs from -19 to 19, which StretchFromSlider turns into stretches from 1/20
        // to 20.
        slider.rangeLow = kSliderMin;
        slider.rangeHigh = kSliderMax;
        AddControl(ControlKind::Edit, i ? IDC_STRETCH_V_EDIT : IDC_STRETCH_H_EDIT, "1", 174, 192 + 24 * i, 44,
                   22);
    }
    AddControl(ControlKind::Static, 1051, "Vertical:", 8, 218, 80, 18);
    AddControl(ControlKind::CheckBox, IDC_FLIP_H, "Flip Horizontally", 8, 246, 200, 20);
    AddControl(ControlKind::CheckBox, IDC_FLIP_V, "Flip Vertically", 8, 268, 200, 20);
    // As wide as the window allows: "Rotate 90 Degrees (270 Degrees)" shows whole too.
    AddControl(ControlKind::Button, IDC_ROTATE, "Rotate 90 Degrees (0 Degrees)", 2, 292, 226, 22);
    AddControl(ControlKind::Button, IDC_RESET, "Reset To Default", 8, 318, 210, 22);
    // A row of its own: the button names the material's texture.
    AddControl(ControlKind::Button, IDC_REMOVE_TEXTURE, "Remove Texture", 8, 344, 210, 22);
    // Loads the selected mesh at once, so the controls show its first material from the start.
    Refresh(true);
    return true;
}

float MaterialManagerDlg::StretchFromSlider(int p)
{
    // Positions from 0 up give whole stretches (0 gives 1, 19 gives 20); negative ones give
    // reciprocals (-1 gives 1/2, -19 gives 1/20).
    return p >= 0 ? float(p + 1) : 1.0f / float(1 - p);
}

// Truncates toward zero: 2.5 gives position 1 (stretch 2), and 0.3 gives -(3.33 - 1), so -2
// (stretch 1/3). Large or tiny stretches fall outside the slider range, and OnEditDone clamps
// them.
int MaterialManagerDlg::SliderFromStretch(float s)
{
    if (s >= 1.0f)
        return int(s - 1.0f);
    if (s <= 0.0f)
        return kSliderMin;
    return int(-(1.0f / s - 1.0f));
}

CMeshMaterial* MaterialManagerDlg::Material() const
{
    // Null when no mesh is held or the index lies outside the mesh's materials.
    return mesh_ && material >= 0 && material < mesh_->materialCount ? &mesh_->materials[material] : nullptr;
}

void MaterialManagerDlg::Forget(const CMeshNode* mesh)
{
    // A null argument drops any held mesh, a given one only the same mesh; Refresh(false) then
    // shows the empty state without asking the Model Tree.
    if (mesh_ && (!mesh || mesh == mesh_)) {
        mesh_ = nullptr;
        Refresh(false);
    }
}

void MaterialManagerDlg::Refresh(bool reselect)
{
    platform::ui::Control* combo = GetDlgItem(IDC_MATERIAL);
    if (!combo)
        return;
    if (reselect) {
        CModelNode* shape = nullptr;
        CModelNode* node = ModelTreeDialog ? ModelTreeDialog->Selected(&shape) : nullptr;
        // A selected shape wins over its node; anything that is not a mesh leaves mesh_ null and
        // the combo empty.
        mesh_ = AsMesh(shape ? shape : node);
        material = 0;
        combo->list.clear();
        for (int i = 0; mesh_ && i < mesh_->materialCount; ++i)
            combo->list.push_back(crt::Format("Material #%d", i + 1));
        combo->selection = combo->list.empty() ? -1 : 0;
        combo->text = combo->list.empty() ? std::string() : combo->list[0];
    }
    CMeshMaterial* m = Material();
    EnableDlgItem(IDC_MATERIAL, m != nullptr);
    EnableDlgItem(IDC_BLEND, m != nullptr);
    for (int id : kColourEdits)
        EnableDlgItem(id, m != nullptr);
    // Without a material the fields fall back to opaque white in blend mode 0.
    if (!m) {
        blendMode = 0;
        red = green = blue = alpha = 1.0f;
    } else {
        blendMode = m->transparency;
        // Without a surface the colour fields keep the values they had.
        if (m->surface) {
            red = m->surface->colour[0];
            green = m->surface->colour[1];
            blue = m->surface->colour[2];
            alpha = m->surface->colour[3];
        }
        // Alpha can be edited only in blend mode 1, the "Translucent" entry.
        EnableDlgItem(IDC_ALPHA, blendMode == 1);
    }
    if (platform::ui::Control* blend = GetDlgItem(IDC_BLEND))
        blend->selection = blendMode;
    const float colour[] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i)
        SetDlgItemText(kColourEdits[i], FloatText(colour[i]));

    // Without texture coordinates, ResetMapping still writes the default mapping into the material
    // through WriteMapping; when there is no material, that write does nothing.
    if (m && mesh_->MaterialHasTexCoords(material)) {
        stretchU = m->scaleU;
        stretchV = m->scaleV;
        flipU = m->flipU != 0;
        flipV = m->flipV != 0;
        // Only the low two bits count, as quarter turns 0 to 3.
        rotation = m->rotations & 3;
        ShowMapping(true);
    } else {
        ResetMapping();
        ShowMapping(false);
    }
    if (m && m->texture) {
        EnableDlgItem(IDC_REMOVE_TEXTURE, true);
        SetDlgItemText(IDC_REMOVE_TEXTURE, crt::Format("Remove Texture ('%s')", m->texture->name.c_str()));
    } else {
        EnableDlgItem(IDC_REMOVE_TEXTURE, false);
        SetDlgItemText(IDC_REMOVE_TEXTURE, "Remove Texture");
    }
}

void MaterialManagerDlg::SetRotateText()
{
    // Quarter turns shown as degrees: rotation 3 reads "270 Degrees".
    SetDlgItemText(IDC_ROTATE, crt::Format("Rotate 90 Degrees (%d Degrees)", rotation * 90));
}

void MaterialManagerDlg::ShowMapping(bool enable)
{
    for (int id : kMappingControls)
        EnableDlgItem(id, enable);
    if (platform::ui::Control* c = GetDlgItem(IDC_STRETCH_H))
        c->position = SliderFromStretch(stretchU);
    if (platform::ui::Control* c = GetDlgItem(IDC_STRETCH_V))
        c->position = SliderFromStretch(stretchV);
    SetDlgItemText(IDC_STRETCH_H_EDIT, FloatText(stretchU));
    SetDlgItemText(IDC_STRETCH_V_EDIT, FloatText(stretchV));
    if (platform::ui::Control* c = GetDlgItem(IDC_FLIP_H))
        c->check = flipU ? platform::ui::BST_CHECKED : platform::ui::BST_UNCHECKED;
    if (platform::ui::Control* c = GetDlgItem(IDC_FLIP_V))
        c->check = flipV ? platform::ui::BST_CHECKED : platform::ui::BST_UNCHECKED;
    SetRotateText();
}

void MaterialManagerDlg::ResetMapping()
{
    stretchU = stretchV = 1.0f;
    rotation = 0;
    flipU = flipV = false;
    WriteMapping();
}

void MaterialManagerDlg::Rebuilt()
{
    if (CRootNode* model = ModelTreeDlg::Model())
        model->Refresh();
}

void MaterialManagerDlg::WriteMapping()
{
    CMeshMaterial* m = Material();
    if (!m)
        return;
    // An unchanged mapping returns here, so the coordinates are not rebuilt and Rebuilt is not
    // called.
    if (m->scaleU == stretchU && m->scaleV == stretchV && m->rotations == rotation &&
        (m->flipU != 0) == flipU && (m->flipV != 0) == flipV)
        return;
    m->scaleU = stretchU;
    m->scaleV = stretchV;
    m->rotations = rotation;
    m->flipU = flipU ? 1 : 0;
    m->flipV = flipV ? 1 : 0;
    // Restore runs before the transform, so each write starts from the restored coordinates rather
    // than from the last transformed ones; a material on a texture page is then fitted to its
    // page.
    mesh_->RestoreTexCoords(*m);
    mesh_->ApplyTexTransform(*m);
    if (m->page)
        mesh_->FitTexCoordsToPage(*m);
    Rebuilt();
}

void MaterialManagerDlg::OnHScroll(int id, int code, int position)
{
    // Only the two stretch sliders are handled, and the end-of-scroll code is skipped.
    if ((id != IDC_STRETCH_H && id != IDC_STRETCH_V) || code == platform::ui::SB_ENDSCROLL)
        return;
    const platform::ui::Control* slider = GetDlgItem(id);
    // The control's own position wins over the one in the message; position -3, for example, puts
    // stretch 0.25 into the field and the mapping.
    const float stretch = StretchFromSlider(slider ? slider->position : position);
    (id == IDC_STRETCH_H ? stretchU : stretchV) = stretch;
    SetDlgItemText(id == IDC_STRETCH_H ? IDC_STRETCH_H_EDIT : IDC_STRETCH_V_EDIT, FloatText(stretch));
    WriteMapping();
}

void MaterialManagerDlg::Refuse(int id, const std::string& kept, const char* message)
{
    // The field shows again what the material keeps, and the designer learns why.
    SetDlgItemText(id, kept);
    platform::ui::DataExchange dx(*this, true);
    dx.Fail(message);
}

void MaterialManagerDlg::OnEditDone(int id)
{
    if (id == IDC_STRETCH_H_EDIT || id == IDC_STRETCH_V_EDIT) {
        const bool horizontal = id == IDC_STRETCH_H_EDIT;
        float& kept = horizontal ? stretchU : stretchV;
        float stretch = 0;
        // Text that is not a number, and zero or negative stretches, are refused, and the field
        // gets back the stretch kept before.
        if (!ReadWholeFloat(GetDlgItemText(id), stretch) || stretch <= 0.0f)
            return Refuse(id, FloatText(kept), "Please enter a number greater than 0.");
        kept = stretch;
        SetDlgItemText(id, FloatText(stretch));
        if (platform::ui::Control* slider = GetDlgItem(horizontal ? IDC_STRETCH_H : IDC_STRETCH_V))
            slider->position = std::clamp(SliderFromStretch(stretch), int(kSliderMin), int(kSliderMax));
        WriteMapping();
        return;
    }
    // For a colour field the loop finds the component the id belongs to; an id that matches no
    // colour field changes nothing.
    float* values[] = {&red, &green, &blue, &alpha};
    for (int i = 0; i < 4; ++i) {
        if (kColourEdits[i] != id)
            continue;
        float value = 0;
        if (!ReadWholeFloat(GetDlgItemText(id), value) || value < 0.0f || value > 1.0f)
            return Refuse(id, FloatText(*values[i]), "Please enter a number between 0 and 1.");
        *values[i] = value;
        SetDlgItemText(id, FloatText(value));
        CMeshMaterial* m = Material();
        // The field keeps the new value even when there is no surface to write it into.
        if (!m || !m->surface)
            return;
        // Both four-float blocks of the surface colour get the same RGBA.
        for (int block = 0; block < 2; ++block) {
            m->surface->colour[4 * block + 0] = red;
            m->surface->colour[4 * block + 1] = green;
            m->surface->colour[4 * block + 2] = blue;
            m->surface->colour[4 * block + 3] = alpha;
        }
        Rebuilt();
        return;
    }
}

bool MaterialManagerDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_MATERIAL:
        // A negative selection, meaning nothing chosen, leaves the material index as it is.
        if (const platform::ui::Control* combo = GetDlgItem(IDC_MATERIAL); combo && combo->selection >= 0) {
            material = combo->selection;
            Refresh(false);
        }
        return true;
    case IDC_BLEND:
        if (CMeshMaterial* m = Material()) {
            // A negative selection becomes 0, the first blend mode.
            blendMode = std::max(GetDlgItem(IDC_BLEND)->selection, 0);
            m->transparency = blendMode;
            EnableDlgItem(IDC_ALPHA, blendMode == 1);
            Rebuilt();
        }
        return true;
    case IDC_ROTATE:
        // Cycles 0, 1, 2, 3, 0; without a material the label still changes, but WriteMapping
        // writes nothing.
        rotation = (rotation + 1) % 4;
        SetRotateText();
        WriteMapping();
        return true;
    case IDC_FLIP_H:
    case IDC_FLIP_V:
        (id == IDC_FLIP_H ? flipU : flipV) = GetDlgItem(id)->check == platform::ui::BST_CHECKED;
        WriteMapping();
        return true;
    case IDC_RESET:
        ResetMapping();
        // The defaults are written first, and the controls are then enabled only when the material
        // has texture coordinates.
        ShowMapping(Material() && mesh_->MaterialHasTexCoords(material));
        return true;
    case IDC_REMOVE_TEXTURE:
        if (CMeshMaterial* m = Material(); m && m->texture) {
            // The material gives up its use of the texture and its page, and the entry rectangle
            // returns to 0 to 256.
            --m->texture->useCount;
            m->texture = nullptr;
            m->textureName.clear();
            m->page = nullptr;
            m->pageNumber = -1;
            m->pageEntry = -1;
            m->entryRect[0] = m->entryRect[1] = 0;
            m->entryRect[2] = m->entryRect[3] = 256;
            // With page now null the coordinates are not fitted to a page; Refresh(false) then
            // relabels and disables the button.
            mesh_->RestoreTexCoords(*m);
            mesh_->ApplyTexTransform(*m);
            Rebuilt();
            Refresh(false);
        }
        return true;
    default:
        return CToolWindow::OnCommand(id);
    }
}
