/*
 * Builds one store on scratch settings and a sample story with fixed values, then has four
 * pictures taken, handing the renderers functions that make the widgets. The first three share
 * that store, settings file and story, but each has a DeveloperTools of its own. The order counts:
 * the key for the revealed developer panel is written just before the third, after the two
 * pictures of the sheet. The last shows the telling controls alone and needs neither store nor
 * story.
 */
#include "storysettings/settingsshots.h"

#include "developertools.h"
#include "gallery.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "storysettings/storysettingssections.h"
#include "storysettings/storysettingsview.h"
#include "storystore.h"
#include "telling/choicesswitch.h"
#include "telling/passagelengthpicker.h"
#include "telling/writerpicker.h"
#include "ink.h"
#include "sheets/sheet.h"
#include "sheets/stackedshots.h"
#include "voices/voicepickerview.h"

#include <QDir>
#include <QPainter>
#include <QSettings>
#include <QVBoxLayout>

namespace SettingsShots {

namespace {

// A page in the sheet's colour around one widget.
class SurfacePage final : public QWidget {
public:
    // Adding `content` to the layout makes this page its parent, so deleting the page deletes it
    // too. The stretch below takes any spare height, which keeps the content at the top instead of
    // spreading it down a tall picture.
    explicit SurfacePage(QWidget* content)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(18, 18, 18, 18);
        column->addWidget(content);
        column->addStretch(1);
    }

protected:
    // The colour is resolved at each paint and not kept, so the page doesn't hold on to one from
    // an earlier scheme.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::surface.resolve());
    }
};

// Works on its own copy of the story and hands that back. Values are fixed, so that a change in a
// picture comes from the look and not from the data.
Domain::Story shaped(Domain::Story story)
{
    Domain::StorySettings& s = story.settings;
    s.choices = true;
    s.agency = QStringLiteral("shared");
    s.perspective = std::nullopt;
    s.rules = Domain::RulesMode::gentle;
    s.responseWords = 900;
    s.mature = true;
    s.quality = Domain::QualityMode::studio;
    story.seed.protagonist.name = QStringLiteral("Ada");
    for (Domain::Turn& turn : story.turns) {
        // Only the first variant of a turn is filled in, and it has to exist: first() may not be
        // called on an empty list.
        Domain::QuillmereVariant& v = turn.variants.first();
        v.writerModel = QStringLiteral("quill-1");
        // Grows with the turn so that the rows differ: sequence 1 gives 18234 tokens, sequence 2
        // gives 36468.
        v.usage.inputTokens = 18234 * turn.sequence;
        v.usage.outputTokens = 1204;
        v.usage.cost = 0.01234;
        v.usage.ttftMS = 812.9;
        v.usage.durationMS = 5421;
        Domain::ModelAttempt attempt;
        attempt.role = Domain::ModelRole::writer;
        attempt.requestedRoute = QStringLiteral("quill/standard");
        attempt.model = QStringLiteral("quill-1");
        // The turn with sequence 2 gets a failed attempt with a reason; the other turns succeed
        // and their detail stays empty, so both outcomes are there to be drawn.
        attempt.success = turn.sequence != 2;
        attempt.detail = attempt.success ? QString() : QStringLiteral("The model timed out.");
        // A fixed start in UTC instead of the current time, with the end 4200 ms after it, keeps
        // the times the same from run to run.
        attempt.startedAt = QDateTime::fromMSecsSinceEpoch(1'765'497'600'000, Qt::UTC);
        attempt.completedAt = attempt.startedAt.addMSecs(4200);
        v.modelAttempts = {attempt};
        v.advisorNotes = {Domain::AdvisorIssue{.severity = QStringLiteral("warning"),
                                               .code = QStringLiteral("pacing"),
                                               .detail = QStringLiteral("The bells ring twice in one breath."),
                                               .fix = QStringLiteral("Let the second ring wait.")}};
    }
    return story;
}

} // namespace

QStringList render(const QString& folder, const QString& scratch, Domain::Story sample)
{
    QStringList written;
    QSettings settings(QDir(scratch).filePath(QStringLiteral("storysettings.json")), JsonSettings::format());
    MemorySecretStore secrets;
    // The store works on `settings` and `secrets`, so both are declared before it and outlive it.
    StoryStore store({.defaults = settings,
                      .secrets = secrets,
                      .draftFolder = QDir(scratch).filePath(QStringLiteral("storysettings-drafts")),
                      .endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:1/v1")))});
    const Domain::Story story = shaped(std::move(sample));
    {
        DeveloperTools developer(settings);
        written << Gallery::renderScreen(
            folder, QStringLiteral("storysettings"),
            [&](bool) -> QWidget* { return new StorySettingsView(store, &developer, story); }, QSize(520, 760));
    }
    {
        // The voice picker over story settings: two sheets, the lower dimmed.
        DeveloperTools developer(settings);
        // StackedShots calls both functions once per scheme and deletes the sheet before the view
        // beneath it. The picture is the larger of the two sizes plus 40 on each side: 520 by 760
        // under a sheet of 460 by 440 gives 600 by 840, if no minimum size enlarges either.
        written << StackedShots::render(
            folder, QStringLiteral("stacked-voicepicker"),
            {.lower = [&]() -> QWidget* { return new StorySettingsView(store, &developer, story); },
             .lowerSize = QSize(520, 760),
             .upper = [&](QWidget* lower) -> QWidget* {
                 auto* sheet = new Sheet({.identifier = QStringLiteral("sheet.voicepicker.narrator"),
                                          .title = QStringLiteral("Narrator"),
                                          .frame = sheetFrame(QSize(860, 560), QSize(420, 320), std::nullopt)},
                                         lower);
                 sheet->setContent(new VoicePickerView(
                     {.store = &store, .title = QStringLiteral("Narrator"), .casting = VoiceCasting::narrator}, sheet));
                 // Made smaller by the reader, so the sheet beneath shows round it.
                 sheet->resize(460, 440);
                 return sheet;
             }});
    }
    {
        // Written before this block's DeveloperTools is made, so that it finds the key already
        // set.
        settings.setValue(QStringLiteral("developer.revealed"), true);
        DeveloperTools developer(settings);
        written << Gallery::renderScreen(
            folder, QStringLiteral("storysettings-column"),
            [&](bool) -> QWidget* { return new SurfacePage(new StorySettingsSections(store, &developer, story)); },
            QSize(520, 2300));
    }
    written << Gallery::renderScreen(
        folder, QStringLiteral("telling"),
        [&](bool) -> QWidget* {
            auto* column = new QWidget;
            auto* layout = new QVBoxLayout(column);
            // No margins here, since SurfacePage adds 18 on each side: a page 460 wide leaves the
            // controls 424.
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(22);
            layout->addWidget(new ChoicesSwitch(false, QStringLiteral("create.choices"), {}));
            layout->addWidget(new WriterPicker(
                {.writers = {{.id = QStringLiteral("current"), .name = QStringLiteral("Current"),
                              .style = QStringLiteral("Steady"), .description = QStringLiteral("The writer this story began with.")},
                             {.id = QStringLiteral("quill"), .name = QStringLiteral("Quill"),
                              .style = QStringLiteral("Measured"), .description = QStringLiteral("A patient, even hand.")}},
                 .identifier = QStringLiteral("create.writer"),
                 .note = QStringLiteral("A new writer takes over from the next passage.")}));
            layout->addWidget(new PassageLengthPicker(650, false, {}));
            return new SurfacePage(column);
        },
        QSize(460, 600));
    return written;
}

} // namespace SettingsShots
