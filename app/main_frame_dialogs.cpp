#include "app/main_frame_dialogs.h"

#include <QFileDialog>

#include "app/dim_style_preview.h"
#include "app/file_dialog_columns.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "app/fs_view_widget.h"
#include "app/key_map_dlg.h"
#include "app/main_frame.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_op_ann_dim.h"
#include "dialogs/model/dlg_op_color.h"
#include "dialogs/model/dlg_op_conv.h"
#include "dialogs/model/dlg_op_def.h"
#include "dialogs/model/dlg_op_def_dim.h"
#include "dialogs/model/dlg_op_dimn.h"
#include "dialogs/model/dlg_op_fixed_text.h"
#include "dialogs/model/dlg_op_hatch.h"
#include "dialogs/model/dlg_opt_lt.h"
#include "dialogs/model/dlg_set_pmode.h"
#include "dialogs/model/dlg_work_dir.h"
#include "dialogs/model/key_map_editor.h"
#include "dialogs/model/text_settings.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "entities/draw/face_names.h"
#include "entities/group/group.h"
#include "environment/active_document.h"
#include "environment/keyboard_map.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"

namespace {

void runColourDialog(CMainFrame& frame)
{
    frame.lastCommand = kOptionColour;
    CDlgOpColorNew dialog = CDlgOpColorNew::From(Options());
    const int end = dialog.End(dialogHost().Show(dialog));
    // A settings write that fails loses the choice for the next start only.
    if (!ApplyOpColor(dialog, end, Options(), frame.Paths().optionIni).changed)
        return;
    for (DocumentWindow* window : frame.DocumentWindows())
        window->ViewWidget().Invalidate(nullptr, true);
}

// The option group's hatch values; "保存(&S)" also writes them to the
// settings file. Documents already open keep their own values.
void editHatchOptions(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_HATCH;
    CDlgOpHatch dialog(1);
    dialog.SetHatchParams(HatchValuesOf(Options().Hatch));
    (void)ApplyOpHatch(dialog, dialogHost().Show(dialog), Options(), frame.Paths().optionIni);
}

// The dimension line settings; a running operation starts again from the
// select operation so that a dimension input takes the new values.
void editDimLineOptions(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_ANNDIM;
    CDlgOpAnnDim dialog(Options(), FontNameList.names);
    (void)ApplyOpAnnDim(dialog, dialogHost().Show(dialog), Options(), frame.Paths().dimensionIni);
    if (DocumentWindow* window = frame.ActiveDocumentWindow())
        window->Document().Operations().StartOperation(CMD_SELECT);
}

// The writing styles change how existing dimensions lay out: their
// extents are recomputed and every view drawn again.
void editDimElementOptions(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_DEFDIM;
    CDlgOpDefDim dialog(Options(), DimStylePreviewPainter());
    const bool changed =
        ApplyOpDefDim(dialog, dialogHost().Show(dialog), Options(), frame.Paths().dimensionIni)
            .changed;
    for (DocumentWindow* window : frame.DocumentWindows()) {
        CFsDoc& doc = window->Document();
        doc.Operations().StartOperation(CMD_SELECT);
        if (changed && doc.RootGroup())
            doc.RootGroup()->RefreshAllExtents();
        window->ViewWidget().Invalidate(nullptr, true);
    }
}

// The chooser of the settings files a group is exported to or imported
// from, in the settings folder.
SettingsFileChooser settingsFileChooser(CMainFrame& frame)
{
    const QString folder = QString::fromStdU16String(frame.Paths().settingsFolder.u16string());
    return [&frame,
            folder](bool save, const std::u16string& title,
                    const std::filesystem::path& offered) -> std::optional<std::filesystem::path> {
        QFileDialog chooser(&frame, QString::fromStdU16String(title), folder,
                            QStringLiteral("設定ﾌｧｲﾙ(*.ini)"));
        chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        FitDetailColumns(chooser);
        chooser.setDefaultSuffix(QStringLiteral("ini"));
        chooser.selectFile(QString::fromStdU16String(offered.u16string()));
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
            return std::nullopt;
        return std::filesystem::path(chooser.selectedFiles().front().toStdU16String());
    };
}

// The shape-line group: OK keeps the values for this run only; the
// export writes them to a file the user names.
void editShapeLineSettings(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_DIMN;
    const DocumentServices* doc = ActiveDocumentServices();
    CDlgOpDimn dialog(Options().DimLine, frame.Paths().optionIni,
                      doc ? doc->Resolution() : Options().DefaultDpi);
    dialog.chooseFile = settingsFileChooser(frame);
    (void)ApplyOpDimn(dialog, dialogHost().Show(dialog),
                      Options()); // a failed Save keeps the run's values
}

// The line-type group: OK keeps the values for this run only. Changed
// widths or pitches draw every window again; the attribute toolbar's
// combos show the current width and type.
void editLineTypes(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_LTYPE;
    CDlgOptLT dialog(LineTypeSettings::From(Options()), frame.Paths().optionIni);
    dialog.chooseFile = settingsFileChooser(frame);
    const int end = dialogHost().Show(dialog);
    if (end != kIdOk && end != CDlgOptLT::kSave)
        return;
    // A failed Save keeps the run's values.
    if (ApplyOptLT(dialog, end, Options()).redraw)
        for (DocumentWindow* window : frame.DocumentWindows())
            window->ViewWidget().Invalidate(nullptr, true);
    if (CTmToolBarMgr* bars = frame.ToolBarManager()) {
        bars->SelectCurrentLineWidth();
        bars->SelectCurrentLineType();
    }
}

// OK writes the point-mode group at once (a failed write loses the choice
// for the next start only).
void editPointMode(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_PMODESET;
    CDlgSetPMode dialog(Options());
    (void)ApplySetPMode(dialog, dialogHost().Show(dialog), Options(), frame.Paths().optionIni);
}

void editFixedTextSizes(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_FIXEDTEXT;
    CDlgOpFixedText dialog(textSettings());
    ApplyOpFixedText(dialog, dialogHost().Show(dialog), textSettings());
}

// Sent by the document's filter command, which has recorded itself: this
// one leaves the last command alone. The selection reads the size when it
// filters, so storing it applies it.
void editFilterSize(CMainFrame& frame)
{
    CDlgFltSet dialog(Options());
    (void)ApplyFltSet(dialog, dialogHost().Show(dialog), Options(), frame.Paths().optionIni);
}

void chooseWorkFolder(CMainFrame& frame)
{
    frame.lastCommand = kOptionWorkFolder;
    const std::u16string& current = Options().General.workDirectory;
    const std::optional<QString> chosen =
        WorkFolderChooser()(&frame, QString::fromUtf16(current.data(), qsizetype(current.size())));
    if (chosen)
        (void)ApplyWorkFolder(chosen->toStdU16String(), Options(), frame.Paths().optionIni);
}

// The map is read only at start-up: nothing is reloaded after OK.
void editKeyboardMap(CMainFrame& frame)
{
    frame.lastCommand = kOptionKeyMap;
    CkProfileIdInfo commands;
    (void)commands.Load(); // always 1
    CkProfileMenuKey map;
    map.Commands = &commands;
    map.Path = frame.Paths().settingsFolder / kKeyboardMapName;
    map.Load();
    CKeyMapEditor editor(commands);
    editor.Load(map);
    if (RunKeyMapEditorFace(&frame, editor))
        (void)editor.Save(map.Path); // a map that cannot be written keeps the old one
}

// The conversion group; vectorizing reads it from the options, so the
// next conversion and the status pane follow at once.
void editConvertOptions(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_CONVERT;
    CDlgOpConvNew dialog(Options().Convert, OptionLengthLimits(Options().DefaultDpi));
    (void)ApplyOpConv(dialog, dialogHost().Show(dialog), Options(),
                      frame.Paths().optionIni); // a failed Save keeps the run's values
}

void editConvTextOptions(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_CONVTEXT;
    CDlgOpConvText dialog(Options().ConvText, OptionLengthLimits(Options().DefaultDpi));
    (void)ApplyOpConvText(dialog, dialogHost().Show(dialog), Options(), frame.Paths().optionIni);
}

// The general defaults. The icon size and the display style change the
// window while the dialog is open; its Cancel puts them back.
void editDefaultValues(CMainFrame& frame)
{
    frame.lastCommand = ID_OPTION_PARAMETER;
    const DocumentServices* doc = ActiveDocumentServices();
    // The toolbars' icon size, through their manager when there is one.
    CTmToolBarMgr* bars = frame.ToolBarManager();
    const int32_t icons = bars ? bars->ImageKind() : frame.iconSize().height() >= 32 ? 1 : 0;
    CDlgOpDefNew dialog(Options(), doc ? doc->Resolution() : Options().DefaultDpi, icons,
                        frame.LookNumber());
    dialog.display.setIconSize = [&frame, bars](int32_t size) {
        if (bars)
            bars->RefreshImages(size);
        else
            frame.SetLargeIcons(size != 0);
    };
    dialog.display.setLook = [&frame](int32_t look) { frame.SetAppLook(look, 1); };
    dialog.chooseFolder = [&frame](const std::u16string& start) -> std::optional<std::u16string> {
        const std::optional<QString> chosen =
            WorkFolderChooser()(&frame, QString::fromUtf16(start.data(), qsizetype(start.size())));
        if (!chosen)
            return std::nullopt;
        return chosen->toStdU16String();
    };
    const OpDefNewResult result =
        ApplyOpDefNew(dialog, dialogHost().Show(dialog), Options(), frame.Paths().optionIni);
    if (!result.applied)
        return;
    frame.AutoBackupOptionsChanged(result.autoBackupWasOn);
    DocumentWindow* window = frame.ActiveDocumentWindow();
    if (result.viewsChanged && window)
        documentFrame().UpdateAllViews(window->Document(), 0, nullptr);
}

} // namespace

