/*
 * Holds the menu bar as constant tables and turns them into Qt menus. An entry with nested items
 * becomes a submenu, a bare 0 a separator, and a command number an item whose wording comes from
 * the command table. BuildMainMenu walks the top-level table and AddMenuItems recurses into the
 * nested ones, leaving out commands without a menu text. A triggered item passes its number to the
 * caller's callback, and the same number is kept in the action's data for CommandOf. Nested tables
 * stand above the tables that name them, as C++ needs them declared first.
 */
#include "app/main_menu.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "resources/command_table.h"

namespace {

// Entries appear in table order. A plain command gives only its number; a text is written here
// just for submenus, since AddMenuItems ignores it for commands.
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
    {ID_CONVERT_MULTI},
    {ID_FILE_CONV},
    {0},
    {ID_SAVE_TMP},
    {ID_LOAD_TMP},
    {0},
    {ID_FILE_PRINT},
    {ID_FILE_PRINT_PREVIEW},
    {ID_FILE_PRINT_SETUP},
    {CMD_PAGE_SETUP},
    {ID_RASTBATCH_EDIT},
    {0},
    {CMD_FILE_MRU_FILE1},
    {0},
    {ID_APP_EXIT},
};

// Rotate and mirror act on the selection of either mode.
constexpr MenuItem kRotateMenu[] = {
    {ID_EDIT_ROTATE},       {ID_EDIT_ROTATE_FREE},  {0},
    {ID_EDIT_ROTATE_90L},   {ID_EDIT_ROTATE_90R},   {0},
    {ID_EDIT_REVER_UL},     {ID_EDIT_REVER_LR},     {0},
    {ID_EDIT_REVER_UL_ENT}, {ID_EDIT_REVER_LR_ENT},
};

// The parent entry refers to this array and does not repeat its items, so a command added here
// shows up in the Edit submenu without touching kEditMenu.
constexpr MenuItem kSelectModeMenu[] = {
    {CMD_SELECT_ADD_MODE},
    {CMD_SELECT_REMOVE_MODE},
    {CMD_SELECT_CUT_MODE},
};

// These are other commands than those in kOptionPointMenu, so a change to one list does not carry
// over to the other.
constexpr MenuItem kPointModeMenu[] = {
    {CMD_POINT_MODE_FIRST},
    {CMD_POINT_MODE_EXISTING},
    {CMD_POINT_MODE_INTERSECTION},
    {CMD_POINT_MODE_LAST},
};

// Submenu entries have command 0 like separators; their item table tells them apart. The letter
// after & is the access key, added in brackets because the Japanese caption has no Latin letter of
// its own.
constexpr MenuItem kEditMenu[] = {
    {ID_EDIT_UNDO},
    {ID_EDIT_REDO},
    {0},
    {ID_EDIT_CUT},
    {ID_EDIT_COPY},
    {ID_EDIT_COPY2CLIP},
    {ID_EDIT_PASTE},
    {ID_EDIT_DELETE},
    {ID_EDIT_TRACKER},
    {0},
    {0, u"回転・反転(&S)", kRotateMenu},
    {0},
    {ID_EDIT_GROUP},
    {ID_EDIT_UNGROUP},
    {ID_EDIT_PROPERTY},
    {0},
    {ID_SELECT_ALL},
    {ID_SELECT_CLEAR},
    {CMD_SELECT_VIEWER_AREA},
    {0},
    {0, u"選択モード(&M)", kSelectModeMenu},
    {0, u"ポイントモード(&O)", kPointModeMenu},
};

// The bars' own toggles, in the order the bars are laid out.
constexpr MenuItem kBarsMenu[] = {
    {ID_VIEW_TOOLBAR},   {ID_VIEW_SHOWBAR},    {ID_VIEW_IMGED_BAR}, {ID_VIEW_LINE_OPT_BAR},
    {ID_VIEW_LAYER_BAR}, {ID_VIEW_SELECTBAR},  {ID_VIEW_CALC_BAR},  {ID_VIEW_CONV_BAR},
    {ID_VIEW_MODIFYBAR}, {ID_VIEW_MOVEBAR},    {ID_VIEW_DRAWBAR},   {0},
    {ID_VIEW_CMDBAR},    {ID_VIEW_STATUS_BAR},
};

