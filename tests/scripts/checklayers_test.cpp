// The layer check (scripts/check-layers): it passes on the tree as it stands and fails on a
// copy of the tree with one include planted that runs upward, naming the file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the layer script as a child process and judges it by exit status and printed text. The
// fixture copies the library folders into a temporary tree, where a test plants an include, runs
// the script over the copy and compares the result, so the real sources stay untouched. The script
// and the files to copy are found through QUIRLS_SOURCE_DIR and QUIRLS_BUILD_DIR, which must both
// be set; an unset variable reads as an empty string.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A status of -1 means there is no exit code: the pipe could not be opened, or a signal ended the
// command.
struct CheckResult {
    int status = -1;
    std::string output;
};

// The script always comes from the real source tree, even when the folders it checks are a copy.
// Standard error is merged into the output, so complaints are caught on either stream. The paths
// stand in single quotes and so must not contain one.
CheckResult RunCheck(const std::string& buildDir, const std::string& sourceDir) {
    std::string command = "'" + Env("QUIRLS_SOURCE_DIR") + "/scripts/check-layers' '" + buildDir + "' '" +
                          sourceDir + "' 2>&1";
    CheckResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> chunk;
    std::size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), n);
    // pclose waits for the command and returns a wait status, not the exit code, so it has to be
    // unpacked before a test can compare it with 0 or 1.
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A copy of every library folder of the tree and of the build's layers.txt, in a
// temporary directory of its own.
class PlantedTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/quirls-layers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "build");
        fs::copy_file(fs::path(Env("QUIRLS_BUILD_DIR")) / "layers.txt", root_ / "build" / "layers.txt");
        std::istringstream layers(ReadFile(root_ / "build" / "layers.txt"));
        std::string line;
        while (std::getline(layers, line)) {
            std::istringstream words(line);
            std::string name, kind, folder;
            // Only the first three words of a line are used: "quirls_notestore files notes" gives
            // the folder "notes", and any dependencies after it are ignored here.
            words >> name >> kind >> folder;
            const fs::path from = fs::path(Env("QUIRLS_SOURCE_DIR")) / folder;
            const fs::path to = root_ / "src" / folder;
            // Libraries can share a folder, which is then copied once; a second copy would fail on
            // the files already there.
            if (!fs::exists(from) || fs::exists(to)) continue;
            fs::create_directories(to.parent_path());
            fs::copy(from, to, fs::copy_options::recursive);
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    // The leading newline keeps the include on a line of its own even if the file does not end
    // with one.
    void Plant(const std::string& file, const std::string& line) {
        std::ofstream out(root_ / "src" / file, std::ios::app);
        out << "\n" << line << "\n";
    }
    CheckResult Check() { return RunCheck((root_ / "build").string(), (root_ / "src").string()); }

    fs::path root_;
};

TEST(LayerCheck, PassesOnTheTree) {
    const CheckResult result = RunCheck(Env("QUIRLS_BUILD_DIR"), Env("QUIRLS_SOURCE_DIR"));
    // A passing check must also be silent, hence the empty output expected below.
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

struct PlantCase {
    const char* file;
    const char* line;
    const char* complaint;   // empty: the include is allowed
};

// Layers are finer than folders: notes/quirl.cpp may include tui/datetime.h but not tui/window.h,
// while notes/groupfile.cpp may include the latter.
TEST_F(PlantedTree, EachUpwardIncludeFailsAndADownwardOnePasses) {
    const PlantCase cases[] = {
        {"notes/quirl.cpp", "#include \"tui/window.h\"",
         "notes/quirl.cpp: includes \"tui/window.h\" of quirls_tui, which quirls_notestore does not build on"},
        {"notes/find.h", "#include \"notes/notesscreen.h\"", "notes/find.h: includes \"notes/notesscreen.h\""},
        {"notes/grouptext.cpp", "#include \"editor/documentreader.h\"", "notes/grouptext.cpp: includes"},
        {"tui/messages.cpp", "#include \"datafile/settings.h\"", "tui/messages.cpp: includes \"datafile/settings.h\""},
        {"tui/datetime.cpp", "#include \"tui/window.h\"", "tui/datetime.cpp: includes \"tui/window.h\""},
        {"datafile/blockfile.cpp", "#include \"notes/quirl.h\"", "datafile/blockfile.cpp: includes"},
        {"platform/files.cpp", "#include \"datafile/bytes.h\"", "platform/files.cpp: includes"},
        {"editor/editor.h", "#include \"notes/group.h\"", "editor/editor.h: includes"},
        {"shell/startup.cpp", "#include \"monitors/none/none.h\"", "which no library holds"},
        {"editor/editor.cpp", "#include <unistd.h>", "editor/editor.cpp: includes <unistd.h>, a system header"},
        {"notes/groupfile.cpp", "#include <cstdio>", "notes/groupfile.cpp: includes <cstdio>: files and the console"},
        {"tui/helpfile.h", "#include <fstream>", "tui/helpfile.h: includes <fstream>"},
        {"notes/groupfile.cpp", "#include \"tui/window.h\"", ""},
        {"notes/quirl.cpp", "#include \"tui/datetime.h\"", ""},
        {"shell/startup.cpp", "#include \"notes/grouptext.h\"", ""},
        {"platform/files.cpp", "#include <unistd.h>", ""},
        {"platform/report.cpp", "#include <fstream>", ""},
    };
    for (const PlantCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " + " + c.line);
        const std::string original = ReadFile(root_ / "src" / c.file);
        Plant(c.file, c.line);
        const CheckResult result = Check();
        if (*c.complaint) {
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.output.find(c.complaint), std::string::npos) << result.output;
        } else {
            EXPECT_EQ(result.status, 0) << result.output;
        }
        // Puts the file back so the next case sees only its own include. The unnamed stream closes
        // at the end of this statement, before the next check reads the file. The expectations
        // above don't stop the test, so this runs after a failed case too.
        std::ofstream(root_ / "src" / c.file, std::ios::trunc) << original;
    }
}

TEST_F(PlantedTree, ADependencyAddedTheWrongWayFails) {
    // Declaring the screens a dependency of the storage would let its upward includes pass:
    // the order of the main chain catches that.
    const fs::path layers = root_ / "build" / "layers.txt";
    std::string text = ReadFile(layers);
    const std::string storage = "quirls_notestore files notes";
    const std::size_t line = text.find(storage);
    ASSERT_NE(line, std::string::npos);
    const std::size_t end = text.find('\n', line);
    // Appends to the end of the library's own line, making quirls_tui its last dependency.
    text.insert(end, " quirls_tui");
    std::ofstream(layers, std::ios::trunc) << text;
    Plant("notes/quirl.cpp", "#include \"tui/window.h\"");
    const CheckResult result = Check();
    EXPECT_EQ(result.status, 1);
    // The complaint expected is about the declared dependency, not the planted include.
    EXPECT_NE(result.output.find("quirls_notestore: depends on quirls_tui, which is not below it"), std::string::npos)
        << result.output;
}

}  // namespace
