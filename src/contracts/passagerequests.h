#pragma once

// The bodies that ask the host to write a passage, to write the latest one
// again, to select a version and to replace a version's prose.

#include "domainenums.h"

#include <optional>

namespace HostAPI {

using wire::operator==;

// The reader's move. Absent optionals are left out; the host expects
// "expectedRevision" before "rollId", so the field list writes them in that order.
struct TurnRequest {
    Domain::ActionMode mode = Domain::ActionMode::act;
    QString text;
    std::optional<qint64> responseWords;
    std::optional<Domain::DirectorIntent> director;
    std::optional<QString> rollID;
    std::optional<qint64> expectedRevision;

    static constexpr auto wireFields()
    {
        return wire::fields(wire::required("mode", &TurnRequest::mode),
                            wire::required("text", &TurnRequest::text),
                            wire::optional("responseWords", &TurnRequest::responseWords),
                            wire::optional("director", &TurnRequest::director),
                            wire::optional("expectedRevision", &TurnRequest::expectedRevision),
                            wire::optional("rollId", &TurnRequest::rollID));
    }
};

// Write the latest passage again; with nothing set it is an empty object.
struct RetryRequest {
    std::optional<Domain::DirectorIntent> director;
    std::optional<QString> text;
    std::optional<qint64> expectedRevision;

    static constexpr auto wireFields()
    {
        return wire::fields(wire::optional("director", &RetryRequest::director),
                            wire::optional("text", &RetryRequest::text),
                            wire::optional("expectedRevision", &RetryRequest::expectedRevision));
    }
};

// The version to select; the id travels in this body only.
struct SelectVariantRequest {
    QString variantID;

    static constexpr auto wireFields()
    {
        return wire::fields(wire::required("variantId", &SelectVariantRequest::variantID));
    }
};

// The new prose of one version, written unchanged (empty text included).
struct EditVariantRequest {
    QString quillmere;

    static constexpr auto wireFields()
    {
        return wire::fields(wire::required("quillmere", &EditVariantRequest::quillmere));
    }
};

} // namespace HostAPI

// Read, written and compared once, in passagerequests.cpp.
extern template struct wire::Codec<HostAPI::TurnRequest>;
extern template struct wire::Codec<HostAPI::RetryRequest>;
extern template struct wire::Codec<HostAPI::SelectVariantRequest>;
extern template struct wire::Codec<HostAPI::EditVariantRequest>;
