// The main frame's option commands that open a dialog of their own.
//
//   AddFrameDialogCommands  the option dialogs: the colours (33806), the
//                           work folder (33814), the hatch parameters
//                           (34011), the dimension lines (34024) and
//                           elements (34025), the shape lines (33809), the
//                           conversion (33810) and text conversion (33811)
//                           options, the default values (33807), the line
//                           types (33808), the point mode (33805), the
//                           fixed text sizes (34013), the open filter size
//                           (33492) and the keyboard-map editor (34035)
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
