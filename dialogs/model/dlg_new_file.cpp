#include "dialogs/model/dlg_new_file.h"

#include <string>

void CDlgNewFile::DoDataExchange(DataExchange& dx)
{
    dx.RangeDouble("dpi", settings.dpi, kMinDpi, kMaxDpi);
    dx.Choice("paper", settings.paperIndex);
    dx.Choice("userWidth", settings.userWidth);
    dx.Choice("userHeight", settings.userHeight);
    dx.Choice("orientation", settings.orientation);
    for (int i = 0; i < 4; ++i)
        dx.Number("margin." + std::to_string(i), settings.margins[i]);
    dx.Choice("scaleNumerator", settings.scaleNumerator);
    dx.Choice("scaleDenominator", settings.scaleDenominator);
}
