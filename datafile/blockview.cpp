// BlockView over the platform's file map of the data file.
#include "datafile/blockview.h"

namespace quirls {

BlockView& BlockView::OfDataFile() {
    static BlockView view;
    view.Update();
    return view;
}

void BlockView::Update() {
    const std::int64_t size = DataFileSize();
    if (!map_.Shows(Data.File, size) && !map_.Grow(Data.File, size)) map_.Map(Data.Name, Data.File, size);
}

}  // namespace quirls
