#pragma once
// One place that knows what the editor holds under a person's hands and decides, for each input,
// whether it acts, acts once a held drag has ended, or is refused with a word. What it knows:
// the drag that is held (its kind and what it holds: the selected nodes, an attack point, a
// model node), the dialog whose call has not returned, the view, and the window that has the
// keyboard. The handlers of the main window ask it first; the input script's own refusals
// (a line kept by a modal dialog) are the same rule for its lines.

#include <cstdint>

enum class EditorVerdict
{
    Act,
    Refuse,
};

// A drag begun: what it holds now is what it holds to its end.
void EditorDragBegan();
// Before a drag acts again (a captured move, the wheel, a key): false, and the drag ended as its
// release would, when what it holds has changed under it (another selection, a point chosen in
// the list, its node deleted). Nothing it holds is touched then, not even read. A rubber band
// whose selection changed meanwhile ends selecting nothing: the newer selection stands.
bool EditorDragHolds();

// A key that reached the main window in an editor view. Refused: a tool window other than the
// World Tree (whose selection is the world's) has the keyboard and the key is one its lists and
// fields use (arrows, Delete, Space, letters...); only the editor's shortcuts (F1 to F12, Ctrl
// with a letter) go on to the views from there.
EditorVerdict DecideEditorKey(int key, bool ctrl);
// A key that edits what a held drag holds (the arrows, Space): it acts on the places the drag
// reached, and the drag goes on from there.
void EditorDragGoesOnFromHere();

// A menu command, chosen from a menu, given by a key or by a script. Refused while a dialog's
// call has not returned, and when a key gives it that its menu shows greyed in this view
// (`byKey`); a drag that holds the world's selection or a model's node ends first, as its
// release would.
EditorVerdict DecideEditorCommand(uint32_t id, bool byKey);

// Whatever replaces or frees the world, or the lists its dialogs hold (a file dropped on the
// window, Load, New and Import World): refused with a word while a dialog's call has not
// returned (its caller goes on with what it held); a held drag ends first otherwise.
EditorVerdict DecideWorldReplace(const char* what);

// The game takes the screen (F12, F10): no editor window stays over it. Those that belong to an
// editing in progress end as their Cancel or close box ends them; every other is hidden (the
// tool windows come back with the editor's views).
void EditorWindowsLeaveForGame();
