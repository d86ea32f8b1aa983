/*
 * Counts quick taps until the fifth flips the revealed state, which is read from the settings at
 * construction. The private setter only changes the member and signals; the two callers that flip
 * it write the new state to the settings themselves.
 */
#include "developertools.h"

#include <QSettings>

namespace {
const QString kRevealedKey = QStringLiteral("developer.revealed");
constexpr qint64 kQuickTapMs = 1200;
} // namespace

DeveloperTools::DeveloperTools(QSettings& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_revealed(defaults.value(kRevealedKey, false).toBool())
{
}

void DeveloperTools::setShowsToast(bool shows)
{
    if (shows == m_showsToast)
        return;
    m_showsToast = shows;
    emit showsToastChanged();
}

void DeveloperTools::setRevealed(bool revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = revealed;
    emit isRevealedChanged();
}

void DeveloperTools::registerTap(const QDateTime& now)
{
    if (m_revealed)
        return;
    // Without both instants the interval is not a number: a new run starts.
    // An earlier `now` (the clock went back) continues the run.
    const bool quick = m_lastTap.isValid() && now.isValid() && m_lastTap.msecsTo(now) <= kQuickTapMs;
    // Each gap is measured from the previous tap, not the first: taps at 0, 1000 and 2500 ms count
    // 1, 2 and 1, as the last gap of 1500 ms exceeds 1200.
    m_taps = quick ? m_taps + 1 : 1;
    m_lastTap = now;
    if (m_taps >= 5) {
        // Cleared before the signals go out, so a slot that reads the count finds the run over.
        m_taps = 0;
        setRevealed(true);
        setShowsToast(true);
        m_defaults.setValue(kRevealedKey, true);
    }
}

void DeveloperTools::hide()
{
    setRevealed(false);
    setShowsToast(false);
    m_taps = 0;
    m_lastTap = QDateTime();
    m_defaults.setValue(kRevealedKey, false);
}
