#pragma once
// The Model Tree window: the node tree of the current model. It renames and
// deletes nodes and switches the display options of meshes.
#include "GAMES/Rulo2/editor/ToolWindows.h"

#include <memory>

class CMeshNode;
class CModelNode;
class CRootNode;

class ModelTreeDlg : public CToolWindow
{
public:
    enum
    {
        IDD = 183,
        IDC_TREE = IDC_MODEL_TREE,
        ID_INVERSE_CULLING = 32780,
        ID_BACKFACE_CULLING = 32781,
        ID_SHOW_ALL_NODES = 32783,
        ID_SHOW_LOCATORS = 32812,
        ID_LIGHT_FLARE = 32886,
        ID_INVERSE_NORMALS = 32890,
        ID_COMPLEX = 32915,
        ID_INSIDE = 32938,
        ID_SMOOTH = 32951,
    };

    ModelTreeDlg();
    ~ModelTreeDlg() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnTreeNotify(const platform::ui::TreeNotify& n);
    // The Material Manager follows the selection, and the Texture Manager shows
    // what the selected material uses.
    void OnSelectionChanged();

    // The model shown: the current Model List entry's (null: none).
    static CRootNode* Model();
    // The tree filled again from the current model (emptied without one).
    void Rebuild();
    // The selected node and, where a frame shows merged with its mesh, that mesh.
    CModelNode* Selected(CModelNode** shape) const;
    // The selected node (and its shape node) renamed, "Shape" after the name.
    void Rename(const char* text);
    // The selected node and its shape node removed; their children move up.
    void DeleteSelected();
    // The current model's derived data and the world's bounds after a rename or delete.
    void ModelChanged();

    CEditorTree tree;
    std::unique_ptr<platform::ui::Menu> contextMenu;
};

// The mesh of the model (posed as last drawn) under the pixel, and its tree item; false
// without one.
bool PickMeshAt(CRootNode& model, int x, int y, uint32_t& item, CMeshNode** mesh);
// Model View: the mesh under the pixel becomes the Model Tree's selection; false when
// there is none (or another view is current).
bool PickModelNodeAt(int x, int y);
// Model View's right button: on a mesh of the open model, that mesh selected in the Model
// Tree and the context menu "Mesh" with its flags checked, tracked at the pixel with the
// Model Tree as owner. False when no mesh is there (or another view is current).
bool OpenMeshContextMenu(int x, int y);
// Model View's Delete: the node picked (selected in the Model Tree) and its shape node go;
// the tree, the Texture and the Material Manager are refreshed. False when nothing went.
bool DeletePickedModelNode();
// Model Ground View: a click on a vertex of the mesh selected in the Model Tree
// adds or removes a shape point there (with Ctrl: joins it to the edge list).
bool EditShapeAt(int x, int y);
// Model View's and the Object Editor's drawing: the open model at the origin in its rest
// pose, in place of the world.
void DrawModelOfModelView();
// Model Ground View's drawing: the shape and the vertex markers of that mesh.
void DrawShapeOfSelectedMesh();
