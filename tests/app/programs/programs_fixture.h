// The fixture of the auxiliary-program tests: a work folder, and a
// temporary folder of its own (TMPDIR, for this process and the programs
// it starts) that must be empty again when each test ends, so that every
// private folder the programs made is seen to be removed.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/app/programs/programs_support.h"
#include "tests/support/qt_application.h"

namespace programs_test {

class ProgramsTest : public ::testing::Test {
protected:
    ScratchFolder work, temp, own; // own: the tests' logs and fake tools
    std::optional<std::string> savedTmpdir, savedRuntime;

    static std::optional<std::string> variable(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    void SetUp() override
    {
        TestApplication();
        ASSERT_FALSE(work.path().empty());
        ASSERT_FALSE(temp.path().empty());
        savedTmpdir = variable("TMPDIR");
        savedRuntime = variable("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", temp.path().c_str(), 1);
        // Qt makes its runtime folder in TMPDIR when it is told of none.
        ::setenv("XDG_RUNTIME_DIR", own.path().c_str(), 1);
    }
    void TearDown() override
    {
        restore("TMPDIR", savedTmpdir);
        restore("XDG_RUNTIME_DIR", savedRuntime);
        EXPECT_TRUE(namesIn(temp.path()).empty()) << "a temporary folder was left behind";
    }

    static std::filesystem::path program(const char* name)
    {
        return std::filesystem::path(TM_PROGRAMS_DIR) / name;
    }
    ProgramRun run(const char* name, const std::vector<std::string>& args)
    {
        return runProgram(program(name), args, own / "stderr.txt");
    }
    // A stand-in for an outside tool: a shell script started directly.
    std::string fakeTool(const std::string& name, const std::string& body)
    {
        const std::filesystem::path path = own / name;
        putFileBytes(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path.string();
    }
};

} // namespace programs_test
