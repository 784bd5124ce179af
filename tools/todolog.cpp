// The deleted-entries log.
#include "tools/todolog.h"

#include "datafile/blockfile.h"
#include "platform/files.h"
#include "tools/todolist.h"
#include "tui/datetime.h"

namespace quirls {

std::string ToDoLogPath() { return DirectoryOf(Data.Name) + ToDoLogName; }

bool LogDeletedEntry(const std::string& path, const ToDoEntry& entry, std::uint32_t now) {
    FileHandle file;
    bool created = false;
    if (OpenForAppend(path, file, created) != DosOk) return false;
    std::string text;
    if (created) {
        text += "ToDo list - Deleted entries\n\n";
        text += ToUtf8(ToDoLogHeading()) + "\n";
        text += std::string(75, '-') + "\n";
    }
    text += ToUtf8(ToDoPrintLine(entry, now)) + "\n";
    text += ToUtf8(Text("Completed: ") + FormatDateTime(now)) + "\n\n";
    // One write: the three lines reach the file together or the failure is known.
    const long written = WriteFile(file, text.data(), text.size());
    CloseFile(file);
    return written == static_cast<long>(text.size());
}

}  // namespace quirls
