// The main frame's option commands that open a dialog of their own.
//
//   AddFrameDialogCommands  the colour dialog (33806), the work folder
//                           (33814), the hatch parameters (34011) and the
//                           keyboard-map editor (34035)
//   WorkFolderChooser       how the work folder is chosen: a directory
//                           dialog starting in the work folder; tests put
//                           their own
//
// Each stores its command as the frame's last command first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

class CMainFrame;
class QWidget;

inline constexpr uint32_t kOptionColour = 33806;
inline constexpr uint32_t kOptionWorkFolder = 33814;
inline constexpr uint32_t kOptionKeyMap = 34035;

// The folder picked, none on Cancel.
using FolderChooser = std::function<std::optional<QString>(QWidget* parent, const QString& start)>;
FolderChooser& WorkFolderChooser();

void AddFrameDialogCommands(CMainFrame& frame);
