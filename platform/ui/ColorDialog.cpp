/*
 * Builds a dialog of three labelled edits with OK and Cancel buttons and unpacks a colour into
 * red, green and blue. It exchanges those values with the edits and refuses any outside 0 to 255.
 */
#include "platform/ui/ColorDialog.h"

namespace platform::ui {

// Byte 0 is red: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
ColorDialog::ColorDialog(uint32_t rgb)
    : Dialog(kColorDialog, "Color", 220, 150), red(int(rgb & 0xFF)), green(int(rgb >> 8 & 0xFF)),
      blue(int(rgb >> 16 & 0xFF))
{
    const struct
    {
        int id;
        const char* label;
    } fields[] = {{kColorRed, "Red:"}, {kColorGreen, "Green:"}, {kColorBlue, "Blue:"}};
    int y = 8;
    for (const auto& f : fields) {
        AddControl(ControlKind::Static, 0, f.label, 8, y + 2, 60, 20);
        AddControl(ControlKind::Edit, f.id, "", 70, y, 80, 22);
        y += 28;
    }
    AddControl(ControlKind::Button, IDOK, "OK", 40, y + 4, 70, 24);
    AddControl(ControlKind::Button, IDCANCEL, "Cancel", 120, y + 4, 70, 24);
    // Puts the three values into the edits before the dialog is first shown.
    UpdateData(false);
}

// Each range check directly follows its exchange, so a refused text or an out-of-range value stops
// the exchange at that field.
void ColorDialog::DoDataExchange(DataExchange& dx)
{
    DDX_Text(dx, kColorRed, red);
    DDV_MinMaxInt(dx, red, 0, 255);
    DDX_Text(dx, kColorGreen, green);
    DDV_MinMaxInt(dx, green, 0, 255);
    DDX_Text(dx, kColorBlue, blue);
    DDV_MinMaxInt(dx, blue, 0, 255);
}

} // namespace platform::ui
