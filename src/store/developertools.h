#pragma once

// The hidden switch that reveals the developer readouts: five taps on the
// story settings colophon, each at most 1.2 s after the one before, reveal
// them; `hide()` hides them again. Only the revealed state is kept between
// launches, under "developer.revealed"; the one-time "tools on" toast is due
// only right after a reveal. Signals real changes only.

#include <QDateTime>
#include <QObject>

class QSettings;

class DeveloperTools final : public QObject {
    Q_OBJECT
public:
    // `defaults` (in JsonSettings::format()) must outlive the switch.
    explicit DeveloperTools(QSettings& defaults, QObject* parent = nullptr);

    bool isRevealed() const { return m_revealed; }
    bool showsToast() const { return m_showsToast; }
    // The story settings sheet clears the toast after showing it.
    void setShowsToast(bool shows);
    // Taps counted in the current run; 0 after a reveal or hide().
    int taps() const { return m_taps; }

    // One tap at `now`. Ignored while revealed.
    void registerTap(const QDateTime& now);
    void hide();

signals:
    void isRevealedChanged();
    void showsToastChanged();

private:
    void setRevealed(bool revealed);

    QSettings& m_defaults;
    bool m_revealed = false;
    bool m_showsToast = false;
    int m_taps = 0;
    // Invalid: the distant past, so the next tap starts a new run.
    QDateTime m_lastTap;
};
