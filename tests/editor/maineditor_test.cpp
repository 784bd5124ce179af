// MainEditor: the Edit menu's commands, import at the cursor and writing the block, with
// the dialogs answered by the test and the warnings recorded.
#include "editor/maineditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "datafile/settings.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tests/platform/peakmemory.h"
#include "platform/report.h"

namespace quirls {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> warnings;
void RecordWarning(const Text& text) { warnings.emplace_back(text.bytes()); }

class MainEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(80, 25);
        warnings.clear();
        SetWarningHandler(&RecordWarning);
        // One directory per test process: ctest runs the cases side by side. The path stays
        // short, since the remembered file name keeps at most 79 characters.
        dir = fs::path(testing::TempDir()) / ("quirls_me_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        keyLine = OpenArea(25, 1, 80, 1);
        CreateMainEditor(keyLine.get());
        ed = TheMainEditor;
        ASSERT_TRUE(TheMainView->Open());
        Settings.TextFileName = "";
    }
    void TearDown() override {
        DisposeMainEditor();
        keyLine.reset();
        SetWarningHandler(nullptr);
        fs::remove_all(dir);
    }
    std::string File(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Load(const std::vector<std::string>& lines) {
        for (const auto& l : lines) ASSERT_TRUE(TheQuirlText->AppendLine(l));
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = 1; i <= TheQuirlText->LineCount(); ++i) out.emplace_back(TheQuirlText->LineChars(i));
        return out;
    }

    fs::path dir;
    std::unique_ptr<ScreenArea> keyLine;
    MainEditor* ed = nullptr;
};

TEST_F(MainEditorTest, ImportAtColumnOneGoesAboveTheLineAtTenBetweenItsHalves) {
    std::string name = File("in.txt", "first\r\nsecond\r\n");
    Load({"0123456789tail"});
    ed->ImportNamed(name);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"first", "second", "0123456789tail"}));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Settings.TextFileName, TextFromPath(name));

    TheQuirlText->Clear();
    ed->Reset();
    Load({"0123456789tail"});
    ed->col = 10;
    ed->ImportNamed(name);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"012345678", "first", "second", "9tail"}));
}

TEST_F(MainEditorTest, ImportIntoAnEmptyTextAndOfEveryKind) {
    std::string wp = "\xFFWPC" + std::string("\x10\x00", 2) + std::string(10, 'h') + "Bold \xC3\x0C\xC3words\x0A";
    ed->ImportNamed(File("doc.wp", wp));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Bold words"}));
    TheMainView->Flush();
    EXPECT_EQ(ScreenRowUtf8(3), "Bold words");
    // An empty file adds nothing, and the cursor's line stays whole.
    ed->ImportNamed(File("empty.txt", ""));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Bold words"}));
    ed->col = 5;
    ed->ImportNamed(File("empty.txt", ""));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Bold words"}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(MainEditorTest, ProgramFileIsAskedAboutFirst) {
    std::string name = File("PROG.COM", "MZ binary\r\n");
    int asked = 0;
    ed->askImportProgram = [&] { ++asked; return false; };
    ed->ImportNamed(name);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(TheQuirlText->LineCount(), 0);
    ed->askImportProgram = [&] { ++asked; return true; };
    ed->ImportNamed(File("tool.exe", "text\r\n"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"text"}));
    ed->ImportNamed(File("notes.txt", "x\r\n"));
    EXPECT_EQ(asked, 2);
}

TEST_F(MainEditorTest, ImportFailures) {
    // A missing file: only the Unable-to-open warning.
    ed->ImportNamed((dir / "missing.txt").string());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Unable to open file \"" + (dir / "missing.txt").string() + "\"!");
    warnings.clear();
    // The heap budget runs out: the lines read so far stay, then the failure warning.
    std::string many;
    for (int i = 0; i < 1000; ++i) many += "line " + std::to_string(i) + "\n";
    std::string name = File("many.txt", many);
    // Every budget within one line's charge: one of them leaves exactly the reserve when
    // the reading stops, and the lines dropped are still reported.
    for (int slack = 0; slack < 80; ++slack) {
        SCOPED_TRACE(slack);
        TheQuirlText->Clear();
        ed->NewText();
        warnings.clear();
        SetHeapBudget(HeapCharged() + 10240 + 80 * 20 + slack);
        ed->ImportNamed(name);
        EXPECT_EQ(warnings, (std::vector<std::string>{"Failure reading ASCII file!"}));
        EXPECT_GT(TheQuirlText->LineCount(), 0);
        EXPECT_LT(TheQuirlText->LineCount(), 1000);
        EXPECT_EQ(Lines()[0], "line 0");
        SetHeapBudget(DefaultHeapBudget);
    }
}