// Read row by row: six commands, a separator, the bars submenu, then the full-screen command. The
// line breaks in this and similar tables have no effect on the menu.
constexpr MenuItem kViewMenu[] = {
    {ID_ZOOM_ALL},          {ID_ZOOM_IN},    {ID_ZOOM_OUT}, {ID_ZOOM_RECT},
    {ID_VIEW_REDRAW},       {ID_VIEW_GUIDE}, {0},           {0, u"ツールバー(&T)", kBarsMenu},
    {CMD_VIEW_FULL_SCREEN},
};

// Separators split the entries into groups of four, four and one.
constexpr MenuItem kLineMenu[] = {
    {ID_INPUT_LINETO}, {ID_INPUT_LINE}, {ID_INPUT_LINE_PT}, {ID_INPUT_LINE_2T}, {0},
    {ID_INPUT_RECTWH}, {ID_INPUT_RECT}, {ID_INPUT_RECT3P},  {ID_INPUT_POLYGON}, {0},
    {ID_INPUT_PALINE},
};

constexpr MenuItem kCircleMenu[] = {
    {ID_INPUT_CIRCLE_PNT},
    {ID_INPUT_CIRCLE_PT},
    {0},
    {ID_INPUT_CIRCLE_RAD},
    {ID_INPUT_CIRCLE_R2P},
    {ID_INPUT_CIRCLE_R2T},
    {ID_INPUT_CIRCLE_RT},
    {0},
    {ID_INPUT_CIRCLE_2P},
    {ID_INPUT_CIRCLE_3P},
    {ID_INPUT_CIRCLE_2PT},
    {ID_INPUT_CIRCLE_2TP},
    {ID_INPUT_CIRCLE_3T},
};

// Keeps the three groups of kCircleMenu in the same order, with one more entry, ID_INPUT_ARC_2PD,
// at the head of the last group.
constexpr MenuItem kArcMenu[] = {
    {ID_INPUT_ARC_PNT},
    {ID_INPUT_ARC_PT},
    {0},
    {ID_INPUT_ARC_RAD},
    {ID_INPUT_ARC_R2P},
    {ID_INPUT_ARC_R2T},
    {ID_INPUT_ARC_RT},
    {0},
    {ID_INPUT_ARC_2PD},
    {ID_INPUT_ARC_2P},
    {ID_INPUT_ARC_3P},
    {ID_INPUT_ARC_2PT},
    {ID_INPUT_ARC_2TP},
    {ID_INPUT_ARC_3T},
};

constexpr MenuItem kCurveMenu[] = {
    {ID_INPUT_OVAL_3P}, {ID_INPUT_EARC_3P},   {0}, {ID_INPUT_POLYLINE}, {ID_INPUT_SPLINE}, {0},
    {ID_INPUT_CLOUD},   {ID_INPUT_PENSKETCH},
};

// This table and the next lie two levels below the Draw menu: kDrawMenu names kDimShapeMenu, which
// names them.
constexpr MenuItem kDimShapeNormalMenu[] = {{ID_INPUT_DIMN}, {ID_INPUT_DIMNV}, {ID_INPUT_DIMNF}};
constexpr MenuItem kDimShapeRunMenu[] = {{ID_INPUT_DIMOH}, {ID_INPUT_DIMOV}, {ID_INPUT_DIMOF}};
constexpr MenuItem kDimShapeMenu[] = {
    {0, u"通常寸法(&N)", kDimShapeNormalMenu},
    {0, u"累進寸法(&O)", kDimShapeRunMenu},
    {ID_INPUT_DIMA},
    {ID_INPUT_DIMR},
    {ID_INPUT_DIMK},
    {ID_INPUT_DIMD},
    {ID_INPUT_DIMC},
    {0},
    {ID_INPUT_DIML},
    {ID_INPUT_DIMB},
    {ID_INPUT_DIMM},
};

// Shown under the same caption as kDimShapeNormalMenu, but with different commands and in the
// dimension element submenu.
constexpr MenuItem kDimLengthMenu[] = {
    {ID_INPUT_DIM_LENGTH_H}, {ID_INPUT_DIM_LENGTH_V}, {ID_INPUT_DIM_LENGTH_F}};
constexpr MenuItem kDimElementMenu[] = {
    {0, u"通常寸法(&N)", kDimLengthMenu},
    {ID_INPUT_DIM_DIAMETER},
    {ID_INPUT_DIM_RADIUS},
    {ID_INPUT_DIM_ANGLE},
    {ID_INPUT_DIM_RUN},
    {0},
    {ID_EDIT_RESOLVEDIM},
};

