// The auxiliary programs that convert PDF pages, let the user pick a PDF
// page and manage the pages of TIFF files. They lie in the install folder
// (environment/install_folder.h), are started with an argument vector,
// never through a shell, and answer with their exit code (0 to 255).
//
//   RunAuxProgram         runs one and returns its exit code; -1 when it
//                         could not be started, was killed or ran out of
//                         time (it is then ended with what it started)
//   SetAuxProgramTimeouts the time limits (tests shorten them); returns the
//                         previous ones
//
// Numbers are passed as the program expects them ("%f" or "%d"), file
// names verbatim. A program's output files are the caller's to check.
#pragma once

#include <chrono>
#include <string>
#include <vector>

inline constexpr char kPdfPageProgram[] = "Vellpage64";    // PDF pages to TIFF, TIFF to PDF
inline constexpr char kPdfPickProgram[] = "Vellpick";      // the user picks a PDF page
inline constexpr char kTiffManagerProgram[] = "TmTIFFMGR"; // TIFF pages: finish, pick, merge

// Converting runs unattended; a choice waits for the user.
enum class AuxWait { Work, User };

struct AuxTimeouts {
    std::chrono::milliseconds work{std::chrono::minutes(10)};
    std::chrono::milliseconds user{std::chrono::hours(2)};
};

[[nodiscard]] int RunAuxProgram(const char* program, const std::vector<std::string>& args,
                                AuxWait wait = AuxWait::Work);
AuxTimeouts SetAuxProgramTimeouts(const AuxTimeouts& timeouts);
