// The folder preset sheet "フォルダ設定": five pages, one a preset of the
// file dialogs' folder buttons.
//
//   CDlgSetDir       the model: the five presets, checked on OK and then
//                    written to the option INI
//   CPagSetDir       one page: name, folder, picture and the picture last
//                    accepted
//
// Fields, n = 1 … 5: "name<n>" (at most 14 characters), "folder<n>",
// "picture<n>" (a BMP file or empty). Buttons "current<n>" set the folder
// to the calling dialog's current folder. Cancel writes nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "dialogs/model/file_dialog_new.h"
#include "dialogs/model/jx_dialog.h"

inline constexpr std::u16string_view kSetDirCaption = u"フォルダ設定";
inline constexpr size_t kPresetNameLimit = 14;
inline constexpr std::u16string_view kPresetNameTooLong =
    u"入力文字列の最大長は14文字(半角)までです。\n文字列を最大サイズに切り詰めます。";
inline constexpr std::u16string_view kPictureMissing =
    u"%s\nこのﾌｧｲﾙが見つかりません。\n\nﾊﾟｽとﾌｧｲﾙ名を確認してください。";
inline constexpr std::u16string_view kPictureNotBmp =
    u"%s\nこのﾌｧｲﾙの拡張子は\n設定された拡張子と異なります。";

struct CPagSetDir {
    UserFolderPreset preset;
    std::u16string acceptedPicture; // the picture text last accepted
};

class CDlgSetDir : public CjxDialog {
public:
    CDlgSetDir(std::filesystem::path optionIni, std::filesystem::path currentFolder);

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgSetDir>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    // Checks every page, then writes the presets; false keeps it open.
    bool OnOK() override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view /*button*/) const override { return true; }

    // Loads preset n into page n.
    void InitPages();
    // The page's checks: a long name is cut (and said so), a changed
    // picture must be a readable BMP file or return to the last accepted
    // one. False when the page may not be left.
    bool ValidatePage(int32_t n);

    std::filesystem::path optionIni;
    std::filesystem::path currentFolder;
    CPagSetDir pages[kUserFolderCount];
};
