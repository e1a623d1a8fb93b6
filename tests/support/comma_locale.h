// The numbers of a German or French locale, whose decimal mark is a comma,
// for the life of a scope. localedef compiles a locale of numbers only
// into a scratch folder that LOCPATH names, so no locale need be installed
// on the machine; without localedef an installed de_DE.UTF-8 serves.
#pragma once

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/process.h"
#include "support/scratch_folder.h"

class CommaLocale {
public:
    CommaLocale()
    {
        if (const char* path = std::getenv("LOCPATH"))
            previousPath_ = path;
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        const std::filesystem::path source = folder_ / "comma.def";
        putFileBytes(source, "LC_NUMERIC\n"
                             "decimal_point \"<U002C>\"\n"
                             "thousands_sep \"<U002E>\"\n"
                             "grouping 3;3\n"
                             "END LC_NUMERIC\n");
        // -c: the other categories are left out on purpose, which localedef
        // reports with exit status 1 while it still writes the locale.
        (void)runProcess({"localedef", "-c", "-i", source.string(), "-f", "ANSI_X3.4-1968",
                          (folder_ / "comma").string()},
                         {}, {folder_ / "out.txt", folder_ / "err.txt"});
        ::setenv("LOCPATH", folder_.path().c_str(), 1);
        if (!std::setlocale(LC_NUMERIC, "comma")) {
            restorePath();
            (void)std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        }
        active_ = std::string(std::localeconv()->decimal_point) == ",";
    }
    ~CommaLocale()
    {
        (void)std::setlocale(LC_NUMERIC, previous_.c_str());
        restorePath();
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Whether the C library now writes "1,5".
    bool active() const { return active_; }

private:
    void restorePath()
    {
        if (previousPath_)
            ::setenv("LOCPATH", previousPath_->c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }

    ScratchFolder folder_;
    std::string previous_;
    std::optional<std::string> previousPath_;
    bool active_ = false;
};
