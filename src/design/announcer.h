#pragma once

// Spoken announcements for assistive technologies. Qt 6.4 has no announcement
// event, so the production form names a hidden status label with the text and
// tells the accessibility layer that its name changed; tests record the texts.

#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const QString& text) = 0;
};

class StatusAnnouncer final : public Announcer {
public:
    // The hidden label lives in `host` and goes with it.
    explicit StatusAnnouncer(QWidget* host);
    void announce(const QString& text) override;
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

class RecordingAnnouncer final : public Announcer {
public:
    void announce(const QString& text) override { texts.append(text); }
    QStringList texts;
};
