/*
 * Edits the folder presets kept in the option INI: the constructor loads them into the pages, the
 * exchange moves their texts, and OK checks the pages before it writes the first preset. Presets
 * count from 1 in field names and in the INI, but pages is indexed from 0. Each page remembers its
 * last accepted picture, which replaces a refused one.
 */
#include "dialogs/model/dlg_set_dir.h"

#include <fstream>

#include "environment/ck_profile_tm_option.h"
#include "platform/ui.h"

namespace {

std::string numbered(const char* field, int32_t n)
{
    return field + std::to_string(n);
}

std::u16string withPath(std::u16string_view text, std::u16string_view path)
{
    std::u16string out(text);
    // The text must contain %s, otherwise find gives npos and replace throws. Only the first one
    // is replaced, so a %s within the path stays.
    out.replace(out.find(u"%s"), 2, path);
    return out;
}

bool isBmpName(std::u16string_view path)
{
    const size_t dot = path.rfind(u'.');
    // The dot and exactly three characters: "a.bmp" has size 5 and its dot at 1, which makes 4.
    if (dot == std::u16string_view::npos || path.size() - dot != 4)
        return false;
    std::u16string extension(path.substr(dot + 1));
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return extension == u"bmp";
}

} // namespace

CDlgSetDir::CDlgSetDir(std::filesystem::path ini, std::filesystem::path current)
    : CjxDialog(DialogKind::SetDir), optionIni(std::move(ini)), currentFolder(std::move(current))
{
    InitPages();
}

void CDlgSetDir::InitPages()
{
    for (int32_t n = 1; n <= kUserFolderCount; ++n) {
        CPagSetDir& page = pages[n - 1];
        page.preset = LoadUserFolderPreset(optionIni, n);
        // The loaded picture counts as accepted unchecked, so a file deleted since then does not
        // block OK while its text is unchanged.
        page.acceptedPicture = page.preset.picture;
    }
}

void CDlgSetDir::DoDataExchange(DataExchange& dx)
{
    for (int32_t n = 1; n <= kUserFolderCount; ++n) {
        UserFolderPreset& preset = pages[n - 1].preset;
        dx.Text(numbered("name", n), preset.name);
        dx.Text(numbered("folder", n), preset.folder);
        dx.Text(numbered("picture", n), preset.picture);
    }
}

bool CDlgSetDir::ValidatePage(int32_t n)
{
    CPagSetDir& page = pages[n - 1];
    // The size counts UTF-16 units. The cut name is kept, so the next OK gets past this check.
    if (page.preset.name.size() > kPresetNameLimit) {
        page.preset.name.resize(kPresetNameLimit);
        (void)ui().messageBox(kPresetNameTooLong, u"", MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    const std::u16string& picture = page.preset.picture;
    if (picture == page.acceptedPicture || picture.empty()) {
        page.acceptedPicture = picture;
        return true;
    }
    // Existence is tested before the extension, so a missing "x.png" is reported as missing.
    std::u16string refusal;
    if (!std::ifstream(std::filesystem::path(picture), std::ios::binary))
        refusal = withPath(kPictureMissing, picture);
    else if (!isBmpName(picture))
        refusal = withPath(kPictureNotBmp, picture);
    if (refusal.empty()) {
        page.acceptedPicture = picture;
        return true;
    }
    (void)ui().messageBox(refusal, u"", MessageButtons::Ok, MessageIcon::Warning);
    page.preset.picture = page.acceptedPicture;
    return false;
}

bool CDlgSetDir::OnOK()
{
    for (int32_t n = 1; n <= kUserFolderCount; ++n)
        if (!ValidatePage(n))
            return false;
    const CkProfileTmOption profile(optionIni);
    bool written = true;
    for (int32_t n = 1; n <= kUserFolderCount; ++n) {
        const UserFolderPreset& preset = pages[n - 1].preset;
        // The write stands left of && so that a failed preset does not keep the later ones from
        // being written.
        written = profile.WriteUserFolder(n, preset.folder, preset.name, preset.picture) && written;
    }
    if (!written)
        (void)ui().messageBox(u"ファイルを保存することができません", u"", MessageButtons::Ok,
                              MessageIcon::Error);
    return true;
}

int CDlgSetDir::OnButton(std::string_view button)
{
    if (button.size() == 8 && button.substr(0, 7) == "current") {
        // "current3" gives 3; a last character outside the page numbers changes nothing.
        const int32_t n = button[7] - '0';
        if (n >= 1 && n <= kUserFolderCount)
            pages[n - 1].preset.folder = currentFolder.u16string();
    }
    return kKeepOpen;
}
