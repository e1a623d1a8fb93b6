// The Qt faces of the program's file dialog and of its folder presets.
//
//   RunFileDialogNewFace  Qt's own (non-native) file dialog with a side
//                         panel: the preview check and picture, the file's
//                         size and dates, the five folder buttons with the
//                         folder settings, and in CAD mode the append's
//                         options. OK runs the model's name checks; a
//                         filter change swaps the name's extension. In
//                         multi-selection several existing files are
//                         chosen and handed over quoted.
//   RunSetDirFace         the sheet "フォルダ設定", one tab a preset
//   BrowseForFolder       Qt's folder chooser "フォルダ指定" at a start
//                         folder; on cancel the start folder and false
//
// Qt's default suffix is never set: it appends regardless of the filter.
#pragma once

#include <filesystem>

class CDlgSetDir;
class CKFileDialogNew;
class QWidget;

bool RunFileDialogNewFace(QWidget* parent, CKFileDialogNew& model);
bool RunSetDirFace(QWidget* parent, CDlgSetDir& model);
bool BrowseForFolder(QWidget* owner, const std::filesystem::path& start,
                     std::filesystem::path& result);
