#include "app/fsc_app.h"
#include "app/main/exchange_commands.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "app/qt_accelerators.h"
#include "app/qt_document_frame.h"
#include "app/qt_menu_model.h"
#include "app/single_instance.h"
#include "app/startup_ui.h"
#include "dialogs/dlg_sketch.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "entities/dimensions/dim_kinds.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/color_table.h"
#include "environment/install_folder.h"
#include "environment/keyboard_map.h"
#include "environment/startup_settings.h"
#include "environment/work_files.h"
#include "operations/op_cmd_manager.h"
#include "operations/program/program_factory.h"
#include "platform/qt_font.h"
#include "platform/qt_ui.h"
#include "raster/io/tileio.h"

#include <QApplication>
#include <QSplashScreen>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// The shortcuts of the keyboard map, on the frame and in its menus.
void ApplyKeyboardMap(CMainFrame& frame, const SettingsPaths& paths)
{
    CkProfileIdInfo commands;
    (void)commands.Load(); // always 1
    CkProfileMenuKey map;
    map.Commands = &commands;
    map.Path = paths.settingsFolder / kKeyboardMapName;
    map.Load();
    CjxKeyManager keys;
    const std::optional<std::vector<AccelRecord>> table = keys.BuildAccelTable(map);
    if (!table)
        return;
    frame.accelerators = *table;
    (void)InstallAccelerators(frame, *table,
                              [&frame](uint16_t command) { (void)frame.OnKeyCommand(command); });
    QtMenuModel menu(frame.MenuBar());
    keys.ApplyToMenu(menu);
}

// "--quit" first on the command line: open the files, then close the
// program (the start-up check runs it so).
constexpr char kQuitSwitch[] = "--quit";

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt took the whole locale from the environment; numbers keep "." so
    // that settings and files read and write alike under any locale.
    std::setlocale(LC_NUMERIC, "C");

    // A later start hands its files to the running program and ends.
    QStringList files = app.arguments().mid(1);
    const bool quitAfterOpen = !files.isEmpty() && files.front() == QLatin1String(kQuitSwitch);
    if (quitAfterOpen)
        files.removeFirst();
    SingleInstance instance;
    if (!quitAfterOpen && instance.HandToRunningInstance(files))
        return 0;
    // Without the claim (another start won the race, or no private socket
    // folder) the program runs on its own, still marking the work folder.
    (void)instance.Claim();

    const std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
    SetInstallFolder(program);
    UseJapaneseFont();
    (void)UseJapaneseQtTexts(); // without Qt's translations its texts stay English

    // Settings first: the colour table and the window are built from them.
    const SettingsPaths paths = LoadStartupSettings(program);
    BuildColorTable(BackgroundOf(Options().DrawColors.printColorMode));
    LoadFrameSettings(paths);
    // Instances share the work folder: only one running alone empties it.
    WorkFolderMark workFolderMark(Options().WorkFolder);
    (void)workFolderMark.EmptyWhenAlone();

    // Documents hold dimensions: the entity factory learns their kinds
    // before any file is read.
    if (!RegisterDimensionKinds())
        return 1;

    // Raster export failures are logged in the settings folder, never in
    // whatever folder the program was started from.
    std::error_code error;
    std::filesystem::create_directories(paths.settingsFolder, error);
    if (!error)
        SetTileioLogFolder(paths.settingsFolder.c_str());

    CMainFrame frame;
    QtUi qtUi;
    qtUi.parentWindow = &frame;
    qtUi.statusSink = [&frame](std::u16string_view text) { frame.SetMessageText(text); };
    QtDocumentFrame documentFrame(frame, &qtUi);
    (void)installUiServices(&qtUi);
    // Raster saves and page renderings draw texts with the screen's fonts,
    // and the font pickers offer its families.
    const QtGlyphPainter glyphs;
    (void)installGlyphPainter(&glyphs);
    const QtFontFamilies fontFamilies;
    (void)installScreenFontFamilies(&fontFamilies);
    (void)installDocumentFrame(&documentFrame);
    (void)installOperationFactory(MakeProgramOperationManager); // every document gets its manager
    QtDialogHost dialogs(&frame);
    (void)installDialogHost(&dialogs);
    QtModelessHost palettes(&frame);
    (void)installModelessHost(&palettes);

    // The start-up shows no empty drawing: the user's first New is a real one.
    docApp().firstNewDone = true;
    frame.openDocument = [](CFsDoc& doc, const std::filesystem::path& path) {
        return doc.OnOpenDocument(path);
    };
    frame.saveModified = [](CFsDoc& doc) { return doc.SaveModified(); };
    if (!frame.Create(paths))
        return 1;
    CFscApp application(frame);
    frame.application = &application;
    AddExchangeCommands(frame);
    ApplyKeyboardMap(frame, paths);

    const std::unique_ptr<QSplashScreen> splash = ShowTitleSplash(QString::fromUtf16(
        CMainFrame::kProductTitle.data(), qsizetype(CMainFrame::kProductTitle.size())));
    frame.show();
    splash->finish(&frame);
    QTimer::singleShot(0, &frame, [&frame] { (void)frame.OnCommand(CMD_STARTUP); });

    OpenFiles(frame, files);
    if (quitAfterOpen)
        QTimer::singleShot(0, &frame, [&frame] { frame.close(); });
    ServeFrame(instance, frame);
    const int result = app.exec();
    frame.application = nullptr;

    // Nothing may reach the windows once they are gone.
    (void)installDocumentFrame(nullptr);
    (void)installOperationFactory(nullptr);
    (void)installDialogHost(nullptr);
    (void)installModelessHost(nullptr);
    (void)installUiServices(nullptr);
    (void)installGlyphPainter(nullptr);
    (void)installScreenFontFamilies(nullptr);
    (void)workFolderMark.EmptyWhenAlone(); // nothing may be left to the next start

    if (!CkProfileTmOption(paths.optionIni).WritePointMode())
        std::fprintf(stderr, "Tessmarline: the point-mode settings could not be saved in %s\n",
                     paths.optionIni.c_str());
    return result;
}