// The command that deletes the guides is set apart by a separator from the nine that input them.
constexpr MenuItem kGuideMenu[] = {
    {ID_INPUT_GUIDE_CROSS_SINGLE},
    {ID_INPUT_GUIDE_HORIZON_SINGLE},
    {ID_INPUT_GUIDE_VERTICAL_SINGLE},
    {ID_INPUT_GUIDE_BASEVERT_SINGLE},
    {ID_INPUT_GUIDE_ANGLE_SINGLE},
    {ID_INPUT_GUIDE_BASE_SINGLE},
    {ID_INPUT_GUIDE_POINT_SINGLE},
    {ID_INPUT_GUIDE_TATCH_SINGLE},
    {ID_INPUT_GUIDE_2TATCH_SINGLE},
    {0},
    {ID_DELETE_GUIDE_ALL},
};

// The input commands in the groups of the drawing fly-outs.
constexpr MenuItem kDrawMenu[] = {
    {0, u"直線入力(&L)", kLineMenu},
    {0, u"円入力(&C)", kCircleMenu},
    {0, u"円弧入力(&A)", kArcMenu},
    {0, u"楕円・曲線入力(&O)", kCurveMenu},
    {ID_INPUT_CHAR},
    {0},
    {0, u"寸法形状線(&D)", kDimShapeMenu},
    {0, u"寸法要素(&S)", kDimElementMenu},
    {0, u"ガイドライン入力(&G)", kGuideMenu},
    {0},
    {ID_INPUT_FILL},
    {ID_INPUT_OFFSET},
    {ID_INPUT_DXF},
};

constexpr MenuItem kCopyMenu[] = {
    {ID_EDIT_COPY_NEW},     {ID_EDIT_COPY_FREE},     {0}, {ID_EDIT_COPY_HMIRROR},
    {ID_EDIT_COPY_VMIRROR}, {ID_EDIT_COPY_2PMIRROR}, {0}, {ID_EDIT_COPY_ARRAY},
    {ID_EDIT_COPY_2P},      {ID_EDIT_COPY_RATE},
};

// Follows the grouping of kCopyMenu, without a counterpart to ID_EDIT_COPY_ARRAY.
constexpr MenuItem kMoveMenu[] = {
    {ID_EDIT_MOVE_NEW},     {ID_EDIT_MOVE_FREE},     {0}, {ID_EDIT_MOVE_HMIRROR},
    {ID_EDIT_MOVE_VMIRROR}, {ID_EDIT_MOVE_2PMIRROR}, {0}, {ID_EDIT_MOVE_2P},
    {ID_EDIT_MOVE_RATE},
};

constexpr MenuItem kAlignMenu[] = {
    {ID_MODIFY_ALIGN_LEFT}, {ID_MODIFY_ALIGN_CENTER}, {ID_MODIFY_ALIGN_RIGHT},  {0},
    {ID_MODIFY_ALIGN_TOP},  {ID_MODIFY_ALIGN_MIDDLE}, {ID_MODIFY_ALIGN_BOTTOM},
};

constexpr MenuItem kDrawOrderMenu[] = {
    {ID_DISP_ORDER_FRONT},
    {ID_DISP_ORDER_END},
    {ID_DISP_ORDER_ENT_FRONT},
    {ID_DISP_ORDER_ENT_END},
};

constexpr MenuItem kPointMoveMenu[] = {
    {ID_MODIFY_POINT_MOVE},     {ID_MODIFY_POINT_MOVE_ENT},  {ID_MODIFY_POINT_MOVE_RANG},
    {ID_MODIFY_POINT_MOVE_EXP}, {ID_MODIFY_POINT_MOVE_HORI}, {ID_MODIFY_POINT_MOVE_VERT},
};

constexpr MenuItem kParameterMenu[] = {
    {ID_MODIFY_PARAM_AUTO},
    {ID_MODIFY_PARAM},
    {ID_MODIFY_PARAMV},
    {ID_MODIFY_PARAMF},
};

