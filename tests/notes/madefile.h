// A data file of many quirls for the screen tests, made with the storage code itself before
// the program is started on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"

namespace quirls::testing {

// `count` quirls, quirl i (from 1) holding linesOf(i), in expert mode (no question for each
// delete, no message after a find). Fails the test when the file cannot be opened.
inline void MakeDataFile(const std::string& path, int count, const std::function<std::vector<Text>(int)>& linesOf) {
    std::filesystem::remove(path);
    CreateDataFile(path);
    ASSERT_EQ(OpenDataFile(path), 0);
    Settings.ExpertMode = 1;
    MemoryEditor editor;
    SetEditorLink(&editor);
    for (int i = 1; i <= count; ++i) {
        editor.lines = linesOf(i);
        editor.SetChanged(true);
        CurrentQuirlSettings.Init();
        SaveNewQuirl();
        if (i % 256 == 0) FlushDataFile();
    }
    CloseDataFile();
    SetEditorLink(nullptr);
}

}  // namespace quirls::testing
