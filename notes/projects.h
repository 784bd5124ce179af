// Project names: the field that picks a quirl's project and the two setup dialogs that edit
// the project table (names and active switches).
//
// A project is named when its name is not empty; entry 0 stands for no project and is
// never named. A project number outside 0-20 (only a damaged file holds one) shows as an
// unnamed project and is never used to index the table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/keyboard.h"
#include "platform/text.h"
#include "tui/fields.h"

namespace quirls {

// SetUp > Project names edit.
void EditProjectNames();
// SetUp > Active projects edit.
void EditActiveProjects();

// Removes leading and trailing blanks from every name and names an empty project 1
// "General" again: what the names dialog does after it closes.
void TidyProjectNames();

// The name shown for a project number: "<none>" for 0, "" for an unnamed or impossible one.
Text ProjectLabel(std::uint8_t project);

struct ProjectChoice {
    Text text;             // padded with blanks to one more than the longest name
    std::uint8_t value;    // 0 for "<none>"
};
// The pop-up list: "<none>", then every named project in number order.
std::vector<ProjectChoice> ProjectChoices();
// The pop-up's top row: 12 - (1 + number of named projects) / 2.
int ProjectPopupRow();

// Picks a project from the pop-up list. Editing opens the list at once and always ends as
// if Tab was pressed, so the dialog moves on; Escape in the list keeps the number.
class ProjectField : public DialogField {
public:
    ProjectField(int x, int y, std::uint8_t& project, int popupColumn, const Text& helpKey);
    void Draw() override;
    void Edit(KeyText& key) override;
    void Restore() override { *project_ = initial_; }

private:
    std::uint8_t* project_;
    std::uint8_t initial_;
    int popupColumn_;
};

}  // namespace quirls
