#pragma once

// A line that tells of a problem (a save that failed, a sign-in that ended)
// made heard by assistive technology, which does not read a line that merely
// appears: its words are told once each time it appears or they change, the
// words shown and no others, never again for a repaint or a row added beside
// it. Words a line holds before its window is first shown are news or not
// as the owner says: a sheet's standing note is not; a notice the reader was
// brought to a screen to read is.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Announcer;
class Notice;
class QLabel;
class QWidget;

class ProblemVoice final : public QObject {
    Q_OBJECT
public:
    enum class FirstShow { quiet, told };

    // Follows `line` and goes with it. `words` reads what the line shows
    // (a label's text or a notice's words when not given); `announcer`
    // tells them, or a status element of the voice's own inside the line
    // when none is given.
    ProblemVoice(QWidget* line, FirstShow firstShow, std::function<QString()> words = {},
                 Announcer* announcer = nullptr);
    ~ProblemVoice() override;

    // Shows `words` on a label, which hides when they are empty, and tells
    // them when they are news.
    static void show(QLabel* line, const QString& words);
    // What a notice says, as one text: its message, then its second line;
    // nothing without a notice.
    static QString wordsOf(const Notice* notice);
    // The voice following `line`, if any.
    static ProblemVoice* of(QWidget* line);

    // Tells the line's words if it is shown and they are news.
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_line;
    std::function<QString()> m_words;
    std::unique_ptr<Announcer> m_ownAnnouncer;
    Announcer* m_announcer;
    // The words told (or known) for the line's present appearance; none
    // while it is hidden or holds no words.
    QString m_told;
    FirstShow m_firstShow;
};
