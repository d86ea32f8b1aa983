#include "storysettings/voicepickerstandin.h"

#include "emberbutton.h"
#include "fonts.h"
#include "inklabel.h"
#include "media/narrator.h"
#include "scrollpane.h"
#include "selectchip.h"
#include "storystore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

VoicePickerStandIn::VoicePickerStandIn(StoryStore& store, Args args, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("voicepicker"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(18, 14, 18, 14);
    page->setSpacing(12);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new InkLabel(args.title, Fonts::ui(15, Fonts::Weight::semibold), Ink::prose, this), 1);
    auto* done = new EmberButton(QStringLiteral("Done"), {.tint = std::nullopt, .filled = true}, this);
    done->setObjectName(QStringLiteral("voicepicker.done"));
    bar->addWidget(done);
    page->addLayout(bar);
    connect(done, &QAbstractButton::clicked, this, &VoicePickerStandIn::doneRequested);

    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const auto choose = [callback = args.onChoose](const QString& id) {
        if (callback)
            callback(id);
    };
    if (args.casting != VoiceCasting::narrator) {
        m_narrator = new SelectChip({.title = QStringLiteral("Narrator reads them"), .on = args.chosen.isEmpty(),
                                     .stacked = true},
                                    list);
        m_narrator->setObjectName(QStringLiteral("voicepicker.narrator"));
        column->addWidget(m_narrator);
        connect(m_narrator, &QAbstractButton::clicked, this, [choose] { choose(QString()); });
    }
    for (const Domain::SpokenVoice& voice : store.narrator().catalog().voices) {
        std::optional<QString> detail;
        if (!voice.description.isEmpty())
            detail = voice.description;
        auto* chip = new SelectChip({.title = voice.name.isEmpty() ? voice.id : voice.name, .detail = detail,
                                     .on = !args.chosen.isEmpty() && voice.id == args.chosen, .stacked = true},
                                    list);
        chip->setObjectName(QStringLiteral("voicepicker.voice.") + voice.id);
        column->addWidget(chip);
        connect(chip, &QAbstractButton::clicked, this, [choose, id = voice.id] { choose(id); });
    }
    column->addStretch(1);
    page->addWidget(new ScrollPane(list, Clock::system(), this), 1);
}
