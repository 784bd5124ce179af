// The monthly calendar of the Tools menu: the date picker on today's date, to look at.
#pragma once

namespace quirls {

// The picker at row 5, column 32; the day chosen is not used.
void RunMonthlyCalendar();

}  // namespace quirls
