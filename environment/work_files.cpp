#include "environment/work_files.h"

#include "environment/option_values.h"
#include "platform/text.h"

std::filesystem::path MakeWorkFilePath(const std::u16string& name)
{
    return Options().WorkFolder / toUtf8(name);
}
