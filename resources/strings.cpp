/*
 * Answers text lookups by command id from two constant tables, one of menu captions and one of
 * prompts with tooltips. Both public functions hand their own table to the same search, so an id
 * can have a caption but no prompt, as ID_FILE_NEW does. Nothing here changes at run time, so
 * calls may come in any order.
 */
#include "resources/strings.h"

#include <span>

#include "resources/command_ids.h"

namespace {

struct Text {
    uint32_t id;
    // Views a string literal, which lives as long as the program, so returned texts stay valid
    // without a copy.
    std::u16string_view text;
};

// Rows need no sorting, but a repeated id still compiles and only its first row is found.
constexpr Text kMenuTexts[] = {
    {ID_FILE_NEW, u"新規作成(&N)..."},
    {ID_FILE_OPEN, u"開く(&O)..."},
    {ID_FILE_CLOSE, u"閉じる(&C)"},
    {ID_FILE_CLOSEALL, u"全て閉じる(&T)"},
    {ID_FILE_SAVE, u"上書き保存(&S)"},
    {ID_FILE_SAVE_AS, u"名前を付けて保存(&A)..."},
    {ID_CONVERT_SINGLE, u"単一(&S)..."},
    {ID_SAVE_TMP, u"作業状態の保存(&B)"},
    {ID_LOAD_TMP, u"作業状態の復帰(&E)"},
    {ID_FILE_PRINT_SETUP, u"プリンタの設定(&R)..."},
    {ID_RASTBATCH_EDIT, u"ラスタバッチ処理(&L)"},
    {CMD_FILE_MRU_FILE1, u"最新のファイル"},
    {ID_APP_EXIT, u"終了(&X)"},
    {ID_EDIT_ROTATE_90L, u"左90度回転(&L)"},
    {ID_EDIT_ROTATE_90R, u"右90度回転(&R)"},
    {ID_EDIT_REVER_UL, u"上下反転(&U)"},
    {ID_EDIT_REVER_LR, u"左右反転(&T)"},
    {ID_EDIT_REVER_UL_ENT, u"要素・上下反転(&M)"},
    {ID_EDIT_REVER_LR_ENT, u"要素・左右反転(&N)"},
    {CMD_SELECT_ADD_MODE, u"追加選択(&A)"},
    {CMD_SELECT_REMOVE_MODE, u"除去選択(&R)"},
    {CMD_SELECT_CUT_MODE, u"選択切り取り(&C)"},
    {ID_SELECT_RSMODE, u"ラスタ選択(&R)"},
    {ID_SELECT_SPECKLE, u"フィルタ(&F)"},
    {CMD_POINT_MODE_FIRST, u"自由点(&F)"},
    {CMD_POINT_MODE_EXISTING, u"既存点(&E)"},
    {CMD_POINT_MODE_INTERSECTION, u"交点(&I)"},
    {CMD_POINT_MODE_LAST, u"要素上点(&O)"},
    {ID_EDIT_UNDO, u"アンドゥ(&U)"},
    {ID_EDIT_REDO, u"リドゥ(&Y)"},
    {ID_EDIT_CUT, u"切り取り(&T)"},
    {ID_EDIT_COPY, u"コピー(&C)"},
    {ID_EDIT_PASTE, u"貼り付け(&P)"},
    {ID_EDIT_DELETE, u"削除(&X)"},
    {ID_SELECT_ALL, u"全て選択(&A)"},
    {ID_SELECT_CLEAR, u"全解除(&L)"},
    {CMD_SELECT_VIEWER_AREA, u"ビューア領域選択"},
    {ID_MODIFY_AREA, u"図形(&F)"},
    {ID_RASTER_R90, u"90°(&Q)"},
    {ID_RASTER_R180, u"180°(&H)"},
    {ID_RASTER_R270, u"270°(&T)"},
    {ID_EDIT_V2R, u"ラスタ化(&R)"},
    {ID_EDIT_EDGE, u"エッジ編集(&D)"},
    {ID_MODIFY_INVERT, u"白黒反転(&4)"},
    {ID_MODIFY_RESIZE, u"全サイズ変更(&A)..."},
    {ID_ZOOM_ALL, u"全表示(&A)"},
    {ID_ZOOM_IN, u"拡大(&I)"},
    {ID_ZOOM_OUT, u"縮小(&O)"},
    {ID_VIEW_REDRAW, u"再表示(&R)"},
    {ID_VIEW_GUIDE, u"ガイドラインの表示(&G)"},
    {ID_VIEW_STATUS_BAR, u"ステータス バー(&S)"},
    {CMD_VIEW_FULL_SCREEN, u"全画面表示(&F)"},
    {ID_WINDOW_CASCADE, u"重ねて表示(&C)"},
    {ID_WINDOW_TILE_HORZ, u"並べて表示(&T)"},
    {ID_WINDOW_ARRANGE, u"アイコンの整列(&A)"},
    {ID_WEB_UPDATE, u"製品アップデート(&U)"},
    {ID_WEB_BRELLOW, u"BrellowWebページ(&M)"},
    {ID_APP_ABOUT, u"バージョン情報(Tessmarline) (&A)..."},
};

// Entries are stored unsplit: ID_EDIT_V2R has a tooltip after its "\n", while CMD_SELECT_ADD_MODE
// has no "\n" and so no tooltip.
constexpr Text kStrings[] = {
    {ID_CONVERT_SINGLE, u"作業中のファイルをベクタ変換して保存します\n単一出力"},
    {CMD_SELECT_ADD_MODE, u"追加選択モードを選択します"},
    {CMD_SELECT_REMOVE_MODE, u"除去選択モードのON/OFFの設定を行います"},
    {CMD_SELECT_CUT_MODE, u"図形を選択し、切り取りします"},
    {CMD_POINT_MODE_FIRST, u"ポイントモードを変更します\n自由点"},
    {CMD_POINT_MODE_EXISTING, u"ポイントモードを変更します\n既存点"},
    {CMD_POINT_MODE_INTERSECTION, u"ポイントモードを変更します\n交点"},
    {CMD_POINT_MODE_LAST, u"ポイントモードを変更します\n要素上点"},
    {CMD_SELECT_VIEWER_AREA,
     u"現在のビューア、即ち可見部の領域内のラスタデータを選択します\nビューア領域選択"},
    {ID_MODIFY_AREA, u"選択されたラスタデータをベクタ化します\nベクタ化－図形"},
    {ID_EDIT_V2R, u"選択されたベクタデータをラスタ化します\nラスタ化"},
    {ID_EDIT_EDGE, u"選択ラスタデータをエッジ編集します\nエッジ編集"},
};

// Scans from the front and stops at the first match; the span lets tables of different lengths
// share it.
std::u16string_view find(std::span<const Text> table, uint32_t id)
{
    for (const Text& t : table)
        if (t.id == id)
            return t.text;
    // No row holds an empty text, so an empty result means the id is not in that table.
    return {};
}

} // namespace

std::u16string_view MenuText(uint32_t command)
{
    return find(kMenuTexts, command);
}

std::u16string_view LoadString(uint32_t id)
{
    // Returns prompt and tooltip as one text; separating them at the "\n" is left to the caller.
    return find(kStrings, id);
}
