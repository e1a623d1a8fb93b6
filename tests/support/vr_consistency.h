// The vectorizer's consistency checker over the current database must find
// nothing: it answers 1 and prints nothing. The checker only looks while
// its error slot is set, here to `any` record of the database.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "cr2vlib/vr_check.h"

inline void expectConsistentDatabase(V_record* any)
{
    vrSetCheckErrorSlot(1, any);
    ::testing::internal::CaptureStdout();
    const int answer = DBG_vr_check_database(350);
    const std::string output = ::testing::internal::GetCapturedStdout();
    vrClearCheckErrorSlot();
    EXPECT_EQ(answer, 1) << output;
    EXPECT_EQ(output, "");
}
