// The monthly calendar: the date picker shown on its own.
#include "tools/monthcalendar.h"

#include "tui/datepicker.h"
#include "tui/palette.h"

namespace quirls {

void RunMonthlyCalendar() {
    DatePicker picker(5, 32, Now(), PaletteAttr(PaletteListWindow));
    picker.Run();
}

}  // namespace quirls
