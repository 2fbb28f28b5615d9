#include "platform/ui/UiInternal.h"

#include "platform/files/Cp1252.h"
#include "platform/files/WinPath.h"
#include "platform/win/MessageBox.h"

#include <system_error>

namespace platform::ui {

FileDialog::FileDialog(bool open, std::string filter, std::string initialFolder)
    : Dialog(open ? kFileOpenDialog : kFileSaveDialog, open ? "Open" : "Save As", 420, 110), open_(open),
      filter_(std::move(filter)), initialFolder_(std::move(initialFolder))
{
    // A bare name means this folder, so the dialog shows it; a long one keeps its end.
    std::error_code ec;
    const std::filesystem::path shown = initialFolder_.empty()
                                            ? std::filesystem::current_path(ec)
                                            : std::filesystem::absolute(initialFolder_, ec);
    std::string folder = Utf8ToCp1252(shown.string());
    constexpr size_t kShownFolder = 60;
    if (folder.size() > kShownFolder)
        folder = "..." + folder.substr(folder.size() - kShownFolder + 3);
    AddControl(ControlKind::Static, 0, "File name:", 8, 8, 80, 20);
    AddControl(ControlKind::Edit, kFileNameEdit, "", 90, 6, 320, 22).utf8Text = true;
    AddControl(ControlKind::Static, kFileFolderText, "In: " + folder, 8, 32, 402, 16);
    AddControl(ControlKind::Button, IDOK, open ? "Open" : "Save", 240, 50, 80, 24);
    AddControl(ControlKind::Button, IDCANCEL, "Cancel", 330, 50, 80, 24);
}

void FileDialog::OnOK()
{
    const std::string name = GetDlgItemText(kFileNameEdit);
    // An empty name chooses nothing; the dialog stays open, as the system's does.
    if (name.empty())
        return;
    // The name is the system's own (UTF-8): a typed "Szőlő" stays one.
    std::filesystem::path p(name);
    std::error_code ec;
    // The folder shown: the current one when none was given.
    if (p.is_relative())
        p = initialFolder_.empty() ? std::filesystem::absolute(p, ec)
                                   : std::filesystem::path(initialFolder_) / p;
    // A name with another extension keeps it and gets the one of its kind after it.
    if (!open_ && !defaultExtension_.empty() && !EqualsNoCase(p.extension().string(), defaultExtension_))
        p += defaultExtension_;
    if (!open_ && !defaultExtension_.empty() && std::filesystem::exists(p, ec)) {
        const std::string question =
            Utf8ToCp1252(p.string()) + " already exists.\nDo you want to replace it?";
        if (platform::MessageBox(Owner(), question, "Save As", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    path = p;
    EndDialog(IDOK);
}

} // namespace platform::ui
