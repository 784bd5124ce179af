// Test scaffolding for the tools: a fresh data file in a temporary directory, the headless
// screen and keyboard, warnings recorded (tests/datafile/fixture.h).
#pragma once

#include <gtest/gtest.h>

#include "datafile/blockfile.h"
#include "platform/headless.h"
#include "tests/datafile/fixture.h"

namespace quirls::testing {

class ToolsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        StartHeadless();
        file = Path("QUIRLS.DAT");
        CreateDataFile(file);
        ASSERT_EQ(OpenDataFile(file), 0);
    }

    std::string file;
};

}  // namespace quirls::testing
