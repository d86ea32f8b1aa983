#pragma once

// The host's error body {code, message}: the body of every reply outside 200 to
// 299 and the content of an "error" frame.

#include "wirefields.h"

namespace HostAPI {

using wire::operator==;

struct ErrorResponse {
    // Machine-readable, e.g. "generation_in_progress" or "plan"; may be empty.
    QString code;
    // The host's sentence for the reader; may be empty.
    QString message;

    static constexpr auto wireFields()
    {
        return wire::fields(wire::tolerant("code", &ErrorResponse::code),
                            wire::tolerant("message", &ErrorResponse::message));
    }
};

} // namespace HostAPI

// Read, written and compared once, in errorresponse.cpp.
extern template struct wire::Codec<HostAPI::ErrorResponse>;
