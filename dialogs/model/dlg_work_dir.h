// The work folder chosen with the work-folder command (33814).
//
//   ApplyWorkFolder   the chosen folder, ending with a separator, becomes
//                     the work folder ("WorkDirectory") and is written to
//                     the settings at once
#pragma once

#include <filesystem>
#include <string_view>

#include "environment/option_values.h"

// Nothing for an empty choice. False when the settings write failed (the
// running program has the folder all the same).
[[nodiscard]] bool ApplyWorkFolder(std::u16string_view chosen, OptionValues& o,
                                   const std::filesystem::path& optionIni);
