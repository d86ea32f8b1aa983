/*
 * Lets the reader name a new path and start it from one passage, in a chosen version. Showing the
 * page fills in a name and the passage's selected version; after that, store signals run
 * refresh(), which rebuilds the version list around the choice held in m_variantID. fork() reads
 * the name and the choice, asks the store for the new story and opens it through the context,
 * which it copies so that this works after the page is gone.
 */
#include "powers/forkpage.h"

#include "inklabel.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inkfield.h"
#include "powers/powertask.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storystore.h"
#include "tint.h"
#include "picker.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

ForkPage::ForkPage(PowersContext context, QWidget* parent)
    : AuthorPage(parent), m_context(std::move(context))
{
    add(new AuthorHeading(
        QStringLiteral("Create another path"),
        QStringLiteral("Start at this passage without changing the original path.")));
    m_goneWarning =
        new InkLabel(QStringLiteral("This passage is no longer on the current path. Check "
                                    "Saved points for an earlier version."),
                     Fonts::ui(TypeScale::body), Tint::danger, nullptr);
    m_goneWarning->setWordWrap(true);
    add(m_goneWarning);
    m_title = new InkField(QStringLiteral("Name the new path"), QString(), std::nullopt,
                           QStringLiteral("fork.title"));
    add(m_title);

    m_variantRow = new QWidget;
    auto* variantColumn = new QVBoxLayout(m_variantRow);
    variantColumn->setContentsMargins(0, 0, 0, 0);
    variantColumn->setSpacing(Spacing::snug);
    variantColumn->addWidget(new SectionLabel(QStringLiteral("Starting version"), Ink::muted));
    m_variant = new Picker;
    m_variant->setObjectName(QStringLiteral("fork.variant"));
    m_variant->setAccessibleName(QStringLiteral("Starting version"));
    variantColumn->addWidget(m_variant, 0, Qt::AlignLeft);
    add(m_variantRow);
    // The activated signal comes from the reader's choice alone, not from an index set in code, so
    // rebuilding the list leaves m_variantID as it was.
    connect(m_variant, &QComboBox::activated, this,
            [this](int index) { m_variantID = m_variant->itemData(index).toString(); });

    auto* note = new InkLabel(
        QStringLiteral("The new path starts with this passage's memory, character sheets and "
                       "belongings, using your current writing settings."),
        Fonts::ui(TypeScale::body), Ink::muted, nullptr);
    note->setWordWrap(true);
    add(note);
    m_create = EmberButton::primary(QStringLiteral("Create path"));
    m_create->setObjectName(QStringLiteral("fork.create"));
    m_create->setAccessibleName(QStringLiteral("Create path"));
    connect(m_create, &QAbstractButton::clicked, this, [this] { fork(); });
    add(m_create);
    column()->setAlignment(m_create, Qt::AlignLeft);
    m_trouble = new TroubleLine(QStringLiteral("fork.error"));
    add(m_trouble);
    column()->addStretch(1);

    if (StoryStore* store = m_context.store) {
        connect(store, &StoryStore::storyChanged, this, &ForkPage::refresh);
        connect(store, &StoryStore::generationChanged, this, &ForkPage::refresh);
    }
    refresh();
}

// The name decides for both: a name still present keeps the chosen version too, while one the
// reader cleared is filled in again at the next showing and the version is reset with it. A story
// called "Harbor" gives "Harbor — another path".
void ForkPage::showEvent(QShowEvent* event)
{
    AuthorPage::showEvent(event);
    // Only an empty name is filled in, and the version with it.
    if (!m_title->text().isEmpty())
        return;
    const auto& story = m_context.openStory();
    m_title->setText((story ? story->title : QStringLiteral("Story")) +
                     QStringLiteral(" — another path"));
    const auto turn = m_context.targetTurn();
    m_variantID = turn ? turn->selectedVariantID : QString();
    refresh();
}

// Rebuilds the list from nothing and takes the selection from m_variantID, since clearing the
// picker loses its own. Labels count from 1, so the variant at index 0 reads "Version 1", while
// its id is what is kept as data.
void ForkPage::fillPicker(const std::optional<Domain::Turn>& turn)
{
    const QSignalBlocker blocker(m_variant);
    m_variant->clear();
    if (turn) {
        for (int i = 0; i < turn->variants.size(); ++i)
            m_variant->addItem(QStringLiteral("Version %1").arg(i + 1), turn->variants[i].id);
    }
    // A version matching no entry shows none chosen and is kept.
    m_variant->setCurrentIndex(m_variant->findData(m_variantID));
}

void ForkPage::refresh()
{
    const auto turn = m_context.targetTurn();
    const bool gone = m_context.turnID && !turn;
    m_goneWarning->setVisible(gone);
    // With fewer than two versions there is nothing to choose, so the row is hidden, but
    // m_variantID is still sent with the fork.
    m_variantRow->setVisible(turn && turn->variants.size() >= 2);
    fillPicker(turn);
    m_create->setText(m_busy ? QStringLiteral("Creating…") : QStringLiteral("Create path"));
    m_create->setEnabled(!m_busy && !m_context.isGenerating() && !gone);
}

// A second press during the wait ends at once, as m_busy is already set.
QCoro::Task<> ForkPage::fork()
{
    if (m_busy)
        co_return;
    const PowersContext context = m_context;
    const auto busy = [this](bool busy) {
        m_busy = busy;
        refresh();
    };
    // Named, so no temporary of the call lives across the wait.
    QCoro::Task<bool> running = runPowerTask({.page = this, .busy = busy, .line = m_trouble}, [&]() -> QCoro::Task<> {
        // Read once the page shows itself busy.
        const QString title = m_title->text();
        // The passage the page was opened for comes first, then the context's target. If neither
        // exists, the store is given no turn at all.
        std::optional<QString> turnID = context.turnID;
        if (!turnID) {
            if (const auto turn = context.targetTurn())
                turnID = turn->id;
        }
        // An empty choice is sent as no choice, not as an empty id.
        const std::optional<QString> variantID =
            m_variantID.isEmpty() ? std::nullopt : std::optional(m_variantID);
        QCoro::Task<QString> forking = context.store->forkReaderStory(title, turnID, variantID);
        // From here on just the task's own context and locals are used, as the page may have been
        // destroyed during the wait.
        const QString storyID = co_await std::move(forking);
        // A fork that ends after its page was popped still opens its path.
        if (context.openPath)
            context.openPath(ReaderPathChoice{.storyID = storyID});
    });
    // The result is not needed: success has already opened the path, and m_trouble was handed over
    // as the line for errors.
    co_await std::move(running);
}
