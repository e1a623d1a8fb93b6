// The Qt face of the previewing save dialog.
//
//   RunSaveFileFace   the modal face over the model; false on Cancel
//   SaveDialogTarget  the name a save dialog's answer writes
//
// The face answers with the name that will be written: a name typed
// without one of the list's extensions gets the chosen filter's. When that
// file exists it asks "<name> は既に存在します。\n上書きしますか?" first, No
// keeping the dialog open; a TIFF is not asked about, since a save adds its
// pages to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

class CDlgSaveFile;
class QWidget;

inline constexpr std::u16string_view kOverwriteQuestion = u"は既に存在します。\n上書きしますか?";

// `typed` as it is when its extension is one of `filters`' (case ignored),
// else with the extension of filter `filterIndex` (1-based) appended.
std::filesystem::path SaveDialogTarget(const std::filesystem::path& typed,
                                       std::u16string_view filters, int32_t filterIndex);

bool RunSaveFileFace(QWidget* parent, CDlgSaveFile& model);