TEST_F(MainEditorTest, ImportRefusesFilesThatAreNotRegularFiles) {
    fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo.string(), std::string("/dev/zero"), dir.string()}) {
        warnings.clear();
        ed->ImportNamed(path);   // a FIFO without a writer must not block
        EXPECT_EQ(warnings, (std::vector<std::string>{"Unable to open file \"" + path + "\"!"})) << path;
        EXPECT_EQ(TheQuirlText->LineCount(), 0) << path;
    }
}

TEST_F(MainEditorTest, ImportDropsAByteOrderMarkAndTakesUtf8First) {
    ed->ImportNamed(File("bom.txt", "\xEF\xBB\xBFLe ma\xC3\xAFs\r\ndans la bo\xC3\xAEte\r\n"));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Le ma\x8Bs", "dans la bo\x8Cte"}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(MainEditorTest, ALargeFileIsReadAsAStreamAndEscStopsIt) {
    // 48 MB of text: the import stops at the heap budget, holding little; the file is never
    // read whole.
    std::string block;
    for (int i = 0; i < 1000; ++i) block += "a line of an enormous text file, number " + std::to_string(i) + "\n";
    fs::path big = dir / "big.txt";
    {
        std::ofstream out(big, std::ios::binary);
        while (out.tellp() < 48 * 1024 * 1024) out << block;
    }
    // A heap budget of 1 MiB for the text: what the editor keeps stays small beside the
    // file, also with a sanitizer's overhead on every line.
    SetHeapBudget(HeapCharged() + 1024 * 1024);
    ResetPeakMemory();
    long before = PeakMemoryKb();
    ed->ImportNamed(big.string());
    long peak = PeakMemoryKb();
    EXPECT_EQ(warnings, (std::vector<std::string>{"Failure reading ASCII file!"}));
    EXPECT_GT(TheQuirlText->LineCount(), 1000);
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 24 * 1024) << "peak resident KB grew from " << before;

    // Esc typed while it reads: the lines read so far stay, without a failure warning.
    TheQuirlText->Clear();
    ed->NewText();
    warnings.clear();
    QueueKey("\x1b");
    ed->ImportNamed(big.string());
    EXPECT_TRUE(warnings.empty());
    EXPECT_GT(TheQuirlText->LineCount(), 0);
    EXPECT_LE(TheQuirlText->LineCount(), 257);
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(MainEditorTest, ImportStopsAtTheLineLimit) {
    SetHeapBudget(64u * 1024 * 1024);
    std::string many;
    for (int i = 0; i < MaxLineCount + 10; ++i) many += "x\n";
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(TheQuirlText->AppendLine("kept"));
    ed->ImportNamed(File("huge.txt", many));
    EXPECT_EQ(TheQuirlText->LineCount(), MaxLineCount);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Failure reading ASCII file!"}));
    EXPECT_EQ(Lines().front(), "x");
    EXPECT_EQ(Lines().back(), "kept");
}

TEST_F(MainEditorTest, WriteBlockWritesTheExtentAsUtf8Lines) {
    Load({"ab\x82" "cdef", "middle", "endline"});
    ed->col = 3;
    ed->MarkBlockCommand();
    ed->HandleKey(ExtendedKey(ScanDown));
    ed->HandleKey(ExtendedKey(ScanDown));
    ed->HandleKey(ExtendedKey(ScanRight));   // line 3, column 4
    std::string out = (dir / "out.txt").string();
    ed->askWriteName = [&](std::string& name) { name = out; return true; };
    ed->WriteBlockCommand();
    EXPECT_EQ(Read(out), "\xC3\xA9" "cdef\nmiddle\nendl\n");
    EXPECT_FALSE(ed->blockMode);
    EXPECT_EQ(Settings.TextFileName, TextFromPath(out));
    EXPECT_TRUE(warnings.empty());
    // Unmarked: the warning and no dialog.
    ed->askWriteName = [&](std::string&) { ADD_FAILURE() << "no dialog without a block"; return false; };
    ed->WriteBlockCommand();
    EXPECT_EQ(warnings, (std::vector<std::string>{"No block marked!"}));
}

