/*
 * One TextSettings, built on first use, is handed out by reference; a reset assigns into it, so
 * held references stay valid.
 */
#include "dialogs/model/text_settings.h"

LogFont DefaultTextDialogFont()
{
    LogFont font;
    font.height = 10;
    font.weight = 400;
    font.charSet = 128; // Shift-JIS
    font.quality = 1;
    font.pitchAndFamily = 1;
    font.setFaceName(u"ＭＳ ゴシック");
    return font;
}

TextSettings& textSettings()
{
    static TextSettings settings;
    return settings;
}

void ResetTextSettings()
{
    textSettings() = TextSettings{};
}
