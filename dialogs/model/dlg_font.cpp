/*
 * Moves a font's face, styles and height to and from the dialog's boxes, where a save puts back
 * the face and styles of disabled boxes and leaves a disabled size out, so FieldEnabled settles
 * what can change.
 */
#include "dialogs/model/dlg_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kBold = 700, kNormal = 400;

void exchangeFlag(DataExchange& dx, std::string_view field, uint8_t& flag)
{
    bool on = flag != 0;
    dx.Check(field, on);
    flag = on ? 1 : 0;
}

} // namespace

void CDlgFont::DoDataExchange(DataExchange& dx)
{
    // A disabled box shows the font's value and gives nothing back.
    const LogFont before = font;
    std::u16string face(font.face());
    dx.Text("face", face);
    if (dx.Saving() && !face.empty())
        font.setFaceName(face);

    bool bold = font.weight >= kBold;
    dx.Check("bold", bold);
    // A weight already on the right side of the check is kept: 900 stays 900 when bold and 300
    // stays 300 when not, while 900 unchecked becomes 400.
    if (dx.Saving())
        font.weight = bold ? std::max(font.weight, kBold) : std::min(font.weight, kNormal);
    exchangeFlag(dx, "italic", font.italic);
    exchangeFlag(dx, "underline", font.underline);
    exchangeFlag(dx, "strikeOut", font.strikeOut);

    double size = std::abs(font.height);
    if (FieldEnabled("size"))
        dx.RangeDouble("size", size, 1, 10000);
    // A failed exchange leaves the height as it was; otherwise the sign survives the edit, so -13
    // shows as 13 and a typed 15.6 is stored as -16.
    if (dx.Saving() && !dx.Failed() && FieldEnabled("size")) {
        const int32_t h = static_cast<int32_t>(std::lround(size));
        font.height = font.height < 0 ? -h : h;
    }

    if (!dx.Saving())
        return;
    if (!FieldEnabled("face"))
        font.faceName = before.faceName;
    if (!FieldEnabled("bold")) {
        font.weight = before.weight;
        font.italic = before.italic;
        font.underline = before.underline;
        font.strikeOut = before.strikeOut;
    }
}

bool CDlgFont::FieldEnabled(std::string_view field) const
{
    if (field == "face")
        return (flagWord & kNoFace) == 0;
    if (field == "bold" || field == "italic" || field == "underline" || field == "strikeOut")
        return (flagWord & kNoStyle) == 0;
    if (field == "size")
        return (flagWord & kNoSize) == 0 && !hideSize;
    return true;
}
