#include "app/main/exchange_commands.h"

#include "app/main_frame.h"
#include "exchange/single_output.h"

void AddExchangeCommands(CMainFrame& frame)
{
    frame.AddCommand(
        ID_CONVERT_SINGLE, [] { OnConvertSingle(); },
        [&frame] { return OnUpdateConvertSingle(frame.started); });
}
