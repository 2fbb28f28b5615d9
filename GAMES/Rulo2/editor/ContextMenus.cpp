/*
 * Builds every editor context menu as a named popup under one root menu and hands the whole tree
 * to the caller. Fill appends plain items and separators in the order given, and Skeletons appends
 * a five-entry submenu, so the order of calls on a popup is the order of its entries. The numbered
 * comments give each popup's position among its siblings, and the Dependency List finds its popup
 * by name. Several command ids appear in more than one popup, so the same command is reached from
 * different views.
 */
#include "GAMES/Rulo2/editor/ContextMenus.h"

using platform::ui::Menu;

namespace {

// One menu entry. A null caption makes Fill add a separator and ignore the id, which is why
// separators are written as {0, nullptr}.
struct SItem
{
    uint32_t id;
    const char* caption; // null: a separator
};

// Entries are appended in list order, so each call continues the popup from where the previous
// Fill or Skeletons call on it stopped.
void Fill(Menu& menu, std::initializer_list<SItem> items)
{
    for (const SItem& i : items) {
        if (i.caption)
            menu.AddItem(i.id, i.caption);
        else
            menu.AddSeparator();
    }
}

// Adds a popup named `caption` with five entries whose ids run on from firstId; for example, 33021
// gives 33021 to 33025. The loop indexes kNames directly, so the loop bound and the array must
// stay the same length.
void Skeletons(Menu& menu, const char* caption, uint32_t firstId)
{
    Menu& sub = menu.AddPopup(caption);
    static const char* const kNames[] = {"Skeleton #1", "Skeleton #2", "Skeleton #3", "Skeleton #4",
                                         "Skeleton #5"};
    for (uint32_t i = 0; i < 5; ++i)
        sub.AddItem(firstId + i, kNames[i]);
}

} // namespace

