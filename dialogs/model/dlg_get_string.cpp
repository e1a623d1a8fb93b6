#include "dialogs/model/dlg_get_string.h"

#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/text_settings.h"

LogFont RecognitionFont()
{
    LogFont f;
    f.height = 10;
    f.weight = 400;
    f.charSet = 128;
    SetRecognitionFontBytes(f);
    f.setFaceName(u"ＭＳ ゴシック");
    return f;
}

void SetRecognitionFontBytes(LogFont& font)
{
    font.outPrecision = 0;
    font.clipPrecision = 0;
    font.quality = 1;
    font.pitchAndFamily = 1;
}

CDlgGetString::CDlgGetString()
    : CjxDialog(DialogKind::GetString), font(RecognitionFont()),
      size(textSettings().lastTypedSizeMm), fixedSize(textSettings().recognitionFixedSize)
{
    // A remembered size out of range (an older start's) would make the
    // box refuse itself the moment it is switched on.
    if (!(size >= 0 && size <= kMaxSizeMm))
        size = TextSettings{}.lastTypedSizeMm;
}

void CDlgGetString::SetCounter(int32_t number, int32_t count)
{
    const std::string s = std::to_string(number) + "/" + std::to_string(count);
    counter.assign(s.begin(), s.end());
}

void CDlgGetString::DoDataExchange(DataExchange& dx)
{
    if (!DDX_LimitedText(dx, "text", text, kMaxTextLength))
        return;
    std::u16string shownCounter = counter;
    dx.Text("counter", shownCounter);
    dx.Check("fixedSize", fixedSize);
    // A size that is off is not a size: only the box that is on is read
    // and checked.
    if (dx.Saving() && !fixedSize)
        return;
    if (!DDX_CalcDoubleWithin(dx, "size", size, 0, kMaxSizeMm))
        return;
    // Only a size in range is remembered: the next string's dialog must
    // not open on a value its own OK would refuse.
    textSettings().lastTypedSizeMm = size;
}

bool CDlgGetString::FieldEnabled(std::string_view field) const
{
    if (field == "size")
        return fixedSize;
    return true;
}

int CDlgGetString::OnButton(std::string_view button)
{
    TextSettings& settings = textSettings();
    if (button == "stop")
        return kIdStop;
    if (button == "fixedSize") {
        settings.fixedSize = fixedSize;
        settings.recognitionFixedSize = fixedSize;
    } else if (button == "font") {
        // The size box only while sizes are fixed: the size is then typed
        // here in millimetres.
        CDlgFont dialog(font, 0, settings.fixedSize);
        if (dialogHost().Show(dialog) == kIdOk)
            font = dialog.font;
        SetRecognitionFontBytes(font);
    }
    return kKeepOpen;
}

bool CDlgGetString::OnOK()
{
    if (text.empty())
        return false; // the face puts the focus back into the text
    textSettings().fixedSizeMm = size;
    return true;
}