FolderChooser& WorkFolderChooser()
{
    static FolderChooser chooser = [](QWidget* parent,
                                      const QString& start) -> std::optional<QString> {
        QFileDialog dialog(parent, QStringLiteral("作業ディレクトリ"), start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        FitDetailColumns(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front();
    };
    return chooser;
}

void AddFrameDialogCommands(CMainFrame& frame)
{
    frame.AddCommand(
        kOptionColour, [&frame] { runColourDialog(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_HATCH, [&frame] { editHatchOptions(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_ANNDIM, [&frame] { editDimLineOptions(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_DEFDIM, [&frame] { editDimElementOptions(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_DIMN, [&frame] { editShapeLineSettings(frame); }, nullptr);
    frame.AddCommand(
        kOptionWorkFolder, [&frame] { chooseWorkFolder(frame); }, nullptr);
    frame.AddCommand(
        kOptionKeyMap, [&frame] { editKeyboardMap(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_CONVERT, [&frame] { editConvertOptions(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_CONVTEXT, [&frame] { editConvTextOptions(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_PARAMETER, [&frame] { editDefaultValues(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_LTYPE, [&frame] { editLineTypes(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_PMODESET, [&frame] { editPointMode(frame); }, nullptr);
    frame.AddCommand(
        ID_OPTION_FIXEDTEXT, [&frame] { editFixedTextSizes(frame); }, nullptr);
    frame.AddCommand(
        CMD_OPEN_FILTER, [&frame] { editFilterSize(frame); }, nullptr);
}