// A name with letters CP437 lacks is imported and written as the file system has it. It
// cannot be stored in the settings record's CP437 field, nor can a name longer than that
// field: such a name is remembered whole for the session and offered again, never cut.
TEST_F(MainEditorTest, FileNamesAreKeptWholeAndOfferedAgainWhole) {
    std::string offered;
    auto offeredNext = [&] {
        ed->askImportName = [&](std::string& name) { offered = name; return false; };
        ed->ImportCommand();
        return offered;
    };
    Settings.TextFileName = "old.txt";
    std::string lodz = File("\xC5\x81\xC3\xB3\x64\xC5\xBA.txt", "from Lodz\n");   // Łódź.txt
    ed->ImportNamed(lodz);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"from Lodz"}));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Settings.TextFileName, Text("old.txt"));
    EXPECT_EQ(offeredNext(), lodz);

    std::string longName = File(std::string(90, 'n') + ".txt", "long\n");
    ASSERT_GT(longName.size(), 79u);
    ed->ImportNamed(longName);
    EXPECT_EQ(Settings.TextFileName, Text("old.txt"));
    EXPECT_EQ(offeredNext(), longName);

    std::string zolw = (dir / "\xC5\xBB\xC3\xB3\xC5\x82w.txt").string();   // Żółw.txt
    ed->line = 1;
    ed->col = 1;
    ed->MarkBlockCommand();
    ed->HandleKey(ExtendedKey(ScanEnd));
    ed->askWriteName = [&](std::string& name) { name = zolw; return true; };
    ed->WriteBlockCommand();
    EXPECT_EQ(Read(zolw), "long\n");
    EXPECT_EQ(offeredNext(), zolw);

    std::string plain = File("plain.txt", "p\n");   // one that fits is stored
    ed->ImportNamed(plain);
    EXPECT_EQ(Settings.TextFileName, TextFromPath(plain));
    // A stored name changed by anything else (another data file) is the one offered.
    Settings.TextFileName = "elsewhere.txt";
    EXPECT_EQ(offeredNext(), "elsewhere.txt");
}

// Only a regular file is written: a FIFO nobody reads would hold the program once its pipe
// is full (the block here is larger than a pipe holds), a directory cannot take it.
TEST_F(MainEditorTest, WriteToAFileThatCannotBeCreatedWarnsOnce) {
    fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "adir");
    for (const std::string& bad : {(dir / "no" / "such" / "dir.txt").string(), fifo.string(), (dir / "adir").string()}) {
        warnings.clear();
        Load(std::vector<std::string>(1000, std::string(79, 'x')));
        ed->MarkBlockCommand();
        ed->HandleKey(ExtendedKey(ScanCtrlEnd));
        ed->askWriteName = [&](std::string& name) { name = bad; return true; };
        ed->WriteBlockCommand();
        ASSERT_EQ(warnings.size(), 1u) << bad;
        EXPECT_EQ(warnings[0].rfind("Unable to open file \"", 0), 0u) << bad;
    }
}

TEST_F(MainEditorTest, BannerWhileMarkingAndKeyLineMarks) {
    Load({"abc"});
    ed->HandleKey("x");
    EXPECT_EQ(ScreenRowUtf8(25).substr(75), "*Ins");
    ed->HandleKey(ExtendedKey(ScanIns));
    EXPECT_EQ(ScreenRowUtf8(25).substr(75), "*Ovr");
    ed->HandleKey(ExtendedKey(ScanIns));
    ed->MarkBlockCommand();
    EXPECT_EQ(ScreenRowUtf8(25), " " + std::string(BlockingBanner.bytes()));
    EXPECT_EQ(ScreenRowAttrs(25)[0], 0x70);
    ed->HandleKey("\x1b");   // Esc ends marking: the key line comes back
    EXPECT_FALSE(ed->blockMode);
    EXPECT_EQ(ScreenRowUtf8(25).substr(75), "*Ins");

    // An import into an unchanged text shows the mark at once (its key came before it).
    TheQuirlText->Clear();
    ed->NewText();
    ed->HandleKey(ExtendedKey(ScanF1 + 4));   // F5 reaches the editor first
    EXPECT_EQ(ScreenRowUtf8(25).substr(75), " Ins");
    ed->ImportNamed(File("in.txt", "imported\n"));
    EXPECT_EQ(ScreenRowUtf8(25).substr(75), "*Ins");
}

