// Project names: the pick field and the two table dialogs.
//
// The dialogs bind their fields straight to the in-memory project table, which is written
// back when the data file is next flushed or closed; Cancel puts every field back.
#include "notes/projects.h"

#include <algorithm>

#include "datafile/settings.h"
#include "platform/screen.h"
#include "tui/dialog.h"
#include "tui/helpfile.h"
#include "tui/menu.h"
#include "tui/palette.h"

namespace quirls {

namespace {

constexpr unsigned char PickMark = 0x10;   // ► left of the field while its list is open
constexpr unsigned char UpDownMark = 0x17; // ↨ after the name
// Cells the name takes in the field. Longer labels are cut to it and shorter ones padded, so a
// redraw covers whatever name stood there before.
constexpr std::size_t LabelWidth = 20;

// Where the twenty entries stand in the two table dialogs: three columns of rows 3, 5, ...
int EntryRow(int project) { return 3 + 2 * ((project - 1) % 7); }
// Seven entries fill a column: project 7 stands in column 0 at row 15, project 8 in column 1 at
// row 3, project 20 in column 2 at row 13.
int EntryColumnIndex(int project) { return (project - 1) / 7; }

}  // namespace

Text ProjectLabel(std::uint8_t project) {
    if (project == 0) return "<none>";
    if (project > ProjectCount) return Text();
    return Projects.ProjectNames[project];
}

// Only the name decides whether a project is listed; the active switch is not consulted.
std::vector<ProjectChoice> ProjectChoices() {
    std::size_t longest = 0;
    for (int i = 1; i <= ProjectCount; ++i) longest = std::max(longest, Projects.ProjectNames[i].size());
    std::vector<ProjectChoice> choices;
    choices.push_back({PadRight("<none>", longest + 1), 0});
    for (int i = 1; i <= ProjectCount; ++i) {
        if (!Projects.ProjectNames[i].empty())
            choices.push_back({PadRight(Projects.ProjectNames[i], longest + 1), static_cast<std::uint8_t>(i)});
    }
    return choices;
}

int ProjectPopupRow() {
    int named = 0;
    for (int i = 1; i <= ProjectCount; ++i) named += Projects.ProjectNames[i].empty() ? 0 : 1;
    return 12 - (1 + named) / 2;
}

void TidyProjectNames() {
    // Trimming comes first, so that a name of blanks alone counts as empty in the test for project
    // 1 and in the pick list.
    for (int i = 1; i <= ProjectCount; ++i) Projects.ProjectNames[i] = TrimBlanks(Projects.ProjectNames[i]);
    if (Projects.ProjectNames[1].empty()) Projects.ProjectNames[1] = "General";
}

// --- ProjectField -------------------------------------------------------------------

ProjectField::ProjectField(int x, int y, std::uint8_t& project, int popupColumn, const Text& helpKey)
    : DialogField(x, y, helpKey), project_(&project), initial_(project), popupColumn_(popupColumn) {}

void ProjectField::Draw() {
    Text shown = PadRight(ProjectLabel(*project_).substr(0, LabelWidth), LabelWidth);
    shown += static_cast<char>(UpDownMark);
    PutCellText(x, y, shown, TextAttr);
    // The clickable span runs from nine cells left of the name up to the mark, which stands at x +
    // 20.
    hitLeft = x - 9;
    hitRight = x + static_cast<int>(LabelWidth);
    hitTop = hitBottom = y;
    GotoXY(x, y);
    RestoreCursor();
}

void ProjectField::Edit(KeyText& key) {
    PutCell(x - 1, y, Cell{PickMark, TextAttr});
    std::unique_ptr<PullDown> list =
        NewPullDown(ProjectPopupRow(), popupColumn_, PaletteAttr(PalettePullDownItem), PaletteAttr(PalettePullDownSelected), PaletteAttr(PalettePullDownHotLetter));
    list->ExecuteOnChoose = false;
    std::vector<ProjectChoice> choices = ProjectChoices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        AddPickItem(KeyText(), choices[i].text, choices[i].value, helpKey, *list);
        // Current is an index into the list, not a project number, because unnamed projects are
        // skipped: with only 1 and 4 named, project 4 is at index 2. A number that is unnamed or
        // out of range matches no entry.
        if (choices[i].value == *project_) list->Current = i;
    }
    KeyText listKey;
    RunPopup(listKey, *list);
    if (listKey != KeyEsc && list->Chosen != nullptr)
        *project_ = static_cast<std::uint8_t>(list->Chosen->Value);
    std::uint8_t attr = TextAttr;
    // Draw starts at x and would leave the pick mark standing, so it is blanked here.
    PutCell(x - 1, y, Cell{' ', attr});
    Draw();
    key = KeyTab;
}

// --- The table dialogs --------------------------------------------------------------

void EditProjectNames() {
    Dialog dialog(76, 21);
    dialog.WriteAt(2, 1, "Edit project names");
    static constexpr int fieldColumns[] = {4, 29, 54};
    for (int project = 1; project <= ProjectCount; ++project) {
        int row = EntryRow(project);
        int fieldColumn = fieldColumns[EntryColumnIndex(project)];
        // Keeps one blank between number and field: project 7 is written at column 2 before the
        // field at 4, project 10 at columns 26 and 27 before the field at 29.
        int numberColumn = fieldColumn - (project < 10 ? 2 : 3);
        dialog.WriteAt(numberColumn, row, NumberToText(project));
        dialog.Add(std::make_unique<TextField>(fieldColumn, row, Projects.ProjectNames[project],
                                               static_cast<int>(ProjectNameLength), "UP"_help));
    }
    std::uint8_t choice = 0;
    dialog.AddOkCancel(choice);
    dialog.RunToAnswer();
    // Runs whatever the answer was; choice need not be looked at, since the fields edit the table
    // itself.
    TidyProjectNames();
}

void EditActiveProjects() {
    Dialog dialog(76, 21);
    dialog.WriteAt(2, 1, "Edit Active Project");
    static constexpr int boxColumns[] = {2, 26, 51};
    for (int project = 1; project <= ProjectCount; ++project) {
        // Unnamed projects get a box too, with an empty label, so each project keeps the same
        // place as in the names dialog.
        dialog.Add(std::make_unique<CheckBox>(boxColumns[EntryColumnIndex(project)], EntryRow(project),
                                              Projects.ProjectActive[project],
                                              Projects.ProjectNames[project], "UA"_help));
    }
    std::uint8_t choice = 0;
    dialog.AddOkCancel(choice);
    dialog.RunToAnswer();
}

}  // namespace quirls
