/*
 * Renders the picture-related sheets from sample records: the studio, job rows, settings pickers,
 * approval rows with a token list, and the visual bible. Jobs and capabilities are written as JSON
 * and run through the wire decoder, while the other records are filled in as plain structs. Small
 * controls are stacked on a Page, which pads them and paints the background; the studio and the
 * visual bible are rendered as they are. The store is shared by the sheets that need one.
 */
#include "imageshots.h"

#include "media/approvalrow.h"
#include "media/bibletokens.h"
#include "gallery.h"
#include "media/imagefrequencypicker.h"
#include "media/imagejobrow.h"
#include "media/imagerunnerpicker.h"
#include "media/imagestudioview.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "storystore.h"
#include "media/visualbibleview.h"
#include "wirecodec.h"

#include <QPainter>
#include <QSettings>
#include <QVBoxLayout>

namespace ImageShots {

namespace {

// The JSON has to fit T as the decoder expects it, so a change to the wire format of T may call
// for a change to the sample texts too.
template <class T> T decoded(const char* json)
{
    return JsonDecoder::quorlin().decode<T>(QByteArray(json));
}

// A non-empty `error` does two things: it becomes the detail text and it sets the category to
// rate_limit. Without it the category is a JSON null and the detail an empty string.
Domain::ImageJob job(const QString& id, const QString& status, const QString& kind, int progress, int attempt,
                     const QString& error = {})
{
    // Markers are filled by number, not by position, which is why %3 may stand before %2. The
    // first arg() call takes %1 to %3 in one go, the next two take %4 and %5, and the last takes
    // %6 and %7. So job("1", "running", "portrait", 40, 1) gives progress 40, attempt 1 and
    // category null. %6 has no quotes around it in the template because null must stay bare.
    // Values go in unescaped, so they must not contain quotes or backslashes.
    const QString json =
        QStringLiteral(R"({"id":"%1","shot":{"kind":"%3","prompt":"Mara at the archive door, lamplight"},)"
                       R"("provider":"comfy","workflow":"portrait-studio","status":"%2","progress":%4,"attempt":%5,)"
                       R"("errorCategory":%6,"errorDetail":"%7","createdAt":"2026-01-01T00:00:00Z",)"
                       R"("updatedAt":"2026-01-01T00:00:00Z"})")
            .arg(id, status, kind)
            .arg(progress)
            .arg(attempt)
            .arg(error.isEmpty() ? QStringLiteral("null") : QStringLiteral("\"rate_limit\""), error);
    return JsonDecoder::quorlin().decode<Domain::ImageJob>(json.toUtf8());
}

// Covers the uneven cases: two providers with an empty name, one that is unavailable and gives a
// reason, and a workflow with neither a name nor a provider.
HostAPI::ImageCapabilitiesResponse capabilities()
{
    return decoded<HostAPI::ImageCapabilitiesResponse>(
        R"({"providers":[{"id":"auto","name":"","available":true},{"id":"comfy","name":"","available":true},)"
        R"({"id":"codex","name":"Codex","available":false,"reason":"Codex is resting until the morning."}],)"
        R"("workflows":[{"id":"portrait-studio","name":"Portrait studio","provider":"comfy",)"
        R"("shotKinds":["portrait","full-body"]},{"id":"wide-scenes","name":"","shotKinds":["scene","low-light"]}]})");
}

// A surface-coloured page with its children in one padded column.
class Page : public QWidget {
public:
    Page()
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(18, 18, 18, 18);
        column->setSpacing(12);
    }
    // The cast relies on the constructor having installed a QVBoxLayout. Adding a widget to the
    // layout also makes the page its parent, so deleting the page deletes the rows.
    void add(QWidget* widget) { static_cast<QVBoxLayout*>(layout())->addWidget(widget); }
    // Call this last: the stretch takes up the spare height and keeps the rows at the top, and a
    // widget added later would land below it.
    void end() { static_cast<QVBoxLayout*>(layout())->addStretch(1); }

protected:
    // The colour is resolved at each paint, not stored, so it follows the scheme in force when the
    // page is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::surface.resolve());
    }
};

} // namespace

