// The stages' failures go into the error log: while these tests run it is
// kept in a scratch folder, never the user's state folder.

#include <gtest/gtest.h>

#include "cr2vlib/vr_error.h"
#include "support/scratch_folder.h"

namespace {

class ScratchErrorLog : public ::testing::Environment {
public:
    void SetUp() override { vrSetErrorLogFolder(folder_.path()); }
    void TearDown() override { vrSetErrorLogFolder({}); }

private:
    ScratchFolder folder_;
};

const auto* const kScratchLog = ::testing::AddGlobalTestEnvironment(new ScratchErrorLog);

} // namespace
