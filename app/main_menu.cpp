#include "app/main_menu.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "resources/command_table.h"

namespace {

constexpr MenuItem kFileMenu[] = {
    {ID_FILE_NEW},
    {ID_FILE_OPEN},
    {ID_FILE_CLOSE},
    {ID_FILE_CLOSEALL},
    {0},
    {ID_FILE_SAVE},
    {ID_FILE_SAVE_AS},
    {0},
    {ID_CONVERT_SINGLE},
    {0},
    {ID_SAVE_TMP},
    {ID_LOAD_TMP},
    {0},
    {ID_FILE_PRINT_SETUP},
    {ID_RASTBATCH_EDIT},
    {0},
    {CMD_FILE_MRU_FILE1},
    {0},
    {ID_APP_EXIT},
};

// Rotate and mirror act on the selection of either mode.
constexpr MenuItem kRotateMenu[] = {
    {ID_EDIT_ROTATE_90L},   {ID_EDIT_ROTATE_90R},   {0},
    {ID_EDIT_REVER_UL},     {ID_EDIT_REVER_LR},     {0},
    {ID_EDIT_REVER_UL_ENT}, {ID_EDIT_REVER_LR_ENT},
};

constexpr MenuItem kSelectModeMenu[] = {
    {CMD_SELECT_ADD_MODE},
    {CMD_SELECT_REMOVE_MODE},
    {CMD_SELECT_CUT_MODE},
};

constexpr MenuItem kPointModeMenu[] = {
    {CMD_POINT_MODE_FIRST},
    {CMD_POINT_MODE_EXISTING},
    {CMD_POINT_MODE_INTERSECTION},
    {CMD_POINT_MODE_LAST},
};

constexpr MenuItem kEditMenu[] = {
    {ID_EDIT_UNDO},
    {ID_EDIT_REDO},
    {0},
    {ID_EDIT_CUT},
    {ID_EDIT_COPY},
    {ID_EDIT_PASTE},
    {ID_EDIT_DELETE},
    {0},
    {0, u"回転・反転(&S)", kRotateMenu},
    {0},
    {ID_SELECT_ALL},
    {ID_SELECT_CLEAR},
    {CMD_SELECT_VIEWER_AREA},
    {0},
    {0, u"選択モード(&M)", kSelectModeMenu},
    {0, u"ポイントモード(&O)", kPointModeMenu},
};

constexpr MenuItem kVectorizeMenu[] = {
    {ID_MODIFY_AREA},
};

constexpr MenuItem kImageTurnMenu[] = {
    {ID_RASTER_R90},
    {ID_RASTER_R180},
    {ID_RASTER_R270},
};

// The conversions between raster and vectors and the edits of whole images.
constexpr MenuItem kRasterMenu[] = {
    {0, u"ベクタ化(&V)", kVectorizeMenu},
    {ID_EDIT_V2R},
    {ID_EDIT_EDGE},
    {ID_MODIFY_INVERT},
    {0},
    {ID_MODIFY_RESIZE},
    {0, u"イメージ回転(&I)", kImageTurnMenu},
};

constexpr MenuItem kViewMenu[] = {
    {ID_ZOOM_ALL},   {ID_ZOOM_IN}, {ID_ZOOM_OUT},        {ID_VIEW_REDRAW},
    {ID_VIEW_GUIDE}, {0},          {ID_VIEW_STATUS_BAR}, {CMD_VIEW_FULL_SCREEN},
};

constexpr MenuItem kWindowMenu[] = {
    {ID_WINDOW_CASCADE},
    {ID_WINDOW_TILE_HORZ},
    {ID_WINDOW_ARRANGE},
};

constexpr MenuItem kHelpMenu[] = {
    {ID_WEB_UPDATE},
    {ID_WEB_BRELLOW},
    {0},
    {ID_APP_ABOUT},
};

constexpr TopMenu kMenus[] = {
    {u"ファイル(&F)", kFileMenu}, {u"編集(&E)", kEditMenu},         {u"表示(&V)", kViewMenu},
    {u"ラスタ(&R)", kRasterMenu}, {u"ウィンドウ(&W)", kWindowMenu}, {u"ヘルプ(&H)", kHelpMenu},
};

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

void AddMenuItems(QMenu& menu, std::span<const MenuItem> items,
                  const std::function<void(uint32_t command)>& onCommand)
{
    for (const MenuItem& item : items) {
        if (!item.items.empty()) {
            auto sub = std::make_unique<QMenu>(toQString(item.text), &menu);
            AddMenuItems(*sub, item.items, onCommand);
            const QList<QAction*> actions = sub->actions();
            if (std::any_of(actions.begin(), actions.end(),
                            [](const QAction* a) { return !a->isSeparator(); }))
                menu.addMenu(sub.release());
            continue;
        }
        if (item.command == 0) {
            menu.addSeparator(); // the menu hides doubled and trailing ones
            continue;
        }
        // A command the table does not name is not built yet: no blank item.
        const CommandRow* row = FindCommand(item.command);
        if (!row || row->menuText.empty())
            continue;
        QAction* action = menu.addAction(toQString(row->menuText));
        action->setData(item.command);
        if (!row->prompt.empty())
            action->setStatusTip(toQString(row->prompt));
        if (!row->tip.empty())
            action->setToolTip(toQString(row->tip));
        const uint32_t command = item.command;
        QObject::connect(action, &QAction::triggered, action,
                         [onCommand, command] { onCommand(command); });
    }
}

const std::span<const TopMenu> kMainMenu{kMenus};

void BuildMainMenu(QMenuBar& bar, const std::function<void(uint32_t command)>& onCommand)
{
    for (const TopMenu& top : kMainMenu)
        AddMenuItems(*bar.addMenu(toQString(top.text)), top.items, onCommand);
}

uint32_t CommandOf(const QAction& action)
{
    const QVariant data = action.data();
    return data.isValid() ? data.toUInt() : 0;
}
