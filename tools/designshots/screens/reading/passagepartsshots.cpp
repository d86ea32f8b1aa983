/*
 * Builds two widgets on the same kind of sample story: a passage with its notes, picture and
 * choices, and a sheet comparing the versions of that passage. sample() gives one turn three
 * versions and selects the second, which carries the notes, the choices and the picture. Each
 * function keeps its own static copy of the story, because the widgets it returns are used after
 * it has ended.
 */
#include "passagepartsshots.h"

#include "ink.h"
#include "reading/passagechoicesview.h"
#include "reading/passagecompareview.h"
#include "reading/passageview.h"
#include "reading/sceneimageview.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace PassagePartsShots {

namespace {

class Page final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole page, with the colour looked up at each paint so that it suits the current
    // scheme.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ink::page.resolve());
    }
};

Domain::QuillmereVariant version(const QString& id, const QString& prose)
{
    Domain::QuillmereVariant variant;
    variant.id = id;
    variant.quillmere = prose;
    return variant;
}

Domain::Story sample()
{
    Domain::Story story;
    story.id = QStringLiteral("shots");
    story.settings.visualsEnabled = true;
    story.settings.choices = true;
    story.settings.quality = Domain::QualityMode::studio;
    Domain::Turn turn;
    turn.id = QStringLiteral("turn_7");
    turn.sequence = 7;
    turn.action = {.mode = Domain::ActionMode::act, .text = QStringLiteral("Open the sea chest"), .director = {}, .rollID = {}};
    auto first = version(QStringLiteral("v1"),
                         QStringLiteral("The lid gives with a sigh of old air. Inside, wrapped in oilcloth, lies a "
                                        "logbook in your own hand, its last page torn away."));
    auto second = version(QStringLiteral("v2"),
                          QStringLiteral("The lid gives with a sigh of old air. Inside lies a logbook, and the last "
                                         "entry is dated *tomorrow*, in a hand that is almost yours."));
    // The notes vary on purpose in what they leave out: the first has all four texts, the second
    // lacks its code and its suggestion, and the third has only its message. The level also
    // varies, from lower case to a capital to nothing.
    second.advisorNotes = {{QStringLiteral("medium"), QStringLiteral("continuity.date"),
                            QStringLiteral("The logbook's date runs ahead of the story's calendar."),
                            QStringLiteral("Keep it, if the mystery is meant.")},
                           {QStringLiteral("High"), QString(), QStringLiteral("The keeper's name changes."), QString()},
                           {QString(), QString(), QStringLiteral("A quiet ending."), QString()}};
    // Only the middle choice has a second text, so rows with and without one can be seen side by
    // side.
    second.choices = {{QStringLiteral("Read the last entry aloud"), QString()},
                      {QStringLiteral("Close the lid"), QStringLiteral("Some logbooks are better left to the sea.")},
                      {QStringLiteral("Ask her who wrote it"), QString()}};
    auto third = version(QStringLiteral("v3"), QStringLiteral("The lid will not give. Salt has sealed it shut."));
    turn.variants = {first, second, third};
    turn.selectedVariantID = second.id;
    story.turns = {turn};
    Domain::SceneImage image;
    image.id = QStringLiteral("image_shot");
    // The picture is tied to the turn and to the selected version by id. Selecting another version
    // above without changing this would leave the picture attached to one that is not shown.
    image.turnID = turn.id;
    image.variantID = second.id;
    image.caption = QStringLiteral("The sea chest in the lamp room");
    image.style = QStringLiteral("ink wash");
    image.seed = 7001;
    story.images = {image};
    return story;
}

// A new QImage starts with undefined pixels, so the gradient has to cover the full rectangle. It
// runs from corner to corner, which makes any cropping or stretching easy to spot.
QImage samplePicture()
{
    QImage picture(960, 540, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient wash(0, 0, 960, 540);
    wash.setColorAt(0, QColor(0x2B3A55));
    wash.setColorAt(1, QColor(0xD4BA92));
    p.fillRect(picture.rect(), wash);
    return picture;
}

} // namespace

QWidget* passageParts(StoryStore& store)
{
    static const Domain::Story story = sample();
    auto* page = new Page;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(30);
    auto* passage = new PassageView({.turn = story.turns[0], .isLatest = true, .illustrationHeight = 220,
                                     .story = &story, .store = &store},
                                    page);
    passage->setShowsNotes(true);
    // The passage may have no picture view, in which case this step is skipped. Otherwise the
    // drawn image is put in directly, with its ratio of 960 to 540, about 1.78; the decimals
    // matter, since whole-number division would give 1.
    if (SceneImageView* image = passage->sceneImage())
        image->box()->setState(samplePicture(), 960.0 / 540.0, false);
    layout->addWidget(passage);
    // The selected version is used without a check, so selectedVariantID in sample() must name an
    // existing version. Here it is v2, with three choices.
    layout->addWidget(new PassageChoicesView(story.turns[0].selectedVariant()->choices, {}, page));
    layout->addStretch(1);
    return page;
}

QWidget* comparison(StoryStore& store)
{
    static const Domain::Story story = sample();
    // The sheet is given the turn's id and a callback that returns a copy of the story. The lambda
    // needs no capture because `story` is static, and for the same reason it can be called at any
    // later time.
    auto* sheet = new PassageCompareView(store, {story.turns[0].id}, nullptr, [] { return std::optional(story); });
    sheet->start();
    return sheet;
}

} // namespace PassagePartsShots
