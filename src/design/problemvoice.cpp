#include "problemvoice.h"

#include "announcer.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

ProblemVoice::ProblemVoice(QWidget* line, FirstShow firstShow, std::function<QString()> words, Announcer* announcer)
    : QObject(line), m_line(line), m_words(std::move(words)), m_announcer(announcer),
      m_firstShow(firstShow)
{
    if (!m_words) {
        auto* label = qobject_cast<QLabel*>(line);
        Q_ASSERT(label);
        m_words = [label] { return label->text(); };
    }
    if (!m_announcer) {
        m_ownAnnouncer = std::make_unique<StatusAnnouncer>(line);
        m_announcer = m_ownAnnouncer.get();
    }
    line->installEventFilter(this);
    follow();
}

ProblemVoice::~ProblemVoice() = default;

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
    if (words.isEmpty() || words == m_told)
        return;
    m_told = words;
    m_announcer->announce(words);
}

bool ProblemVoice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line) {
        if (event->type() == QEvent::Show) {
            follow();
        } else if (event->type() == QEvent::Hide) {
            // Gone: the same words shown again are a new appearance.
            m_told.clear();
        }
    }
    return QObject::eventFilter(watched, event);
}
