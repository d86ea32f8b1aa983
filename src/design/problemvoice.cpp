#include "problemvoice.h"

#include "announcer.h"
#include "notice.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

ProblemVoice::ProblemVoice(QWidget* line, FirstShow firstShow, std::function<QString()> words, Announcer* announcer)
    : QObject(line), m_line(line), m_words(std::move(words)), m_announcer(announcer),
      m_firstShow(firstShow)
{
    if (!m_words) {
        if (auto* notice = qobject_cast<Notice*>(line)) {
            m_words = [notice] { return wordsOf(notice); };
        } else {
            auto* label = qobject_cast<QLabel*>(line);
            Q_ASSERT(label);
            m_words = [label] { return label->text(); };
        }
    }
    if (!m_announcer) {
        m_ownAnnouncer = std::make_unique<StatusAnnouncer>(line);
        m_announcer = m_ownAnnouncer.get();
    }
    line->installEventFilter(this);
    follow();
}

ProblemVoice::~ProblemVoice() = default;

QString ProblemVoice::wordsOf(const Notice* notice)
{
    if (!notice)
        return {};
    const QLabel* detail = notice->detailLabel();
    return detail ? notice->messageLabel()->text() + QLatin1Char(' ') + detail->text()
                  : notice->messageLabel()->text();
}

ProblemVoice* ProblemVoice::of(QWidget* line)
{
    return line ? line->findChild<ProblemVoice*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ProblemVoice::show(QLabel* line, const QString& words)
{
    ProblemVoice* voice = of(line);
    if (!voice)
        voice = new ProblemVoice(line, FirstShow::quiet);
    line->setText(words);
    // Showing tells through the show event; a shown line whose words changed
    // is told here.
    line->setVisible(!words.isEmpty());
    voice->follow();
}

void ProblemVoice::follow()
{
    const QString words = m_words();
    if (!m_line->isVisible()) {
        // Words set while the window is still being built were there before
        // the reader came: known, not news, unless the owner says otherwise.
        if (m_firstShow == FirstShow::quiet && !m_line->window()->isVisible())
            m_told = words;
        return;
    }
    if (words.isEmpty()) {
        // A line that stands shown with nothing in it (a row that held the
        // problem now holds progress) has no problem: the same words coming
        // back are a new appearance.
        m_told.clear();
        return;
    }
    if (words == m_told)
        return;
    m_told = words;
    m_announcer->announce(words);
}

bool ProblemVoice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ShowToParent:
            // Shown to its parent while the window is still being built, the
            // line stands with it; shown to the reader, it is news.
            follow();
            break;
        case QEvent::ParentChange:
            // Laid into a window after it was made: judged by that window,
            // as a line made in it would be.
            if (!m_line->isVisible()) {
                m_told.clear();
                follow();
            }
            break;
        case QEvent::Hide:
        case QEvent::HideToParent:
            // Gone (even before its window first showed, where no hide event
            // comes): the same words shown again are a new appearance.
            m_told.clear();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
