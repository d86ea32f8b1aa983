/*
 * Answers questions about image runners and workflows from the lists the host sent, and builds
 * visual bible changes. The lookups only read their own record and return copies; the codecs are
 * instantiated at the end.
 */
#include "imagecontracts.h"
#include "wirecodec.h"

namespace HostAPI {

QList<Domain::ShotKind> ImageWorkflowInfo::kinds() const
{
    QList<Domain::ShotKind> result;
    for (const QString& text : shotKinds) {
        // Text that matches no known kind gives none and is skipped here, while `shotKinds` still
        // keeps it.
        if (const auto kind = wire::fromRaw<Domain::ShotKind>(text))
            result.append(*kind);
    }
    return result;
}

QString ImageWorkflowInfo::kindSummary() const
{
    QStringList words;
    for (const Domain::ShotKind kind : kinds())
        words.append(Domain::label(kind));
    return words.isEmpty() ? note : words.join(QStringLiteral(", "));
}

const ImageCapabilitiesResponse& ImageCapabilitiesResponse::empty()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ImageCapabilitiesResponse none;
    return none;
}

std::optional<ImageProviderStatus> ImageCapabilitiesResponse::statusFor(Domain::ImageProvider provider) const
{
    for (const ImageProviderStatus& status : providers) {
        // An entry with an unknown id can therefore answer for `auto_`, if it comes before a real
        // `auto_` entry.
        if (status.id.value_or(Domain::ImageProvider::auto_) == provider)
            return status;
    }
    return std::nullopt;
}

QList<ImageWorkflowInfo> ImageCapabilitiesResponse::workflowsFor(Domain::ImageProvider provider) const
{
    // Without this early return the filter below would drop each workflow bound to a specific
    // runner.
    if (provider == Domain::ImageProvider::auto_)
        return workflows;
    QList<ImageWorkflowInfo> result;
    for (const ImageWorkflowInfo& workflow : workflows) {
        // The empty test comes first, so the optional is dereferenced only when it holds a value.
        if (!workflow.provider || *workflow.provider == provider)
            result.append(workflow);
    }
    return result;
}

UpdateVisualBibleRequest UpdateVisualBibleRequest::approve(Domain::ShotKind kind, const QString& imageID)
{
    UpdateVisualBibleRequest request;
    switch (kind) {
    case Domain::ShotKind::sheet:
        request.approvedSheetImageID = imageID;
        break;
    case Domain::ShotKind::portrait:
        request.approvedPortraitImageID = imageID;
        break;
    case Domain::ShotKind::fullBody:
        request.approvedFullBodyImageID = imageID;
        break;
    // Nothing is set for other kinds, so isEmpty() is true for the result.
    default:
        break;
    }
    return request;
}

bool UpdateVisualBibleRequest::isEmpty() const
{
    // An optional that holds an empty text still counts as set: approving a portrait with an empty
    // id is not an empty change.
    return *this == UpdateVisualBibleRequest{};
}

} // namespace HostAPI

template struct wire::Codec<HostAPI::GenerateImageRequest>;
template struct wire::Codec<HostAPI::ImageProviderStatus>;
template struct wire::Codec<HostAPI::ImageWorkflowInfo>;
template struct wire::Codec<HostAPI::ImageCapabilitiesResponse>;
template struct wire::Codec<HostAPI::ImageJobsResponse>;
template struct wire::Codec<HostAPI::VisualDirectorRequest>;
template struct wire::Codec<HostAPI::VisualDirectorResponse>;
template struct wire::Codec<HostAPI::UpdateVisualBibleRequest>;
template struct wire::Codec<HostAPI::PortraitsResponse>;
template struct wire::Codec<HostAPI::MakePortraitRequest>;
template struct wire::Codec<HostAPI::MakePortraitResponse>;
template struct wire::Codec<HostAPI::VoicesResponse>;
template struct wire::Codec<HostAPI::SpeakRequest>;
