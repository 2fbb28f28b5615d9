/*
 * Lists the loaded textures in a tree and links that tree to the other texture windows. Picking a
 * line moves the Texture Manager to the same texture, and a double-click gives the selected
 * texture to a material of the mesh selected in the Model Tree. Update Texture reloads the texture
 * from disk and rebuilds the texture-pages that hold it. Lines are tied to textures through each
 * texture's stored tree handle, and the tree is published in TextureTree while this window lives.
 */
#include "GAMES/Rulo2/editor/TextureListDlg.h"

#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/ContextMenus.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

#include <algorithm>
#include <string>

using platform::ui::TreeAction;
using platform::ui::TreeCode;
using platform::ui::TreeNotify;

// Gives a whole loose texture to one material of a mesh. It returns false and changes nothing for
// a null mesh or texture, a material index outside 0..materialCount-1, a mesh without texture
// coordinates, or a refused confirmation.
bool AssignWholeTexture(CMeshNode* mesh, int material, CTexture* texture)
{
    if (!mesh || !texture || material < 0 || material >= mesh->materialCount)
        return false;
    if (!mesh->MaterialHasTexCoords(material)) {
        MessageBoxWarning("Mesh has no texture-coordinates");
        return false;
    }
    if (!mesh->MaterialTexCoordsInRange(material) &&
        !MessageBoxConfirm("Mesh has no valid texture-coordinates. Proceed anyway?"))
        return false;
    CMeshMaterial& m = mesh->materials[material];
    // Raised before lowered: the same texture given again keeps its count.
    ++texture->useCount;
    if (m.texture)
        --m.texture->useCount;
    m.texture = texture;
    m.textureName = texture->sourcePath.empty() ? texture->name : texture->sourcePath;
    // Any texture-page link is cut and the entry area is set to the full 0..256 square, so the
    // material uses the whole texture and no page entry.
    m.page = nullptr;
    m.pageNumber = -1;
    m.pageEntry = -1;
    m.entryRect[0] = m.entryRect[1] = 0;
    m.entryRect[2] = m.entryRect[3] = 256;
    ApplyToModelsSlot14(ModelListRoot, texture);
    if (TextureManagerDialog)
        TextureManagerDialog->UpdateStatus(true);
    if (MaterialManagerDialog)
        MaterialManagerDialog->Refresh(true);
    return true;
}

TextureListDlg::TextureListDlg()
    : CToolWindow(IDD, "TextureListDlg", "Texture List", true, "ShowTextureList", &ShowTextureListFlag, 150,
                  300)
{
    AddSizedTree(IDC_TREE, tree);
    // Publishes the tree globally. The destructor clears it only if it still points here, so
    // another list's tree is left alone.
    TextureTree = &tree;
}

TextureListDlg::~TextureListDlg()
{
    if (TextureTree == &tree)
        TextureTree = nullptr;
}

bool TextureListDlg::OnInitDialog()
{
    CToolWindow::OnInitDialog();
    // Hovering over a texture line shows its name, source path and resolved path; other lines show
    // no tip.
    tree.setTipCallback([this](CIntelliTip& tip, HTREEITEM item) {
        CTexture* t = TextureOf(item);
        if (!t)
            return false;
        return tip.show((t->name + "\n" + t->sourcePath + "\n" + t->resolvedPath).c_str());
    });
    tree.notify = [this](const TreeNotify& n) { OnTreeNotify(n); };
    return true;
}

CTexture* TextureListDlg::TextureOf(HTREEITEM item) const
{
    // With no line given, the caret line is used. The texture is found by a walk over every
    // texture, and a line that holds none gives null.
    if (!item)
        item = tree.TreeCtrl::GetSelectedItem();
    if (!item)
        return nullptr;
    for (CTexture* t = CTexture::First(); t; t = t->next)
        if (t->treeItem == intptr_t(item))
            return t;
    return nullptr;
}

