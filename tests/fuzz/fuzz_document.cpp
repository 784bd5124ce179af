// Fuzz target: DocumentReader over arbitrary bytes, every kind forced in turn as well as
// recognised. Every line must respect the reader's length limit and the reader must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editor/documentreader.h"

using namespace quirls;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int kind = 0; kind <= 6; ++kind) {
        auto reader = DocumentReader::FromBytes(bytes, static_cast<DocumentKind>(kind));
        // Each line consumes input or carried text, so the number of lines is bounded by
        // the input size (plus the carry's few extra lines).
        std::size_t lines = 0;
        while (!reader->AtEnd()) {
            Text line = reader->ReadLine();
            if (line.size() > DocumentLineLength) std::abort();
            if (++lines > 2 * size + 16) std::abort();
        }
    }
    return 0;
}
