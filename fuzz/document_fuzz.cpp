// The construction file's reader on arbitrary bytes: it never crashes or hangs, what it accepts
// is no larger than the file, and every file it accepts saves back to the same bytes.

#include "document/construction_file.h"
#include "fuzz/fuzz_values.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::variant<document::Construction, document::ReadError> read =
        document::readConstruction(bytes);
    if (const auto* error = std::get_if<document::ReadError>(&read)) {
        fuzz::require(!error->reason.empty(), "a file refused without a reason");
        fuzz::require(error->line >= 0, "a negative line number");
        return 0;
    }
    const auto& construction = std::get<document::Construction>(read);
    // The shortest set line, "set 0 0 0 0 0 0 0 0 0 1", takes 24 bytes.
    fuzz::require(construction.sets.size() <= size / 24, "more sets than the file can hold");
    fuzz::require(construction.sets.size() <= document::kMaxSets, "more sets than the bound");
    fuzz::require(document::writeConstruction(construction) == bytes,
                  "an accepted file does not save back to itself");
    return 0;
}