namespace {

void TextureManagerFollows(CTexture* texture)
{
    if (!TextureManagerDialog)
        return;
    // The manager jumps to the texture's index only while it shows all named textures and the
    // texture is among them; otherwise it only refreshes its status.
    const std::vector<CTexture*> named = TextureManagerDlg::NamedTextures();
    const auto it = std::find(named.begin(), named.end(), texture);
    if (TextureManagerDialog->showMode == TextureManagerDlg::SHOW_TEXTURES && it != named.end())
        TextureManagerDialog->Refresh(TextureManagerDlg::SHOW_TEXTURES, int(it - named.begin()));
    else
        TextureManagerDialog->UpdateStatus(true);
}

} // namespace

void TextureListDlg::OnTreeNotify(const TreeNotify& n)
{
    switch (n.code) {
    case TreeCode::SelChanged:
        // Only selections made by mouse or keyboard move the manager, not those made by code.
        if (n.action == TreeAction::ByMouse || n.action == TreeAction::ByKeyboard)
            TextureManagerFollows(TextureOf(n.item));
        break;
    case TreeCode::DblClk:
        AssignSelected();
        break;
    case TreeCode::RClick: {
        uint32_t flags = 0;
        const HTREEITEM item = tree.HitTest(n.x, n.y, &flags);
        if (!item)
            break;
        // The line under the pointer is selected first, so the manager and the menu act on it; a
        // line with no texture gets no menu.
        tree.TreeCtrl::SelectItem(item, TreeAction::ByMouse);
        CTexture* texture = TextureOf(item);
        TextureManagerFollows(texture);
        if (!texture)
            break;
        contextMenu = LoadContextMenus();
        if (platform::ui::Menu* menu = contextMenu ? contextMenu->FindSubMenu("TextureList") : nullptr)
            platform::ui::TrackPopupMenu(*menu, tree.ScreenOriginX() + n.x, tree.ScreenOriginY() + n.y,
                                         *this);
        break;
    }
    default:
        break;
    }
}

void TextureListDlg::AssignSelected()
{
    // Works only in the model view, with a model, the Model Tree and the Material Manager present,
    // and only on a mesh. A selected shape is preferred over its node.
    if (CurrentViewIndex() != VIEW_MODEL || !ModelTreeDlg::Model() || !ModelTreeDialog ||
        !MaterialManagerDialog)
        return;
    CModelNode* shape = nullptr;
    CModelNode* node = ModelTreeDialog->Selected(&shape);
    CModelNode* selected = shape ? shape : node;
    if (!selected || selected->modelKind != CModelNode::KIND_MESH)
        return;
    auto* mesh = static_cast<CMeshNode*>(selected);
    // The Material Manager's material index is used only if that window shows this very mesh;
    // otherwise material 0 takes the texture.
    const int material = MaterialManagerDialog->Mesh() == mesh ? MaterialManagerDialog->MaterialIndex() : 0;
    AssignWholeTexture(mesh, material, TextureOf());
}

void TextureListDlg::UpdateSelected()
{
    CTexture* texture = TextureOf();
    if (!texture)
        return;
    // The texture is reloaded from its source path, or from its name when it has none, and keeps
    // its colour-key setting. Every page that holds it is rebuilt so the new pixels reach the
    // page.
    const std::string path = texture->sourcePath.empty() ? texture->name : texture->sourcePath;
    texture->Unload(false);
    texture->Load(path.c_str(), texture->colourKeyed);
    for (CTexturePage* p = CTexturePage::First(); p; p = p->next)
        if (std::any_of(p->entries.begin(), p->entries.end(),
                        [texture](const CTexturePageEntry& e) { return e.texture == texture; }))
            p->Build();
    if (TextureManagerDialog)
        TextureManagerDialog->UpdateStatus(true);
}

bool TextureListDlg::OnCommand(int id)
{
    if (id == ID_UPDATE_TEXTURE) {
        UpdateSelected();
        return true;
    }
    return CToolWindow::OnCommand(id);
}