// The submenus use the access keys C, M, R, 5, K and T. A digit works like a letter, and a new
// submenu should take one that is still free, because Qt only cycles between items that share a
// key.
constexpr MenuItem kModifyMenu[] = {
    {0, u"コピー(&C)", kCopyMenu},
    {0, u"移動(&M)", kMoveMenu},
    {0, u"整列(&R)", kAlignMenu},
    {0, u"ベクタ表示順序(&5)", kDrawOrderMenu},
    {0},
    {0, u"端点移動(&K)", kPointMoveMenu},
    {ID_MODIFY_ANG_PROCESS},
    {ID_MODIFY_POLYLINE},
    {ID_MODIFY_POLYHEIGHT},
    {ID_MODIFY_POLYLINK},
    {ID_MODIFY_POLYCUT},
    {0},
    {0, u"測定変更(&T)", kParameterMenu},
    {0},
    {ID_MODIFY_ARC2CIRC},
    {ID_MODIFY_POLY2SP},
    {ID_MODIFY_LINE2SP},
    {0},
    {ID_EDIT_CLIPENT_DEL},
    {ID_EDIT_CLIPENT_SECTDEL},
};

// The place in a table decides where a command appears, not the prefix of its name: an ID_EDIT_
// command stands here among ID_MODIFY_ ones.
constexpr MenuItem kVectorizeMenu[] = {
    {ID_MODIFY_AREA},
    {ID_MODIFY_VEC_TEXT},
    {ID_EDIT_OCRTEXT},
    {ID_MODIFY_STR_AREA},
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
    {ID_EDIT_RS_ERASE},
    {0},
    {ID_MODIFY_RESIZE},
    {0, u"イメージ回転(&I)", kImageTurnMenu},
    {0},
    {ID_MODIFY_HORLINE},
    {ID_MODIFY_VERTLINE},
    {CMD_MODIFY_3POINT},
    {ID_MODIFY_WARPING},
    {ID_MODIFY_WARPING2},
};

constexpr MenuItem kTextSelectMenu[] = {
    {ID_SELECT_STR_RECT},
    {ID_SELECT_STR_LINE},
};

constexpr MenuItem kSelectMenu[] = {
    {ID_SELECT_RSMODE},
    {ID_SELECT_SPECKLE},
    {ID_SELECT_FILTERSET},
    {0},
    {ID_SELECT_OBJECT},
    {ID_SELECT_CROSS},
    {ID_SELECT_LINE},
    {ID_SELECT_ARC},
    {ID_SELECT_CIRCLE},
    {0, u"文字(&T)", kTextSelectMenu},
    {0},
    {ID_SELECT_RECT},
    {ID_SELECT_POLYGON},
};

constexpr MenuItem kMeasureMenu[] = {
    {ID_CALC_LENGTH},
    {ID_CALC_MLENGTH},
    {ID_CALC_ANGLE},
    {ID_CALC_AREA},
};

constexpr MenuItem kLayerMenu[] = {
    {ID_LAYER_MOVE},
    {ID_LAYER_COPY},
    {ID_LAYER_IMAGE},
};

// The program-wide point mode (the same value the Edit menu's items set)
// and its automatic switch.
constexpr MenuItem kOptionPointMenu[] = {
    {ID_OPTION_PMODEONOFF},     {ID_OPTION_PMODESET},     {0},
    {CMD_SET_POINT_FREE},       {CMD_SET_POINT_EXISTING}, {CMD_SET_POINT_INTERSECTION},
    {CMD_SET_POINT_ON_ELEMENT},
};

// Runs in the same order as the unit popup on the status bar: mm, cm, m, inch, pixel.
constexpr MenuItem kUnitMenu[] = {
    {CMD_UNIT_MM}, {CMD_UNIT_CM}, {CMD_UNIT_M}, {CMD_UNIT_INCH}, {CMD_UNIT_PIXEL},
};

constexpr MenuItem kOptionMenu[] = {
    {ID_OPTION_COLOR},
    {ID_OPTION_PARAMETER},
    {ID_OPTION_LTYPE},
    {ID_OPTION_DIMN},
    {ID_OPTION_ANNDIM},
    {ID_OPTION_DEFDIM},
    {ID_OPTION_HATCH},
    {ID_OPTION_CONVERT},
    {ID_OPTION_CONVTEXT},
    {ID_OPTION_FIXEDTEXT},
    {0},
    {0, u"ポイントモード(&P)", kOptionPointMenu},
    {0, u"表示単位(&U)", kUnitMenu},
    {ID_OPTION_MEASURE},
    {CMD_OPEN_FILTER},
    {0},
    {ID_OPTION_PRINTMODE},
    {0},
    {ID_OPTION_ACKEY},
    {CMD_WORK_FOLDER},
};

