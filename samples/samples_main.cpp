// quirls_samples SOURCE OUTPUT: builds the sample data file from a text of quirls separated
// by lines holding only "~". The samples are copied over a new, empty QUIRLS.DAT at start.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    using namespace quirls;
    if (argc != 3) {
        std::fprintf(stderr, "usage: quirls_samples SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "quirls_samples: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::vector<Text>> quirls(1);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "~") quirls.emplace_back();
        else quirls.back().push_back(DecodeFileLine(line));
    }
    const std::string output = argv[2];
    DeleteFile(output);
    CreateDataFile(output);
    if (OpenDataFile(output) != 0) {
        std::fprintf(stderr, "quirls_samples: cannot open %s\n", output.c_str());
        return 1;
    }
    MemoryEditor editor;
    SetEditorLink(&editor);
    // The first quirl of the text is the newest, so it comes first in the list.
    for (auto it = quirls.rbegin(); it != quirls.rend(); ++it) {
        if (it->empty()) continue;
        editor.SetText(*it);
        CurrentQuirlSettings.Init();
        SaveNewQuirl();
    }
    CloseDataFile();
    SetEditorLink(nullptr);
    return 0;
}
