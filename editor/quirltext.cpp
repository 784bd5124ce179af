// QuirlText: import at the cursor and writing the marked block.
//
// The import reads into a separate buffer and moves the lines in at once, so a long file
// costs one pass however far down the cursor stands; the result is the same as inserting
// the lines one by one (each document line is shorter than the width, so none wraps into
// the text after it).
#include "editor/quirltext.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "editor/documentreader.h"
#include "editor/textview.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "tui/messages.h"

namespace quirls {

namespace {

constexpr std::size_t WriteBufferSize = 4096;
// Progress is redrawn after this many lines (the bar moves by whole columns anyway).
constexpr int ProgressEvery = 256;

std::string SystemPath(const std::string& name) { return FullPath(name); }

std::int32_t ProgressFigure(std::int64_t bytes) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(bytes, std::numeric_limits<std::int32_t>::max()));
}

// The Unable-to-open warning, with the name as the program shows it. (The group files say
// the same through notes/groupfile.h, which sits above this layer.)
Text UnableToOpen(const std::string& name) { return Text("Unable to open file \"") + ShowPath(name).shown + "\"!"; }

}  // namespace

bool QuirlText::ImportFile(const std::string& name, int line, int col) {
    std::string path = SystemPath(name);
    FileHandle probe;
    if (OpenRegularFile(path, probe) != DosOk) {
        ReportWarning(UnableToOpen(name));
        return true;
    }
    std::int64_t size = quirls::FileSize(probe);
    CloseFile(probe);

    DocumentReader reader(path);
    line = std::clamp(line, 1, LineCount() + 1);
    // The imported text starts on an empty line: the cursor's line is split at the cursor,
    // with an empty line between the halves when the cursor is inside it.
    bool split = false, gap = false;
    if (LineLength(line) > 0) {
        if (!SplitLine(line, col)) return false;
        split = true;
        if (col >= 2) {
            if (!InsertLineAfter(line)) {
                JoinLines(line, line + 1);
                return false;
            }
            gap = true;
            ++line;
        }
    }
    // That empty line (when it exists) takes the first imported line.
    bool replace = line <= LineCount() && LineLength(line) == 0;
    int room = MaxLineCount - LineCount() + (replace ? 1 : 0);

    auto progress = OpenProgressBox("Reading...", ProgressFigure(size));
    // Esc stops a long import; the lines read so far stay. It is looked for between lines
    // and, inside a line that is long in the file, as the reader goes.
    bool cancelled = false;
    auto goOn = [&](std::int64_t consumed) {
        if (progress) Progress(*progress, ProgressFigure(consumed));
        if (EscapeTyped()) cancelled = true;
        return !cancelled;
    };
    reader.SetReadCheck(goOn);
    TextBuffer imported(Width());
    bool full = false, lowMemory = false;
    int count = 0;
    while (!reader.AtEnd()) {
        if (MemAvail() <= ImportReserve) {
            lowMemory = true;
            break;
        }
        if (imported.LineCount() >= room) {
            full = true;
            break;
        }
        if (++count % ProgressEvery == 0 && !goOn(reader.Consumed())) break;
        Text text = reader.ReadLine();
        imported.InsertText(text, 1, imported.LineCount() + 1, 1);
    }
    importEndLine = line;
    if (imported.LineCount() > 0) {
        if (replace) DeleteLine(line);
        importEndLine = line + imported.LineCount() - 1;
        TakeLines(imported, line - 1);
    } else if (split) {
        // Nothing was read: the line is put back together.
        if (gap) DeleteLine(line--);
        JoinLines(line, line + 1);
        importEndLine = line;
    }
    // A stop for memory loses the rest of the file, and says so even when the last line
    // left exactly the reserve; a stop the user asked for is no failure.
    bool ok = cancelled || (!full && !lowMemory && MemAvail() >= ImportReserve);
    if (view) view->MarkAll();
    if (progress) CloseProgressBox(progress);
    return ok;
}

bool QuirlText::WriteBlock(const std::string& name) {
    FileHandle file;
    if (CreateFile(SystemPath(name), file) != DosOk) {
        ReportWarning(UnableToOpen(name));
        return true;
    }
    auto notice = OpenStatusBox("Writing...");
    const int sl = blockStartLine, sc = std::max(blockStartCol, 1);
    const int el = blockEndLine, ec = blockEndCol;
    std::string out;
    bool failed = false;
    auto flush = [&] {
        if (!failed && !out.empty() && WriteFile(file, out.data(), out.size()) != static_cast<long>(out.size()))
            failed = true;
        out.clear();
    };
    auto put = [&](std::string_view chars) {
        out += ToUtf8(Text::FromBytes(chars));
        out += '\n';
        if (out.size() >= WriteBufferSize) flush();
    };
    auto part = [&](int l, int from, std::size_t count) {
        std::string_view chars = LineChars(l);
        std::size_t start = std::min<std::size_t>(from - 1, chars.size());
        return chars.substr(start, count);
    };
    if (sl == el || el == 0) {
        put(part(sl, sc, el == 0 ? 0 : static_cast<std::size_t>(std::max(ec - sc, 0))));
    } else {
        put(part(sl, sc, 80));
        for (int l = sl + 1; l < el && !failed; ++l) put(LineChars(l));
        put(part(el, 1, static_cast<std::size_t>(std::max(ec, 0))));
    }
    flush();
    notice.reset();
    CloseFile(file);
    return !failed;
}

}  // namespace quirls
