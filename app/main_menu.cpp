#include "app/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"

namespace {

constexpr MenuItem kFileMenu[] = {
    {CMD_FILE_NEW, u"新規作成(&N)..."},
    {CMD_FILE_OPEN, u"開く(&O)..."},
    {CMD_CLOSE, u"閉じる(&C)"},
    {CMD_FILE_CLOSE_ALL, u"全て閉じる(&T)"},
    {0, u""},
    {CMD_FILE_SAVE, u"上書き保存(&S)"},
    {CMD_FILE_SAVE_AS, u"名前を付けて保存(&A)..."},
    {0, u""},
    {CMD_CONVERT_SINGLE, u"単一(&S)...", u"作業中のファイルをベクタ変換して保存します\n単一出力"},
    {0, u""},
    {CMD_SAVE_TMP, u"作業状態の保存(&B)"},
    {CMD_LOAD_TMP, u"作業状態の復帰(&E)"},
    {0, u""},
    {CMD_FILE_PRINT_SETUP, u"プリンタの設定(&R)..."},
    {CMD_RASTBATCH_EDIT, u"ラスタバッチ処理(&L)"},
    {0, u""},
    {CMD_FILE_MRU_FILE1, u"最新のファイル"},
    {0, u""},
    {CMD_APP_EXIT, u"終了(&X)"},
};

// Rotate and mirror act on the selection of either mode.
constexpr MenuItem kRotateMenu[] = {
    {CFsDoc::CMD_TURN_LEFT, u"左90度回転(&L)"},
    {CFsDoc::CMD_TURN_RIGHT, u"右90度回転(&R)"},
    {0, u""},
    {CFsDoc::CMD_FLIP_VERTICAL, u"上下反転(&U)"},
    {CFsDoc::CMD_FLIP_HORIZONTAL, u"左右反転(&T)"},
    {0, u""},
    {CFsDoc::CMD_MIRROR_VERTICAL, u"要素・上下反転(&M)"},
    {CFsDoc::CMD_MIRROR_HORIZONTAL, u"要素・左右反転(&N)"},
};

constexpr MenuItem kSelectModeMenu[] = {
    {CMD_SELECT_ADD_MODE, u"追加選択(&A)", u"追加選択モードを選択します"},
    {CMD_SELECT_REMOVE_MODE, u"除去選択(&R)", u"除去選択モードのON/OFFの設定を行います"},
    {CMD_SELECT_CUT_MODE, u"選択切り取り(&C)", u"図形を選択し、切り取りします"},
};

constexpr MenuItem kPointModeMenu[] = {
    {CMD_POINT_MODE_FIRST, u"自由点(&F)", u"ポイントモードを変更します\n自由点"},
    {CMD_POINT_MODE_FIRST + 1, u"既存点(&E)", u"ポイントモードを変更します\n既存点"},
    {CMD_POINT_MODE_FIRST + 2, u"交点(&I)", u"ポイントモードを変更します\n交点"},
    {CMD_POINT_MODE_LAST, u"要素上点(&O)", u"ポイントモードを変更します\n要素上点"},
};

constexpr MenuItem kEditMenu[] = {
    {CMD_EDIT_UNDO, u"アンドゥ(&U)"},
    {CMD_EDIT_REDO, u"リドゥ(&Y)"},
    {0, u""},
    {CMD_EDIT_CUT, u"切り取り(&T)"},
    {CMD_EDIT_COPY, u"コピー(&C)"},
    {CMD_EDIT_PASTE, u"貼り付け(&P)"},
    {CMD_EDIT_DELETE, u"削除(&X)"},
    {0, u""},
    {0, u"回転・反転(&S)", u"", kRotateMenu},
    {0, u""},
    {CMD_SELECT_ALL, u"全て選択(&A)"},
    {CMD_SELECT_CLEAR, u"全解除(&L)"},
    {CMD_SELECT_VIEWER_AREA, u"ビューア領域選択",
     u"現在のビューア、即ち可見部の領域内のラスタデータを選択します\nビューア領域選択"},
    {0, u""},
    {0, u"選択モード(&M)", u"", kSelectModeMenu},
    {0, u"ポイントモード(&O)", u"", kPointModeMenu},
};

constexpr MenuItem kVectorizeMenu[] = {
    {CFsDoc::CMD_MODIFY_AREA, u"図形(&F)",
     u"選択されたラスタデータをベクタ化します\nベクタ化－図形"},
};

constexpr MenuItem kImageTurnMenu[] = {
    {CMD_RASTER_R90, u"90°(&Q)"},
    {CMD_RASTER_R180, u"180°(&H)"},
    {CMD_RASTER_R270, u"270°(&T)"},
};

// The conversions between raster and vectors and the edits of whole images.
constexpr MenuItem kRasterMenu[] = {
    {0, u"ベクタ化(&V)", u"", kVectorizeMenu},
    {CFsDoc::CMD_EDIT_V2R, u"ラスタ化(&R)", u"選択されたベクタデータをラスタ化します\nラスタ化"},
    {CFsDoc::CMD_EDIT_EDGE, u"エッジ編集(&D)", u"選択ラスタデータをエッジ編集します\nエッジ編集"},
    {CMD_MODIFY_INVERT, u"白黒反転(&4)"},
    {0, u""},
    {CMD_RESIZE_ALL, u"全サイズ変更(&A)..."},
    {0, u"イメージ回転(&I)", u"", kImageTurnMenu},
};

constexpr MenuItem kViewMenu[] = {
    {CMD_ZOOM_ALL_VIEW, u"全表示(&A)"},
    {CMD_ZOOM_IN, u"拡大(&I)"},
    {CMD_ZOOM_OUT, u"縮小(&O)"},
    {CMD_VIEW_REDRAW, u"再表示(&R)"},
    {CMD_VIEW_GUIDE, u"ガイドラインの表示(&G)"},
    {0, u""},
    {CMD_VIEW_STATUS_BAR, u"ステータス バー(&S)"},
    {CMD_VIEW_FULL_SCREEN, u"全画面表示(&F)"},
};

constexpr MenuItem kWindowMenu[] = {
    {CMD_WINDOW_CASCADE, u"重ねて表示(&C)"},
    {CMD_WINDOW_TILE_HORZ, u"並べて表示(&T)"},
    {CMD_WINDOW_ARRANGE, u"アイコンの整列(&A)"},
};

constexpr MenuItem kHelpMenu[] = {
    {CMD_WEB_UPDATE, u"製品アップデート(&U)"},
    {CMD_WEB_BRELLOW, u"BrellowWebページ(&M)"},
    {0, u""},
    {CMD_APP_ABOUT, u"バージョン情報(Tessmarline) (&A)..."},
};

constexpr TopMenu kMenus[] = {
    {u"ファイル(&F)", kFileMenu}, {u"編集(&E)", kEditMenu},         {u"表示(&V)", kViewMenu},
    {u"ラスタ(&R)", kRasterMenu}, {u"ウィンドウ(&W)", kWindowMenu}, {u"ヘルプ(&H)", kHelpMenu},
};

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

void addItems(QMenu& menu, std::span<const MenuItem> items,
              const std::function<void(uint32_t command)>& onCommand)
{
    for (const MenuItem& item : items) {
        if (!item.items.empty()) {
            QMenu* sub = menu.addMenu(toQString(item.text));
            addItems(*sub, item.items, onCommand);
            continue;
        }
        if (item.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(toQString(item.text));
        action->setData(item.command);
        if (!item.status.empty()) {
            const std::u16string_view status = item.status;
            const size_t tip = status.find(u'\n');
            action->setStatusTip(toQString(status.substr(0, tip)));
            if (tip != std::u16string_view::npos)
                action->setToolTip(toQString(status.substr(tip + 1)));
        }
        const uint32_t command = item.command;
        QObject::connect(action, &QAction::triggered, action,
                         [onCommand, command] { onCommand(command); });
    }
}

} // namespace

const std::span<const TopMenu> kMainMenu{kMenus};

void BuildMainMenu(QMenuBar& bar, const std::function<void(uint32_t command)>& onCommand)
{
    for (const TopMenu& top : kMainMenu)
        addItems(*bar.addMenu(toQString(top.text)), top.items, onCommand);
}

uint32_t CommandOf(const QAction& action)
{
    const QVariant data = action.data();
    return data.isValid() ? data.toUInt() : 0;
}
