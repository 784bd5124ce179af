// The ToDo list tool: a full screen of the list with a title above and the keys below, and
// the dialogs that add, edit, attach, delete, sort, find and print its entries.
//
// The list in memory is the only copy while the tool is open: it is loaded when the tool is
// made and saved when it is destroyed, every time, changed or not. The pick list shows one
// line per entry and a closing "--end" line, on which the highlight may rest: Add there
// appends; Edit and Delete there refuse with a beep, and View there is "No attached quirls"
// as for an entry without one, so no real entry is touched from it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/keyboard.h"
#include "platform/text.h"
#include "tools/todorecord.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace quirls {

// The largest free block the tool needs before it opens, and what the open tool holds.
inline constexpr std::int32_t ToDoMemoryNeeded = 40590;
inline constexpr std::size_t ToDoObjectBytes = MaxToDoEntries * ToDoEntrySize + 100;

class ToDoTool {
public:
    // Loads the list and shows it, the highlight on the first line.
    ToDoTool();
    // Saves the list, then takes the windows down.
    virtual ~ToDoTool();
    ToDoTool(const ToDoTool&) = delete;
    ToDoTool& operator=(const ToDoTool&) = delete;

    // The key loop, until Esc, Alt-X, a right click or View.
    void Run();
    // One key as the loop handles it; false when it closes the tool.
    bool HandleKey(const KeyText& key);

    const std::vector<ToDoEntry>& Entries() const { return entries_; }
    // Saves the list now, as closing would; the tool then saves nothing more. For an end
    // without the user (the terminal gone), when the destructor will never run.
    void SaveNow();
    // The highlighted line, 0-based: an entry's index, or Entries().size() for "--end".
    std::size_t Highlight() const;
    std::size_t TopLine() const;   // the first line shown, 0-based

private:
    void Rebuild();
    void ShowWindows();
    void Add();
    void Edit();
    void Delete();
    void Sort();
    void Find();
    void Print();
    void View();
    // The edit dialog on `entry`, with the attach step after it; false for Esc or Cancel.
    bool EditEntry(ToDoEntry& entry);
    void Attach(ToDoEntry& entry);
    void MoveDown();

    // The object's memory, charged to the heap budget while it exists.
    struct HeapCharge {
        HeapCharge();
        ~HeapCharge();
    } charge_;
    std::vector<ToDoEntry> entries_;
    Text searchText_;
    bool loaded_ = false;
    bool foreignBlock_ = false;   // ToDoPos named another owner's block: it is not freed
    std::unique_ptr<Window> title_;
    std::unique_ptr<Window> keyHelp_;
    std::unique_ptr<PullDown> list_;
};

// Tools > ToDo List: the memory check, the tool, then the group's position on the status line.
void ToDoListCommand();

// Saves the list of the ToDo tool that is open, if one is; nothing otherwise. The list in
// memory is the only copy of what changed since the tool opened.
void SaveOpenToDoList();

}  // namespace quirls
