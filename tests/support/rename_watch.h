// A look at the disk at the moment a file takes its name: a check run
// before every rename the process makes (std::rename and
// std::filesystem::rename both reach the C library's rename, which the
// test program's own definition stands in for). What stands there then is
// what a kill at that moment would leave, and a check may also act as
// another process would at that moment.
#pragma once

#include <filesystem>
#include <functional>

class RenameWatch {
public:
    using Check =
        std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
    explicit RenameWatch(Check check);
    ~RenameWatch();
    RenameWatch(const RenameWatch&) = delete;
    RenameWatch& operator=(const RenameWatch&) = delete;

    // How many renames the check saw.
    int calls() const { return calls_; }

private:
    friend struct RenameWatchAccess;
    Check check_;
    int calls_ = 0;
};
