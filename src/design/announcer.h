#pragma once

// Spoken announcements for assistive technologies. Qt 6.4 has no announcement
// event, so the production form keeps a status element that assistive
// technology sees (a status bar, shown, though it draws nothing and takes no
// room, pointer or focus): each announcement becomes its text, and the
// accessibility layer is told that its name changed, as screen readers
// follow a status line. Tests record the texts.

#include <QString>
#include <QStringList>

class QWidget;

class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const QString& text) = 0;
};

class StatusAnnouncer final : public Announcer {
public:
    // The status element lives in `host` (in its viewport, for a scrolling
    // pane) and goes with it.
    explicit StatusAnnouncer(QWidget* host);
    void announce(const QString& text) override;
    QWidget* status() const { return m_status; }

private:
    QWidget* m_status;
};

class RecordingAnnouncer final : public Announcer {
public:
    void announce(const QString& text) override { texts.append(text); }
    QStringList texts;
};
