/*
 * Runs an installed helper program to its end and turns the outcome into one number. The time
 * limits are one setting shared by the whole process, which SetAuxProgramTimeouts replaces for the
 * runs that start later.
 */
#include "document/aux_programs.h"

#include <cstdio>

#include "environment/install_folder.h"
#include "platform/process.h"

namespace {

AuxTimeouts& timeouts()
{
    static AuxTimeouts current;
    return current;
}

} // namespace

int RunAuxProgram(const char* program, const std::vector<std::string>& args, AuxWait wait)
{
    // A full path keeps PATH out of it: only the installed program runs.
    std::vector<std::string> argv;
    argv.reserve(args.size() + 1);
    argv.push_back((InstallFolder() / program).string());
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.timeout = wait == AuxWait::User ? timeouts().user : timeouts().work;
    const ProcessResult result = runProcess(argv, options);
    // Only an exited program has an exit code; -1 lies outside 0 to 255, so callers can tell the
    // two apart.
    if (result.outcome != ProcessResult::Outcome::Exited) {
        std::fprintf(stderr, "%s: %s\n", program, describe(result).c_str());
        return -1;
    }
    return result.exitCode;
}

AuxTimeouts SetAuxProgramTimeouts(const AuxTimeouts& next)
{
    const AuxTimeouts previous = timeouts();
    timeouts() = next;
    return previous;
}
