#include "environment/work_files.h"

#include "platform/text.h"

std::filesystem::path WorkFolder;

std::filesystem::path MakeWorkFilePath(const std::u16string& name)
{
    return WorkFolder / toUtf8(name);
}
