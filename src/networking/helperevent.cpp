/*
 * Turns one line of JSON into an event in two steps. The line is first decoded into a Frame, which
 * has room for the keys of all kinds at once; the kind word then picks the factory that takes over
 * just the fields its kind uses. The factories are the way to build an event of a given kind,
 * since the constructor is private and sets the kind alone.
 */
#include "helperevent.h"

#include "wirecodec.h"

namespace {

// One line of the answer as the host writes it. Every key is read only when
// present; a value of the wrong shape makes the line unreadable.
struct Frame {
    QString kind;
    QString action;
    QString text;
    bool changed = false;
    QString message;
    std::optional<HelperEraseProposal> confirmation;

    static constexpr auto wireFields()
    {
        using T = Frame;
        return std::tuple{wire::tolerant("kind", &T::kind),       wire::tolerant("action", &T::action),
                          wire::tolerant("text", &T::text),       wire::tolerant("changed", &T::changed),
                          wire::tolerant("message", &T::message),
                          wire::optional("confirmation", &T::confirmation)};
    }
};

} // namespace

HelperEvent HelperEvent::working(QString action)
{
    HelperEvent event(Kind::working);
    // The step, the answer text and the error message share m_text, so a reader must check kind()
    // before trusting what action(), text() or message() returns.
    event.m_text = std::move(action);
    return event;
}

HelperEvent HelperEvent::delta(QString text)
{
    HelperEvent event(Kind::delta);
    event.m_text = std::move(text);
    return event;
}

HelperEvent HelperEvent::replace(QString text)
{
    HelperEvent event(Kind::replace);
    event.m_text = std::move(text);
    return event;
}

HelperEvent HelperEvent::done(QString text, bool changed)
{
    HelperEvent event(Kind::done);
    event.m_text = std::move(text);
    event.m_changed = changed;
    return event;
}

HelperEvent HelperEvent::confirmation(HelperEraseProposal proposal)
{
    HelperEvent event(Kind::confirmation);
    event.m_proposal = std::move(proposal);
    return event;
}

HelperEvent HelperEvent::error(QString message)
{
    HelperEvent event(Kind::error);
    event.m_text = std::move(message);
    return event;
}

HelperEvent HelperEvent::thinking()
{
    return HelperEvent(Kind::thinking);
}

std::optional<HelperEvent> HelperEvent::decode(const QByteArray& line)
{
    Frame frame;
    try {
        frame = JsonDecoder::quorlin().decode<Frame>(line);
    } catch (const std::exception&) {
        // Broken JSON and a value of the wrong shape end alike as no event, which lets the caller
        // go on with the next line.
        return std::nullopt;
    }
    const QString& kind = frame.kind;
    // The match is exact: "Thinking" fails it, and a frame without a kind leaves the word empty,
    // so both fall through to the last return.
    if (kind == QLatin1String("thinking"))
        return thinking();
    if (kind == QLatin1String("working"))
        return working(frame.action);
    if (kind == QLatin1String("delta"))
        return delta(frame.text);
    if (kind == QLatin1String("replace"))
        return replace(frame.text);
    // A frame that leaves out "changed" counts as false, the default in Frame.
    if (kind == QLatin1String("done"))
        return done(frame.text, frame.changed);
    if (kind == QLatin1String("confirmation")) {
        // Without this check the dereference below would read an empty optional.
        if (!frame.confirmation)
            return std::nullopt;
        return confirmation(*frame.confirmation);
    }
    if (kind == QLatin1String("error"))
        return error(frame.message);
    return std::nullopt;
}