QStringList render(const QString& folder, const QString& scratch)
{
    QStringList written;
    // The settings and secrets come before the store so that they are destroyed after it.
    QSettings settings(scratch + QStringLiteral("/images.json"), JsonSettings::format());
    MemorySecretStore secrets;
    StoryStore store({.defaults = settings,
                      .secrets = secrets,
                      .draftFolder = scratch + QStringLiteral("/images-drafts"),
                      .endpoint = HostEndpoint::make(QUrl(QStringLiteral("http://127.0.0.1:1/v1")))});

    Domain::Story story;
    story.id = QStringLiteral("shots");
    story.settings.visualsEnabled = true;
    story.settings.imageFrequency = Domain::ImageFrequency::cinematic;
    story.settings.imageStyle = QStringLiteral("ink wash, low light");
    written << Gallery::renderScreen(
        folder, QStringLiteral("imagestudio"),
        [&](bool) -> QWidget* { return new ImageStudioView(store, nullptr, story); }, QSize(620, 900));

    written << Gallery::renderScreen(
        folder, QStringLiteral("imagejobs"),
        [](bool) -> QWidget* {
            auto* page = new Page;
            // One row for each of five statuses. The third is on its second attempt and is the
            // only one with an error text; the fifth has an empty shot kind.
            page->add(new ImageJobRow(job("1", "running", "portrait", 40, 1), {}, {}));
            page->add(new ImageJobRow(job("2", "queued", "duo", 0, 1), {}, {}));
            page->add(new ImageJobRow(job("3", "failed", "full-body", 0, 2, "The runner asked us to slow down."), {}, {}));
            page->add(new ImageJobRow(job("4", "complete", "scene", 100, 1), {}, {}));
            page->add(new ImageJobRow(job("5", "cancelled", "", 0, 1), {}, {}));
            page->end();
            return page;
        },
        QSize(620, 640));

    written << Gallery::renderScreen(
        folder, QStringLiteral("imagesettings"),
        [](bool) -> QWidget* {
            auto* page = new Page;
            page->add(new ImageFrequencyPicker({.frequency = Domain::ImageFrequency::sparse}));
            // The chosen workflow is deliberately absent from capabilities(), which lists only
            // portrait-studio and wide-scenes, so the picker is drawn with a selection that is not
            // on offer.
            page->add(new ImageRunnerPicker({.capabilities = capabilities(),
                                             .provider = Domain::ImageProvider::comfy,
                                             .workflow = QStringLiteral("retired-flow")}));
            page->end();
            return page;
        },
        QSize(620, 1000));

    written << Gallery::renderScreen(
        folder, QStringLiteral("bibleparts"),
        [&](bool) -> QWidget* {
            auto* page = new Page;
            Domain::SceneImage one;
            one.id = QStringLiteral("c1");
            Domain::SceneImage two;
            two.id = QStringLiteral("c2");
            // This row has two candidates and the queuedNothing flag set; the next names only its
            // kind, and its other fields keep their defaults.
            page->add(new ApprovalRow(store, {.kind = Domain::ShotKind::portrait,
                                              .candidates = {one, two},
                                              .queuedNothing = true}));
            page->add(new ApprovalRow(store, {.kind = Domain::ShotKind::fullBody}));
            page->add(new BibleTokens({.label = QStringLiteral("Clothing"),
                                       .prompt = QStringLiteral("Add a variant"),
                                       .tokens = {QStringLiteral("keeper's coat"), QStringLiteral("rain cape")}}));
            page->end();
            return page;
        },
        QSize(580, 520));

    Domain::Character character;
    character.id = QStringLiteral("mara");
    character.name = QStringLiteral("Mara");
    character.pronouns = QStringLiteral("she/her");
    written << Gallery::renderScreen(
        folder, QStringLiteral("visualbible"),
        [&](bool) -> QWidget* { return new VisualBibleView(store, character); }, QSize(580, 400));
    return written;
}

} // namespace ImageShots
