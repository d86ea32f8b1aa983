#pragma once

// What the helper's answer stream delivers. The host answers a question with
// newline-delimited JSON frames; each readable line becomes one HelperEvent,
// and a line that is not one is skipped rather than ending the answer.

#include "wirefields.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The passage the helper proposes to remove, waiting for the reader's approval.
// Every key is required: a proposal missing one is no proposal.
struct HelperEraseProposal {
    QString storyID;
    QString turnID;
    qint64 revision = 0;
    qint64 sequence = 0;

    static constexpr auto wireFields()
    {
        using T = HelperEraseProposal;
        return std::tuple{wire::required("storyId", &T::storyID), wire::required("turnId", &T::turnID),
                          wire::required("revision", &T::revision),
                          wire::required("sequence", &T::sequence)};
    }
    friend bool operator==(const HelperEraseProposal& a, const HelperEraseProposal& b)
    {
        return wire::equal(a, b);
    }
};

class HelperEvent {
public:
    enum class Kind { working, delta, replace, done, confirmation, error, thinking };

    static HelperEvent working(QString action);
    static HelperEvent delta(QString text);
    static HelperEvent replace(QString text);
    static HelperEvent done(QString text, bool changed);
    static HelperEvent confirmation(HelperEraseProposal proposal);
    static HelperEvent error(QString message);
    static HelperEvent thinking();

    Kind kind() const { return m_kind; }
    // `working`: the step the helper is taking.
    const QString& action() const { return m_text; }
    // `delta`, `replace`, `done`: the answer text.
    const QString& text() const { return m_text; }
    // `error`: why the helper failed.
    const QString& message() const { return m_text; }
    // `done`: whether the helper changed the story.
    bool changed() const { return m_changed; }
    // `confirmation`: the proposed removal.
    const std::optional<HelperEraseProposal>& proposal() const { return m_proposal; }

    // One line of the answer as an event; none for a line that is not a JSON
    // object of the frame's shape, a kind that is not exactly one of the known
    // words, or a confirmation without its proposal. Never throws.
    static std::optional<HelperEvent> decode(const QByteArray& line);

    friend bool operator==(const HelperEvent& a, const HelperEvent& b)
    {
        return a.m_kind == b.m_kind && a.m_text == b.m_text && a.m_changed == b.m_changed &&
               wire::equal(a.m_proposal, b.m_proposal);
    }

private:
    explicit HelperEvent(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    QString m_text;
    bool m_changed = false;
    std::optional<HelperEraseProposal> m_proposal;
};
