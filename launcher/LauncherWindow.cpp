#include "launcher/LauncherWindow.h"
#include "platform/ui/draw/UiDraw.h"

#include <cstdio>
#include <memory>

namespace launcher {

CLauncherWindow::CLauncherWindow()
    : platform::ui::Dialog(kDialogResource, kTitle, DluToPixelsX(kDialogWidthDlu),
                           DluToPixelsY(kDialogHeightDlu))
{
}

bool CLauncherWindow::OnInitDialog()
{
    using platform::ui::ControlKind;
    auto picture = std::make_shared<platform::ui::Bitmap>();
    std::string error;
    if (!platform::ui::LoadBitmapResource(kPictureResource, *picture, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        picture.reset();
    }
    platform::ui::Control& frame =
        AddControl(ControlKind::Picture, 0, "", DluToPixelsX(kPictureX), DluToPixelsY(kPictureY),
                   DluToPixelsX(kPictureWidthDlu), DluToPixelsY(kPictureHeightDlu));
    frame.picture = picture;
    logic.InitDialog();
    for (const Button& b : logic.buttons) {
        AddControl(ControlKind::Button, b.id, b.caption, DluToPixelsX(b.x), DluToPixelsY(b.y),
                   DluToPixelsX(b.width), DluToPixelsY(kButtonHeightDlu));
    }
    Sync();
    return true;
}

// Enter presses the button with the focus: Play (Install while the game is not installed) as
// the dialog opens, another the keys went to.
void CLauncherWindow::OnOK()
{
    if (const platform::ui::Control* c = GetDlgItem(FocusControl());
        c && c->kind == platform::ui::ControlKind::Button && c->enabled && c->visible)
        Click(c->id);
}

namespace {

// Looks at the setup program Install started, ten times a second.
constexpr uint32_t kSetupTimer = 1;

} // namespace

bool CLauncherWindow::OnCommand(int id)
{
    const bool waiting = logic.setupChild > 0;
    logic.Command(id);
    if (!waiting && logic.setupChild > 0) {
        SetTimer(kSetupTimer, 100);
        platform::ui::HoldWindowLoop(true);
    }
    Sync();
    Tell();
    return true;
}

void CLauncherWindow::OnTimer(uint32_t id)
{
    if (id != kSetupTimer || !logic.PollSetup())
        return;
    KillTimer(kSetupTimer);
    platform::ui::HoldWindowLoop(false);
    Sync();
    Tell();
}

void CLauncherWindow::Tell()
{
    // What could not be started is said, on the terminal and in a box; the dialog stays.
    if (!logic.failure.empty()) {
        // A box without a person in front of it goes to the terminal itself.
        if (!platform::NonInteractive())
            std::fprintf(stderr, "launcher: %s\n", logic.failure.c_str());
        platform::MessageBox(nullptr, logic.failure, kTitle, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
}

void CLauncherWindow::Sync()
{
    SetWindowText(logic.caption);
    for (const Button& b : logic.buttons)
        if (platform::ui::Control* c = GetDlgItem(b.id)) {
            c->text = b.caption;
            c->enabled = b.enabled;
        }
    if (logic.ended && !Ended())
        EndDialog(logic.result);
}

} // namespace launcher