std::unique_ptr<Menu> LoadContextMenus()
{
    // Ownership of the whole tree passes to the caller. The Dependency List stores it in its
    // contextMenu member, replacing it on every right-click.
    auto menu = std::make_unique<Menu>(186);
    // 0: the 3-D view's.
    Fill(menu->AddPopup("World"), {{32909, "&Select Group"},
                                   {32923, "&Light Properties..."},
                                   {0, nullptr},
                                   {35100, "Switch &To Original"}});
    // 1 to 7: the Model List's, by what the clicked item stands for.
    Menu& model = menu->AddPopup("ModelListModel");
    // This first part of the model popup ends with a separator that divides the flag entries from
    // the two skeleton submenus added next.
    Fill(model, {{32782, "&Save Model..."},
                 {32803, "&Replace Model..."},
                 {32875, "&Copy Model"},
                 {32814, "Rename &Model"},
                 {32794, "&Delete Model"},
                 {0, nullptr},
                 {33009, "Make &Object From Model"},
                 {0, nullptr},
                 {32945, "&Inverse Normals"},
                 {32924, "Com&plex"},
                 {32953, "Smoo&th"},
                 {32943, "I&nfluences Camera"},
                 {32944, "No C&amera Check"},
                 {32985, "Anti &Ground"},
                 {0, nullptr}});
    // Default-skeleton ids run from 33021 to 33025 and use-skeleton ids from 33027 to 33031, so
    // the two ranges never overlap.
    Skeletons(model, "Set As Default Skeleton", 33021);
    Skeletons(model, "Use Skeleton", 33027);
    // Continues the same popup after the submenus, opening with a separator. Ids 32920 and 32927
    // appear again in the model-folder popup, and 33018 appears only here.
    Fill(model, {{0, nullptr},
                 {33018, "Remove All Objects &Except Selection"},
                 {32920, "Sp&litup In/Outside"},
                 {32927, "Delete &Unused Models"},
                 {32952, "&Highlight Messy Models"},
                 {33007, "Highlight Damaged Models"}});
    // Each makro and folder popup below is a separate named popup, even when it holds a single
    // entry.
    Fill(menu->AddPopup("ModelListMakro"), {{32876, "&Rename Makro"}, {32877, "&Delete Makro"}});
    Fill(menu->AddPopup("ModelListMakroFolder"), {{32997, "&Delete All Makros"}});
    Fill(menu->AddPopup("ModelListObjectFolder"), {{32900, "&New Object..."},
                                                   {32988, "New &Folder..."},
                                                   {32918, "&Rename Folder"},
                                                   {32990, "&Delete Folder"},
                                                   {0, nullptr},
                                                   {33008, "Delete &Unused Objects"}});
    Fill(menu->AddPopup("ModelListObjects-Object"), {{32903, "&Rename Object"},
                                                     {32902, "&Delete Object"},
                                                     {0, nullptr},
                                                     {32904, "&Add Action..."},
                                                     {32982, "A&pply Actions..."}});
    Fill(menu->AddPopup("ModelListObjects-Action"), {{32906, "&Rename Action"},
                                                     {32905, "&Delete Action"},
                                                     {0, nullptr},
                                                     {32973, "&Looping Anim"},
                                                     {32974, "&One-Shot Anim"},
                                                     {32975, "Default &Action"}});
    Fill(menu->AddPopup("ModelListModelFolder"), {{32917, "&New Folder..."},
                                                  {32989, "&Rename Folder"},
                                                  {32919, "&Delete Folder"},
                                                  {0, nullptr},
                                                  {32920, "&Splitup In/Outside"},
                                                  {32927, "Delete &Unused Models"}});
    // 8: the World Tree's, on groups.
    Fill(menu->AddPopup("WorldView"), {{32894, "&New Group..."},
                                       {32897, "&Rename Group"},
                                       {32898, "&Delete Group"},
                                       {0, nullptr},
                                       {32895, "&Hide Group"},
                                       {32896, "&Show Group"},
                                       {32986, "&Updated"},
                                       {0, nullptr},
                                       {32921, "&Calc ShadowMaps..."},
                                       {33013, "D&elete ShadowMaps"},
                                       {32991, "Remove &Invalid Paths"},
                                       {33019, "Reset &Object IDs"},
                                       {33020, "Update &Billboard-Colors"},
                                       {32994, "Sho&w Bounding-Sphere"},
                                       {0, nullptr},
                                       {33015, "New &Terrain..."},
                                       {33033, "Show Objects Using That &Group"}});
    // 9 and 10: the Model Tree's, on a mesh in the model view and elsewhere.
    Fill(menu->AddPopup("Mesh"), {{32780, "&Inverse Culling"},
                                  {32890, "Inverse &Normals"},
                                  {0, nullptr},
                                  {32781, "&Backface Culling On"},
                                  {32915, "&Complex"},
                                  {32938, "In&side"},
                                  {32951, "S&mooth"},
                                  {32886, "&Light Flare"},
                                  {0, nullptr},
                                  {32783, "Show &All Nodes"},
                                  {32812, "S&how Locators"}});
    // Outside the model view, the Model Tree offers only the two node-visibility entries. They
    // reuse the ids of the Mesh popup's last two entries, with different accelerator letters.
    Fill(menu->AddPopup("ModelTree"), {{32783, "&Show All Nodes"}, {32812, "Show &Locators"}});
    // 11 and 12: the Task List's and the Dependency List's.
    Fill(menu->AddPopup("TaskList"), {{32958, "&Add Task..."},
                                      {32960, "&Edit Task..."},
                                      {32959, "&Delete Task"},
                                      {0, nullptr},
                                      {32965, "&Link Dependencies With Tasks"},
                                      {0, nullptr},
                                      {32966, "&Show Previous Tasklist"}});
    // These ids match DependencyListDlg's enum. Its OnRightClick looks this popup up by the name
    // "DependencyList" and disables entries by id, so the name and the ids must stay in step with
    // that class; if the name is not found, the right-click shows nothing.
    Fill(menu->AddPopup("DependencyList"), {{32962, "&Add Dependency..."},
                                            {32964, "&Edit Dependency..."},
                                            {32963, "&Delete Dependency"},
                                            {0, nullptr},
                                            {32969, "&Make Always Active"},
                                            {0, nullptr},
                                            {32968, "&Show Sub-Tasklist"}});
    // 13 to 17: the Texture Manager's, by edit mode and view, and the Texture List's.
    for (const char* name : {"TextureManagerStretch", "TextureManagerResize"})
        Fill(menu->AddPopup(name), {{32854, "&Double"},
                                    {32849, "Double &Vertical"},
                                    {32850, "Double &Horizontal"},
                                    {32855, "H&alve"},
                                    {32851, "Ha&lve Vertical"},
                                    {32852, "Halv&e Horizontal"},
                                    {32856, "&Original Size"},
                                    {32857, "&Full Size"},
                                    {32853, "&Size..."},
                                    {0, nullptr},
                                    {32846, "&Remove Texture From Page"},
                                    {32922, "Show &Where Used"},
                                    {32980, "Highlight &Models That Use This Texture-Page"},
                                    {32979, "Highlight Models &That Use This Texture"}});
    // Freehand mode offers only Full Size and the where-used entries. They reuse the ids of the
    // stretch and resize popups, with different accelerator letters.
    Fill(menu->AddPopup("TextureManagerFreehand"), {{32857, "&Full Size"},
                                                    {0, nullptr},
                                                    {32922, "&Show Where Used"},
                                                    {32980, "&Highlight Models That Use This Texture-Page"},
                                                    {32979, "Highlight &Models That Use This Texture"}});
    // Id 32981, the texture-page query, appears only in this popup.
    Fill(menu->AddPopup("TextureManagerUsedTexture"), {{32845, "&Add Texture To Page"},
                                                       {32922, "&Show Where Used"},
                                                       {32979, "&Highlight Models That Use This Texture"},
                                                       {32981, "&Which Texture-Pages Uses This Texture"}});
    // The last popup; nothing else is added after it.
    Fill(menu->AddPopup("TextureList"), {{33014, "&Update Texture"}});
    return menu;
}
