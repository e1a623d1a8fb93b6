/*
 * Keeps the right-button menus as constant tables and fills a QMenu from one of them. Submenus are
 * tables that the later tables point to, so each stands above its users. BuildContextMenu looks up
 * items and title by the same menu id, puts the repeat item in front and leaves the walk through
 * the table to AddMenuItems. A chosen command goes back to the caller through onCommand; none is
 * carried out here. Tables and titles have static storage, so the spans and views handed out stay
 * valid while the program runs.
 */
#include "app/context_menus.h"

#include <QAction>
#include <QMenu>

namespace {

// clang-format off
constexpr MenuItem kCircle[] = {
    {ID_INPUT_CIRCLE_PNT}, {ID_INPUT_CIRCLE_PT}, {0}, {ID_INPUT_CIRCLE_RAD}, {ID_INPUT_CIRCLE_R2P}, {ID_INPUT_CIRCLE_R2T}, {ID_INPUT_CIRCLE_RT}, {0}, {ID_INPUT_CIRCLE_2P}, {ID_INPUT_CIRCLE_3P}, {ID_INPUT_CIRCLE_2PT}, {ID_INPUT_CIRCLE_2TP}, {ID_INPUT_CIRCLE_3T},
};
// An entry of 0 alone parts two groups; an entry of 0 with a text and a table names a submenu. A
// command therefore can't have the id 0.
constexpr MenuItem kArc[] = {
    {ID_INPUT_ARC_PNT}, {ID_INPUT_ARC_PT}, {0}, {ID_INPUT_ARC_RAD}, {ID_INPUT_ARC_R2P}, {ID_INPUT_ARC_R2T}, {ID_INPUT_ARC_RT}, {0}, {ID_INPUT_ARC_2PD}, {ID_INPUT_ARC_2P}, {ID_INPUT_ARC_3P}, {ID_INPUT_ARC_2PT}, {ID_INPUT_ARC_2TP}, {ID_INPUT_ARC_3T},
};
constexpr MenuItem kDimLinear[] = {
    {ID_INPUT_DIM_LENGTH_H}, {ID_INPUT_DIM_LENGTH_V}, {ID_INPUT_DIM_LENGTH_F},
};
// The caption 通常寸法 also stands in kDimensionShape, but there it opens kShapeNormal. The caption
// alone doesn't tell which table is meant.
constexpr MenuItem kDimension[] = {
    {0, u"通常寸法(&N)", kDimLinear}, {ID_INPUT_DIM_DIAMETER}, {ID_INPUT_DIM_RADIUS}, {ID_INPUT_DIM_ANGLE}, {ID_INPUT_DIM_RUN}, {0}, {ID_EDIT_RESOLVEDIM},
};
constexpr MenuItem kShapeNormal[] = {
    {ID_INPUT_DIMN}, {ID_INPUT_DIMNV}, {ID_INPUT_DIMNF},
};
constexpr MenuItem kShapeRunning[] = {
    {ID_INPUT_DIMOH}, {ID_INPUT_DIMOV}, {ID_INPUT_DIMOF},
};
constexpr MenuItem kDimensionShape[] = {
    {0, u"通常寸法(&N)", kShapeNormal}, {0, u"累進寸法(&O)", kShapeRunning}, {ID_INPUT_DIMA}, {ID_INPUT_DIMR}, {ID_INPUT_DIMK}, {ID_INPUT_DIMD}, {ID_INPUT_DIMC}, {0}, {ID_INPUT_DIML}, {ID_INPUT_DIMB}, {ID_INPUT_DIMM},
};
// Shared by menus 103 to 106, as are the circle, arc and two dimension tables. A change here shows
// in all four.
constexpr MenuItem kGuide[] = {
    {ID_INPUT_GUIDE_CROSS_SINGLE}, {ID_INPUT_GUIDE_HORIZON_SINGLE}, {ID_INPUT_GUIDE_VERTICAL_SINGLE}, {ID_INPUT_GUIDE_BASEVERT_SINGLE}, {ID_INPUT_GUIDE_ANGLE_SINGLE}, {ID_INPUT_GUIDE_BASE_SINGLE}, {ID_INPUT_GUIDE_POINT_SINGLE}, {ID_INPUT_GUIDE_TATCH_SINGLE}, {ID_INPUT_GUIDE_2TATCH_SINGLE}, {0}, {ID_DELETE_GUIDE_ALL},
};
// Used by menus 103, 104 and 105; menu 106 ends before the image commands.
constexpr MenuItem kImageRotation[] = {
    {ID_RASTER_R90}, {ID_RASTER_R180}, {ID_RASTER_R270},
};
// The copy, move, rotate and draw order tables serve the two menus for a selection, 105 and 106.
constexpr MenuItem kCopy[] = {
    {ID_EDIT_COPY}, {ID_EDIT_COPY_NEW}, {ID_EDIT_COPY_FREE}, {0}, {ID_EDIT_COPY_HMIRROR}, {ID_EDIT_COPY_VMIRROR}, {ID_EDIT_COPY_2PMIRROR}, {0}, {ID_EDIT_COPY_ARRAY}, {ID_EDIT_COPY_2P}, {ID_EDIT_COPY_RATE},
};
constexpr MenuItem kMove[] = {
    {ID_EDIT_MOVE_NEW}, {ID_EDIT_MOVE_FREE}, {0}, {ID_EDIT_MOVE_HMIRROR}, {ID_EDIT_MOVE_VMIRROR}, {ID_EDIT_MOVE_2PMIRROR}, {0}, {ID_EDIT_MOVE_2P}, {ID_EDIT_MOVE_RATE},
};
constexpr MenuItem kRotateFlip[] = {
    {ID_EDIT_ROTATE}, {0}, {ID_EDIT_ROTATE_FREE}, {ID_EDIT_ROTATE_90L}, {ID_EDIT_ROTATE_90R}, {0}, {ID_EDIT_REVER_UL}, {ID_EDIT_REVER_LR}, {0}, {ID_EDIT_REVER_UL_ENT}, {ID_EDIT_REVER_LR_ENT},
};
constexpr MenuItem kDrawOrder[] = {
    {ID_DISP_ORDER_FRONT}, {ID_DISP_ORDER_END}, {ID_DISP_ORDER_ENT_FRONT}, {ID_DISP_ORDER_ENT_END},
};
// Used by the vector menus 104 and 106.
constexpr MenuItem kEndPoint[] = {
    {ID_MODIFY_POINT_MOVE}, {ID_MODIFY_POINT_MOVE_ENT}, {ID_MODIFY_POINT_MOVE_RANG}, {ID_MODIFY_POINT_MOVE_EXP}, {ID_MODIFY_POINT_MOVE_HORI}, {ID_MODIFY_POINT_MOVE_VERT},
};
constexpr MenuItem kText[] = {
    {ID_SELECT_STR_RECT}, {ID_SELECT_STR_LINE},
};
constexpr MenuItem kVectorize[] = {
    {ID_MODIFY_AREA}, {ID_MODIFY_VEC_TEXT}, {ID_EDIT_OCRTEXT},
};
// Holds the same commands as kLineVector; only ID_INPUT_RECT3P and ID_INPUT_RECT change places.
// Menu 103 alone uses this order: menu 105 takes kLineVector although it belongs to a raster
// selection. A command added to one table has to be added to the other too.
constexpr MenuItem kLineRaster[] = {
    {ID_INPUT_LINETO}, {ID_INPUT_LINE}, {ID_INPUT_LINE_PT}, {ID_INPUT_LINE_2T}, {0}, {ID_INPUT_RECTWH}, {ID_INPUT_RECT3P}, {ID_INPUT_RECT}, {ID_INPUT_POLYGON}, {0}, {ID_INPUT_PALINE},
};
constexpr MenuItem kLineVector[] = {
    {ID_INPUT_LINETO}, {ID_INPUT_LINE}, {ID_INPUT_LINE_PT}, {ID_INPUT_LINE_2T}, {0}, {ID_INPUT_RECTWH}, {ID_INPUT_RECT}, {ID_INPUT_RECT3P}, {ID_INPUT_POLYGON}, {0}, {ID_INPUT_PALINE},
};
constexpr MenuItem kSelectMode[] = {
    {ID_SELECT_RSMODE}, {0}, {ID_SELECT_SPECKLE}, {ID_SELECT_FILTERSET},
};
// kSelectMode without its separator, for menu 106; the other three view menus take the longer
// form.
constexpr MenuItem kSelectModeShort[] = {
    {ID_SELECT_RSMODE}, {ID_SELECT_SPECKLE}, {ID_SELECT_FILTERSET},
};
// For the raster menus 103 and 105. The line, arc, circle, text, rectangle and polygon selections
// are missing from kSelectVector, which serves 104 and 106.
constexpr MenuItem kSelectRaster[] = {
    {ID_SELECT_OBJECT}, {ID_SELECT_CROSS}, {ID_SELECT_LINE}, {ID_SELECT_ARC}, {ID_SELECT_CIRCLE}, {0, u"文字(&C)", kText}, {0}, {ID_SELECT_RECT}, {ID_SELECT_POLYGON}, {0}, {ID_SELECT_ALL}, {ID_SELECT_CLEAR},
};
constexpr MenuItem kSelectVector[] = {
    {ID_SELECT_OBJECT}, {ID_SELECT_CROSS}, {0}, {ID_SELECT_ALL}, {ID_SELECT_CLEAR},
};
// With nothing selected there is no cut, copy, move or delete here, only paste.
constexpr MenuItem kMenu103[] = {
    {ID_EDIT_UNDO}, {ID_EDIT_REDO}, {0}, {ID_EDIT_PASTE}, {0}, {0, u"直線入力(&L)", kLineRaster}, {0, u"円入力(&C)", kCircle}, {0, u"円弧入力(&A)", kArc}, {0, u"寸法要素(&S)", kDimension}, {0, u"寸法形状線(&D)", kDimensionShape}, {ID_INPUT_CHAR}, {ID_INPUT_POLYLINE}, {ID_INPUT_SPLINE}, {ID_INPUT_OVAL_3P}, {ID_INPUT_EARC_3P}, {ID_INPUT_FILL}, {ID_INPUT_CLOUD}, {ID_INPUT_PENSKETCH}, {0}, {0, u"ガイドライン入力(&G)", kGuide}, {0}, {0, u"選択モード(&M)", kSelectMode}, {0, u"選択(&S)", kSelectRaster}, {0}, {ID_MODIFY_RESIZE}, {0, u"イメージ回転(&I)", kImageRotation}, {ID_MODIFY_HORLINE}, {ID_MODIFY_VERTLINE},
};
constexpr MenuItem kMenu104[] = {
    {ID_EDIT_UNDO}, {ID_EDIT_REDO}, {0}, {ID_EDIT_PASTE}, {0}, {0, u"端点移動(&K)", kEndPoint}, {ID_MODIFY_ANG_PROCESS}, {ID_MODIFY_POLYLINE}, {ID_MODIFY_POLYHEIGHT}, {ID_MODIFY_POLYLINK}, {ID_MODIFY_POLYCUT}, {0}, {0, u"直線入力(&L)", kLineVector}, {0, u"円入力(&C)", kCircle}, {0, u"円弧入力(&A)", kArc}, {0, u"寸法要素(&S)", kDimension}, {0, u"寸法形状線(&D)", kDimensionShape}, {ID_INPUT_CHAR}, {ID_INPUT_POLYLINE}, {ID_INPUT_SPLINE}, {ID_INPUT_OVAL_3P}, {ID_INPUT_EARC_3P}, {ID_INPUT_FILL}, {ID_INPUT_CLOUD}, {ID_INPUT_PENSKETCH}, {0}, {0, u"ガイドライン入力(&G)", kGuide}, {0}, {0, u"選択モード(&M)", kSelectMode}, {0, u"選択(&S)", kSelectVector}, {0}, {ID_MODIFY_RESIZE}, {0, u"イメージ回転(&I)", kImageRotation}, {ID_MODIFY_HORLINE}, {ID_MODIFY_VERTLINE},
};
// The selection mode submenu has the access key N here and in menu 106, where menus 103 and 104
// use M: in these two, M belongs to 移動.
constexpr MenuItem kMenu105[] = {
    {ID_EDIT_UNDO}, {ID_EDIT_REDO}, {0}, {ID_EDIT_CUT}, {ID_EDIT_DELETE}, {0, u"コピー(&C)", kCopy}, {0, u"移動(&M)", kMove}, {ID_EDIT_PASTE}, {ID_EDIT_TRACKER}, {0, u"回転・反転(&S)", kRotateFlip}, {0}, {0, u"ベクタ表示順序(&5)", kDrawOrder}, {0, u"ベクタ化(&V)", kVectorize}, {ID_EDIT_EDGE}, {ID_MODIFY_INVERT}, {0}, {0, u"直線入力(&L)", kLineVector}, {0, u"円入力(&C)", kCircle}, {0, u"円弧入力(&A)", kArc}, {0, u"寸法要素(&S)", kDimension}, {0, u"寸法形状線(&D)", kDimensionShape}, {ID_INPUT_CHAR}, {ID_INPUT_POLYLINE}, {ID_INPUT_SPLINE}, {ID_INPUT_OVAL_3P}, {ID_INPUT_EARC_3P}, {ID_INPUT_FILL}, {ID_INPUT_CLOUD}, {ID_INPUT_PENSKETCH}, {0}, {0, u"ガイドライン入力(&G)", kGuide}, {ID_INPUT_OFFSET}, {0}, {0, u"選択モード(&N)", kSelectMode}, {0, u"選択(&S)", kSelectRaster}, {0}, {ID_MODIFY_RESIZE}, {0, u"イメージ回転(&I)", kImageRotation}, {ID_MODIFY_HORLINE}, {ID_MODIFY_VERTLINE},
};
constexpr MenuItem kMenu106[] = {
    {ID_EDIT_UNDO}, {ID_EDIT_REDO}, {0}, {ID_EDIT_CUT}, {ID_EDIT_DELETE}, {0, u"コピー(&C)", kCopy}, {0, u"移動(&M)", kMove}, {ID_EDIT_PASTE}, {ID_EDIT_TRACKER}, {0, u"回転・反転(&S)", kRotateFlip}, {ID_EDIT_PROPERTY}, {0}, {0, u"ベクタ表示順序(&5)", kDrawOrder}, {ID_EDIT_V2R}, {0}, {0, u"端点移動(&K)", kEndPoint}, {ID_MODIFY_ANG_PROCESS}, {0}, {ID_MODIFY_POLYLINE}, {ID_MODIFY_POLYHEIGHT}, {ID_MODIFY_POLYLINK}, {ID_MODIFY_POLYCUT}, {0}, {0, u"直線入力(&L)", kLineVector}, {0, u"円入力(&C)", kCircle}, {0, u"円弧入力(&A)", kArc}, {0, u"寸法要素(&S)", kDimension}, {0, u"寸法形状線(&D)", kDimensionShape}, {ID_INPUT_CHAR}, {ID_INPUT_POLYLINE}, {ID_INPUT_SPLINE}, {ID_INPUT_OVAL_3P}, {ID_INPUT_EARC_3P}, {ID_INPUT_FILL}, {ID_INPUT_CLOUD}, {ID_INPUT_PENSKETCH}, {0}, {0, u"ガイドライン入力(&G)", kGuide}, {ID_INPUT_OFFSET}, {0}, {0, u"選択モード(&N)", kSelectModeShort}, {0, u"選択(&S)", kSelectVector},
};
constexpr MenuItem kMenu109[] = {
    {ID_POLY_VERTEX_MOVE}, {ID_POLY_VERTEX_ADD}, {ID_POLY_VERTEX_DELETE}, {0}, {ID_POLY_OPEN}, {ID_POLY_CLOSE}, {0}, {ID_POLY_DIVIDE},
};
// clang-format on

QString toQString(std::u16string_view text)
{
    // A view need not end in a zero, so the length goes along with the pointer.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

// The ids are matched one by one: 107 and 108 lie within the range but have no table and give an
// empty span, which BuildContextMenu takes as "no such menu".
std::span<const MenuItem> ContextMenuItems(int32_t menu)
{
    switch (menu) {
    case 103: return kMenu103;
    case 104: return kMenu104;
    case 105: return kMenu105;
    case 106: return kMenu106;
    case 109: return kMenu109;
    default: return {};
    }
}

// Keeps the same set of ids as ContextMenuItems. An id added only there would give a filled popup
// with an empty title.
std::u16string_view ContextMenuTitle(int32_t menu)
{
    switch (menu) {
    case 103: return u"ラスタ編集";
    case 104: return u"ベクタ編集";
    case 105: return u"選択ラスタ編集";
    case 106: return u"選択ベクタ編集";
    case 109: return u"ポリライン編集メニュー";
    default: return {};
    }
}

bool IsOperationMenu(int32_t menu)
{
    return menu == 109;
}

// Returns before touching the popup when the id has no items, so a false result leaves the popup
// as the caller passed it. Otherwise the new entries are appended; entries already in the popup
// stay, because nothing clears it.
bool BuildContextMenu(QMenu& popup, int32_t menu, uint32_t repeat, std::u16string_view repeatText,
                      const std::function<void(uint32_t command)>& onCommand)
{
    const std::span<const MenuItem> items = ContextMenuItems(menu);
    if (items.empty())
        return false;
    popup.setTitle(toQString(ContextMenuTitle(menu)));
    // A repeat of 0 means there is no command to repeat; repeatText is then ignored and the
    // separator is left out too, so the menu doesn't begin with a line.
    if (repeat != 0) {
        QAction* again = popup.addAction(toQString(repeatText));
        // The action carries its command id as data, so code that walks the popup's actions can
        // tell which command this one stands for.
        again->setData(repeat);
        // The lambda copies onCommand and repeat, because the click comes after this function's
        // parameters may be gone. With the action itself as context, the connection ends when the
        // popup deletes the action.
        QObject::connect(again, &QAction::triggered, again,
                         [onCommand, repeat] { onCommand(repeat); });
        popup.addSeparator();
    }
    AddMenuItems(popup, items, onCommand);
    return true;
}
