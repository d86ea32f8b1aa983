#include "passageview.h"

#include "advisornotes.h"
#include "fonts.h"
#include "passagecontrols.h"
#include "playermove.h"
#include "prose.h"
#include "proseview.h"
#include "sceneimageview.h"

#include "motionpreference.h"
#include "spacing.h"
#include "widthhintbox.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <utility>

namespace {

// The passage as shown, which is how it is named: the text without its
// emphasis marks. Its text is read, as every long text of the kit's is, with
// the spaces it holds where a long paragraph is held in pieces.
QString shownText(const QString& marked)
{
    QString shown;
    shown.reserve(marked.size());
    for (const Prose::Run& run : Prose::attributed(marked))
        shown += run.text;
    return shown;
}

} // namespace

PassageView::PassageView(Args args, QWidget* parent) : PassageView(std::move(args), nullptr, parent) {}

PassageView::PassageView(Args args, ProseView* shownProse, QWidget* parent, PlayerMove* shownMove)
    : QWidget(parent), m_layout(new QVBoxLayout(this)),
      m_move(shownMove ? shownMove : new PlayerMove(args.turn.action, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Spacing::inset);
    m_layout->addWidget(m_move);
    if (shownMove)
        m_move->show();
    if (shownProse) {
        // Laid out already, at the width it has here too, and named already.
        m_prose = shownProse;
        m_showsInPlace = shownProse->isCarried();
        m_prose->setHeightLeftToLayout(true);
        m_layout->addWidget(m_prose);
        m_prose->show();
        if (const std::optional<Domain::QuillmereVariant> variant = args.turn.selectedVariant())
            m_shownText = variant->quillmere;
    }
    setPassage(std::move(args));
}

void PassageView::setPassage(Args args)
{
    const Domain::Turn& turn = args.turn;
    if (m_turnID != turn.id) {
        m_turnID = turn.id;
        setObjectName(identifier(turn.id));
    }
    setAccessibleName(QStringLiteral("Passage ") + QString::number(turn.sequence));
    m_isLatest = args.isLatest;
    m_move->setAction(turn.action);
    const std::optional<Domain::QuillmereVariant> variant = turn.selectedVariant();
    m_shownNotes = variant ? variant->advisorNotes : QList<Domain::AdvisorIssue>();
    placeImage(args, variant);
    placeNotes();
    placeControls(args, variant);
    if (!variant) {
        delete m_prose;
        m_prose = nullptr;
        m_shownText.clear();
        return;
    }
    if (!m_prose) {
        m_prose = new ProseView(TypeScale::reading, Ink::prose, this);
        // The row's box takes the text's height for the width it gives it.
        m_prose->setHeightLeftToLayout(true);
        m_layout->insertWidget(1, m_prose);
    } else if (variant->quillmere == m_shownText) {
        return;
    }
    m_shownText = variant->quillmere;
    Prose::fill(m_prose->document(), Prose::attributed(m_shownText));
    m_prose->setAccessibleName(shownText(m_shownText));
}

void PassageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Its showing asks for all of it to be drawn, in the next pass of the
    // event loop, prose included: the prose it took over draws what changed
    // of it itself (see ProseView::carryTo); the rest is drawn as asked.
    if (std::exchange(m_showsInPlace, false))
        m_skipsShowingPaint = true;
}

bool PassageView::event(QEvent* event)
{
    // Paints follow the showing's request (they are made at a lower
    // priority): from the first on, any request is drawn as ever.
    if (event->type() == QEvent::Paint || event->type() == QEvent::Hide)
        m_skipsShowingPaint = false;
    if (event->type() == QEvent::UpdateLater && std::exchange(m_skipsShowingPaint, false)) {
        // What the showing asks for: all of it.
        QRegion rest(rect());
        if (m_prose && m_prose->isVisible())
            rest -= m_prose->geometry();
        update(rest);
        return true;
    }
    return QWidget::event(event);
}

QSize PassageView::sizeHint() const
{
    return WidthHintBox::hint(this);
}

void PassageView::setShowsNotes(bool shows)
{
    if (shows == m_showsNotes)
        return;
    m_showsNotes = shows;
    placeNotes();
    if (m_controls)
        m_controls->setShowsNotes(shows);
}

void PassageView::placeImage(const Args& args, const std::optional<Domain::QuillmereVariant>& variant)
{
    std::optional<Domain::SceneImage> image;
    if (variant && args.story && args.store && args.story->settings.visualsEnabled)
        image = args.story->image(args.turn);
    if (!image) {
        delete m_image;
        m_image = nullptr;
        return;
    }
    const bool detail = args.story->settings.quality == Domain::QualityMode::studio;
    if (m_image) {
        m_image->setImage(*image, args.illustrationHeight, detail);
        return;
    }
    m_image = new SceneImageView(*args.store, *image, args.illustrationHeight, detail, this);
    // After the move and the text.
    m_layout->insertWidget(m_prose ? 2 : 1, m_image);
}

void PassageView::placeNotes()
{
    if (!m_showsNotes || m_shownNotes.isEmpty()) {
        delete m_notes;
        m_notes = nullptr;
        return;
    }
    if (m_notes) {
        m_notes->setNotes(m_shownNotes);
        return;
    }
    m_notes = new AdvisorNotes(m_shownNotes, this);
    // Just above the control row.
    const int at = m_controls ? m_layout->indexOf(m_controls) : m_layout->count();
    m_layout->insertWidget(at, m_notes);
}

void PassageView::placeControls(const Args& args, const std::optional<Domain::QuillmereVariant>& variant)
{
    if (!variant || !args.store) {
        delete m_controls;
        m_controls = nullptr;
        return;
    }
    PassageControls::Args controls{.turn = args.turn,
                                   .variant = *variant,
                                   .isLatest = args.isLatest,
                                   .settings = args.story ? args.story->settings : Domain::StorySettings(),
                                   .showsNotes = m_showsNotes,
                                   .actions = args.actions};
    if (m_controls) {
        m_controls->setPassage(std::move(controls));
        return;
    }
    m_controls = new PassageControls(*args.store, std::move(controls), this);
    connect(m_controls, &PassageControls::showsNotesToggled, this, [this] {
        setShowsNotes(!m_showsNotes);
        // The notes come in with a short fade.
        if (m_notes && !MotionPreference::reduceMotion()) {
            auto* fade = new QGraphicsOpacityEffect(m_notes);
            m_notes->setGraphicsEffect(fade);
            auto* animation = new QPropertyAnimation(fade, "opacity", m_notes);
            animation->setDuration(150);
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            animation->setEasingCurve(QEasingCurve::InOutQuad);
            connect(animation, &QAbstractAnimation::finished, m_notes,
                    [notes = m_notes] { notes->setGraphicsEffect(nullptr); });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    });
    m_layout->addWidget(m_controls);
}
