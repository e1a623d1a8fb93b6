#include "document/doc_open.h"

#include "document/aux_programs.h"

int IsMultiPagePdf(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))
        return 0;
    return RunAuxProgram(kPdfPageProgram, {path.string()}) > 1 ? 1 : 0;
}
