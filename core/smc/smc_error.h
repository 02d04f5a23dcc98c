#pragma once
// Why the SMC client could not be created. The description is what the user is shown.
#include <cstdint>
#include <string>

#include "core/model/sample_errors.h"

namespace kestrune {

struct SMCError {
    enum class Kind { openFailed, layout, notFound };

    Kind kind = Kind::notFound;
    std::int32_t code = 0;  // the open call's result, for openFailed only

    static SMCError openFailed(std::int32_t result) { return {Kind::openFailed, result}; }
    // The service answers with records of another size than the client's, so it speaks another layout.
    static SMCError layout() { return {Kind::layout, 0}; }
    static SMCError notFound() { return {Kind::notFound, 0}; }

    std::string description() const;

    friend bool operator==(const SMCError&, const SMCError&) = default;
};

}  // namespace kestrune