constexpr MenuItem kWindowMenu[] = {
    {ID_WINDOW_NEW},
    {ID_WINDOW_CASCADE},
    {ID_WINDOW_TILE_HORZ},
    {ID_WINDOW_ARRANGE},
};

constexpr MenuItem kHelpMenu[] = {
    {ID_HELP_INDEX}, {0}, {ID_WEB_UPDATE}, {ID_WEB_BRELLOW}, {0}, {ID_WINDOWS_VER}, {ID_APP_ABOUT},
};

// The order here is the order on the menu bar. The twelve access keys differ, so Alt with one
// letter opens a menu directly; a new title needs an unused letter.
constexpr TopMenu kMenus[] = {
    {u"ファイル(&F)", kFileMenu},     {u"編集(&E)", kEditMenu},
    {u"表示(&V)", kViewMenu},         {u"描画(&D)", kDrawMenu},
    {u"変形(&M)", kModifyMenu},       {u"ラスタ(&R)", kRasterMenu},
    {u"選択(&S)", kSelectMenu},       {u"計測(&C)", kMeasureMenu},
    {u"レイヤ(&L)", kLayerMenu},      {u"オプション(&O)", kOptionMenu},
    {u"ウィンドウ(&W)", kWindowMenu}, {u"ヘルプ(&H)", kHelpMenu},
};

QString toQString(std::u16string_view text)
{
    // A string_view need not end in a null character, so the length is passed along. The QString
    // holds its own copy of the text.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

// Appends to whatever the menu already holds, so a second call with the same items would double
// them. The callback is copied into each action's connection; anything it refers to must outlive
// the menu.
void AddMenuItems(QMenu& menu, std::span<const MenuItem> items,
                  const std::function<void(uint32_t command)>& onCommand)
{
    for (const MenuItem& item : items) {
        // Must come before the test for command 0, which submenu entries also carry; the other way
        // round they would turn into separators.
        if (!item.items.empty()) {
            // The unique_ptr deletes a submenu that turns out empty. One that is kept is released
            // to its parent menu, which matters because addMenu does not take ownership of a menu
            // passed to it.
            auto sub = std::make_unique<QMenu>(toQString(item.text), &menu);
            AddMenuItems(*sub, item.items, onCommand);
            const QList<QAction*> actions = sub->actions();
            // Separators do not count: a table whose commands were all left out could still hold
            // some. A nested submenu's own action does count, so a submenu with only a filled
            // submenu inside is kept.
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
        // Both a missing row and a row without a menu text drop the item, even if the row has a
        // prompt or a tip.
        if (!row || row->menuText.empty())
            continue;
        QAction* action = menu.addAction(toQString(row->menuText));
        // CommandOf reads this number back, so code that holds only the action can still tell its
        // command.
        action->setData(item.command);
        if (!row->prompt.empty())
            action->setStatusTip(toQString(row->prompt));
        // With no tip set, Qt falls back to the action's own text, so an empty one is not
        // assigned.
        if (!row->tip.empty())
            action->setToolTip(toQString(row->tip));
        const uint32_t command = item.command;
        // The action is sender and context in one, so the connection ends with it. Number and
        // callback are captured by value because the lambda runs long after this loop.
        QObject::connect(action, &QAction::triggered, action,
                         [onCommand, command] { onCommand(command); });
    }
}

// Gives other files a view of the table while the arrays stay private here. They have static
// storage, so the view remains valid for the whole run.
const std::span<const TopMenu> kMainMenu{kMenus};

void BuildMainMenu(QMenuBar& bar, const std::function<void(uint32_t command)>& onCommand)
{
    // The bar creates and owns each top menu. Unlike a nested submenu, a top menu stays even if
    // all its items were left out.
    for (const TopMenu& top : kMainMenu)
        AddMenuItems(*bar.addMenu(toQString(top.text)), top.items, onCommand);
}

uint32_t CommandOf(const QAction& action)
{
    const QVariant data = action.data();
    // Separators and submenu actions built here carry no data and give 0, which is therefore no
    // usable command number.
    return data.isValid() ? data.toUInt() : 0;
}