TEST_F(MainEditorTest, CommandsWithoutABlockOrClipboardWarn) {
    Load({"abc"});
    ed->DeleteBlockCommand();
    ed->CopyBlockCommand();
    ed->PasteCommand();
    EXPECT_EQ(warnings, (std::vector<std::string>{"No block marked!", "No block marked!", "Clipboard empty!"}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"abc"}));
}

TEST_F(MainEditorTest, FindCommand) {
    Load({"one", "two", "needle here"});
    ed->askFindText = [](Text& text) { text = "NEEDLE"; return true; };
    ed->FindCommand();
    EXPECT_EQ(ed->line, 3);
    EXPECT_EQ(ed->col, 1);
    EXPECT_TRUE(warnings.empty());
    ed->askFindText = [](Text& text) { text = "one"; return true; };
    ed->FindCommand();
    EXPECT_EQ(warnings, (std::vector<std::string>{"Could not find!"}));
    ed->askFindText = [](Text& text) { text = "one"; return false; };   // cancelled
    ed->FindCommand();
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(MainEditorTest, ClipboardViewerShowsAndEditsTheClipboard) {
    Load({"copy me", "rest"});
    ed->MarkBlockCommand();
    ed->HandleKey(ExtendedKey(ScanEnd));
    ed->CopyBlockCommand();
    TheMainView->Flush();
    QueueKey(ExtendedKey(ScanEnd));
    QueueKeys("!");
    QueueKey("\x1b");
    ed->ViewClipboardCommand();
    EXPECT_EQ(ed->clipboard->LineText(1), Text("copy me!"));
    // The viewer's window is gone and the main view is back.
    EXPECT_EQ(ScreenRowUtf8(3), "copy me");
    EXPECT_EQ(ScreenRowUtf8(4), "rest");

    // A click inside the viewer moves its cursor; one outside it is dropped, not handed
    // back by every wait (which kept the viewer busy until a key came).
    QueueMouseClick(4, 4);
    QueueKey(ExtendedKey(ScanF1 + 8));   // F9: the key that finds the click pending follows the mouse
    QueueKeys("#");
    QueueKey("\x1b");
    ed->ViewClipboardCommand();
    EXPECT_EQ(ed->clipboard->LineText(1), Text("co#py me!"));
}

// The viewer's editor, counting the keys handed to it (AfterKey runs after each).
class CountingEditor : public Editor {
public:
    using Editor::Editor;
    void AfterKey() override {
        if (++keys > 100) throw std::runtime_error("the viewer keeps handing over keys");
    }
    int keys = 0;
};

TEST_F(MainEditorTest, ClickOutsideTheClipboardViewerIsDropped) {
    Load({"copy me"});
    ed->MarkBlockCommand();
    ed->HandleKey(ExtendedKey(ScanEnd));
    ed->CopyBlockCommand();
    auto counting = std::make_unique<CountingEditor>(ed->clipboard.get(), ed->clipView.get(), 10240);
    CountingEditor* viewer = counting.get();
    ed->clipEditor = std::move(counting);
    // With nothing after the click the viewer must wait for input (which runs out here),
    // not hand the pending click over and over.
    QueueMouseClick(40, 1);
    EXPECT_THROW(ed->ViewClipboardCommand(), HeadlessInputExhausted);
    EXPECT_EQ(viewer->keys, 1);
    ed->clipView->Close();
}

TEST_F(MainEditorTest, InsertNowTypesTheStamp) {
    Load({""});
    ed->InsertNowCommand();
    EXPECT_GE(TheQuirlText->LineLength(1), 10);
    ed->readOnly = true;
    int before = TheQuirlText->LineLength(1);
    ed->InsertNowCommand();
    EXPECT_EQ(TheQuirlText->LineLength(1), before);
}

}  // namespace
}  // namespace quirls

namespace quirls {
namespace {

TEST_F(MainEditorTest, MarkCopyPasteThroughTheCommands) {
    for (char c : std::string("at the end of the line please")) ed->HandleKey(Text(1, c));
    ed->MarkBlockCommand();
    for (int i = 0; i < 5; ++i) ed->HandleKey(ExtendedKey(ScanLeft));
    ed->CopyBlockCommand();
    EXPECT_EQ(ed->clipboard->LineText(1), Text("lease"));
    EXPECT_EQ(ed->col, 25);
    ed->PasteCommand();
    // Typed at column 25, then Enter splits after it.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"at the end of the line please", "lease"}));
}

}  // namespace
}  // namespace quirls
