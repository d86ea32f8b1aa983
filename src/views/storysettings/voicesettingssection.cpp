#include "storysettings/voicesettingssection.h"

#include "common/hostcall.h"
#include "fonts.h"
#include "inklabel.h"
#include "media/narration.h"
#include "media/narrator.h"
#include "notice.h"
#include "problemvoice.h"
#include "scrollpane.h"
#include "settingrow.h"
#include "sheets/sheet.h"
#include "smallcontrols.h"
#include "spacing.h"
#include "storysettings/settingschange.h"
#include "storystore.h"
#include "toggleswitch.h"
#include "voices/voicecastrow.h"
#include "voices/voicepickerview.h"

#include <QDialog>
#include <QVBoxLayout>

namespace {

const int sampleLineLimit = 220;

} // namespace

QString VoiceSettingsSection::CastingSlot::identity() const
{
    return characterID.isEmpty() ? QStringLiteral("narrator") : characterID;
}

VoiceSettingsSection::VoiceSettingsSection(StoryStore& store, Domain::Story story, QWidget* parent)
    : QWidget(parent), m_store(store), m_story(std::move(story))
{
    setObjectName(QStringLiteral("settings.voices"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::inset);
    m_column->addWidget(new SectionLabel(QStringLiteral("Voices"), Ink::muted, this));

    m_unavailable = wrapped(new InkLabel(QString(), Fonts::ui(TypeScale::note), Ink::muted, this));
    m_unavailable->setObjectName(QStringLiteral("settings.voice.unavailable"));
    m_column->addWidget(m_unavailable);

    m_controls = new QWidget(this);
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(Spacing::inset);
    m_readAloud = new ToggleSwitch(false, m_controls);
    m_readAloud->setObjectName(QStringLiteral("settings.voice"));
    m_readAloud->setAccessibleName(QStringLiteral("Read aloud"));
    controls->addWidget(new SettingRow(QStringLiteral("Read aloud"), m_readAloud, m_controls));
    m_autoNarrate = new ToggleSwitch(false, m_controls);
    m_autoNarrate->setObjectName(QStringLiteral("settings.autoNarrate"));
    m_autoNarrate->setAccessibleName(QStringLiteral("Read new passages aloud"));
    m_autoRow = new SettingRow(QStringLiteral("Read new passages aloud"), m_autoNarrate, m_controls);
    controls->addWidget(m_autoRow);
    m_rows = new QWidget(m_controls);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(Spacing::inset);
    controls->addWidget(m_rows);
    m_column->addWidget(m_controls);

    connect(m_readAloud, &ToggleSwitch::toggleRequested, this, [this](bool on) {
        if (!on)
            m_store.narrator().stop();
        HostAPI::UpdateSettingsRequest request;
        request.voiceEnabled = on;
        sendSettingsChange(m_store, std::move(request));
    });
    connect(m_autoNarrate, &ToggleSwitch::toggleRequested, this, [this](bool on) {
        HostAPI::UpdateSettingsRequest request;
        request.autoNarrate = on;
        sendSettingsChange(m_store, std::move(request));
    });
    connect(&m_store.narrator(), &Narrator::catalogChanged, this, &VoiceSettingsSection::refresh);
    connect(&m_store.narrator(), &Narrator::troubleChanged, this, &VoiceSettingsSection::refresh);
    connect(&m_store, &StoryStore::busyChanged, this, &VoiceSettingsSection::refresh);
    refresh();
}

VoiceSettingsSection::~VoiceSettingsSection()
{
    if (m_picker)
        delete m_picker.data();
}

void VoiceSettingsSection::setStory(Domain::Story story)
{
    m_story = std::move(story);
    refresh();
}

QList<Domain::Character> VoiceSettingsSection::castCharacters(const Domain::Story& story)
{
    QList<Domain::Character> kept;
    for (const Domain::Character& character : story.continuity.characters) {
        // A name of spaces still counts as a name.
        if (character.active && !character.name.isEmpty())
            kept.append(character);
    }
    return kept;
}

VoiceSettingsSection::CastingSlot VoiceSettingsSection::narratorSlot() const
{
    return {.characterID = QString(),
            .title = QStringLiteral("Narrator"),
            .casting = VoiceCasting::narrator,
            .current = m_story.settings.narratorVoiceID,
            .line = QString()};
}

VoiceSettingsSection::CastingSlot VoiceSettingsSection::characterSlot(const Domain::Character& character) const
{
    return {.characterID = character.id,
            .title = character.name + QStringLiteral("'s voice"),
            .casting = VoiceCastings::casting(character),
            .current = m_story.settings.characterVoices.value(character.id),
            .line = Narration::spokenLine(character.name, m_story, sampleLineLimit)};
}

void VoiceSettingsSection::refresh()
{
    const VoiceCatalog& catalog = m_store.narrator().catalog();
    const Domain::StorySettings& settings = m_story.settings;
    const bool unavailable = catalog.isLoaded && !catalog.isEnabled;
    m_unavailable->setVisible(unavailable);
    m_unavailable->setText(catalog.reason.isEmpty() ? QStringLiteral("This host can't read aloud.") : catalog.reason);
    m_controls->setVisible(!unavailable);
    m_readAloud->setOn(settings.voiceEnabled);
    m_readAloud->setEnabled(catalog.isEnabled);
    const bool casting = settings.voiceEnabled && catalog.isEnabled;
    m_autoRow->setVisible(casting);
    m_autoNarrate->setOn(settings.autoNarrate);
    m_rows->setVisible(casting);
    if (casting)
        rebuildRows();

    const std::optional<QString>& trouble = m_store.narrator().trouble();
    const QString shown = m_trouble ? m_trouble->property("message").toString() : QString();
    if (!trouble || !m_trouble || shown != *trouble) {
        delete m_trouble;
        m_trouble = nullptr;
        if (trouble) {
            m_trouble = new Notice({.kind = Notice::Kind::trouble, .message = *trouble}, this);
            m_trouble->setObjectName(QStringLiteral("settings.voice.trouble"));
            new ProblemVoice(m_trouble, ProblemVoice::FirstShow::quiet);
            m_trouble->setProperty("message", *trouble);
            m_column->addWidget(m_trouble);
            revealInScroll(m_trouble);
        }
    }
    setEnabled(!m_store.isBusy(StoryStore::Busy::settings));
}

void VoiceSettingsSection::rebuildRows()
{
    const VoiceCatalog& catalog = m_store.narrator().catalog();
    const QList<Domain::Character> cast = castCharacters(m_story);
    QList<CastingSlot> castingSlots{narratorSlot()};
    for (const Domain::Character& character : cast)
        castingSlots.append(characterSlot(character));
    // Rows are rebuilt only when what they show changes.
    QStringList key;
    for (const CastingSlot& slot : std::as_const(castingSlots)) {
        const std::optional<Domain::SpokenVoice> voice = catalog.voice(slot.current);
        key << slot.identity() << slot.title << slot.line << (voice ? voice->id + QLatin1Char('|') + voice->name : QString())
            << QString::number(int(slot.casting));
    }
    if (key == m_rowsKey && m_rowsLayout->count() > 0)
        return;
    m_rowsKey = key;
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The one place a casting row is made.
    const auto makeRow = [this, &catalog](const CastingSlot& slot, const QString& unassigned, const QString& identifier,
                                          const QString& sampleIdentifier, QWidget* parent) -> QWidget* {
        return new VoiceCastRow({.store = &m_store,
                                 .title = slot.title,
                                 .unassigned = unassigned,
                                 .voice = catalog.voice(slot.current),
                                 .line = slot.line,
                                 .identifier = identifier,
                                 .sampleIdentifier = sampleIdentifier,
                                 .onOpen = [this, slot] { open(slot); }},
                                parent);
    };
    m_rowsLayout->addWidget(makeRow(castingSlots.first(), QStringLiteral("Not chosen"), QStringLiteral("settings.voice.narrator"),
                                    QStringLiteral("settings.voice.sample.narrator"), m_rows));
    if (cast.isEmpty())
        return;
    auto* castBox = new QWidget(m_rows);
    auto* castColumn = new QVBoxLayout(castBox);
    castColumn->setContentsMargins(0, 0, 0, 0);
    castColumn->setSpacing(Spacing::item);
    castColumn->addWidget(new SectionLabel(QStringLiteral("Cast"), Ink::muted, castBox));
    for (qsizetype i = 1; i < castingSlots.size(); ++i) {
        const CastingSlot& slot = castingSlots.at(i);
        castColumn->addWidget(makeRow(slot, QStringLiteral("Narrator reads them"),
                                      QStringLiteral("settings.voice.character.") + slot.characterID,
                                      QStringLiteral("settings.voice.sample.") + slot.characterID, castBox));
    }
    m_rowsLayout->addWidget(castBox);
}

void VoiceSettingsSection::open(const CastingSlot& slot)
{
    if (m_picker || !isEnabled())
        return;
    m_casting = slot;
    auto* dialog = new Sheet({.identifier = QStringLiteral("sheet.voicepicker.") + slot.identity(),
                              .title = slot.title,
                              .frame = sheetFrame(QSize(860, 560), QSize(420, 320), std::nullopt)},
                             // Over the sheet the section lies in (drawn inside the window), else its window.
                             Sheet::holding(this) ? static_cast<QWidget*>(Sheet::holding(this)) : window());
    auto* picker = new VoicePickerView({.store = &m_store,
                                        .title = slot.title,
                                        .casting = slot.casting,
                                        .chosen = slot.current,
                                        .line = slot.line,
                                        .onChoose = [this, slot](const QString& id) { choose(id, slot); },
                                        .dismiss = [dialog] { dialog->reject(); }},
                                       dialog);
    dialog->setContent(picker);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // Dismissed without a choice: nothing is sent.
        if (m_picker == dialog) {
            m_picker = nullptr;
            m_casting.reset();
        }
        dialog->deleteLater();
    });
    m_picker = dialog;
    dialog->open();
}

void VoiceSettingsSection::choose(const QString& voiceID, const CastingSlot& slot)
{
    m_casting.reset();
    if (QDialog* picker = m_picker) {
        m_picker = nullptr;
        picker->close();
        picker->deleteLater();
    }
    m_store.narrator().stop();
    HostAPI::UpdateSettingsRequest request;
    if (slot.characterID.isEmpty()) {
        request.narratorVoiceID = voiceID;
    } else {
        QMap<QString, QString> voices = m_story.settings.characterVoices;
        if (voiceID.isEmpty())
            voices.remove(slot.characterID);
        else
            voices.insert(slot.characterID, voiceID);
        request.characterVoices = std::move(voices);
    }
    sendSettingsChange(m_store, std::move(request));
}

void VoiceSettingsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ++m_loads;
    loadVoices(QPointer<VoiceSettingsSection>(this), ++m_showing);
}

void VoiceSettingsSection::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    ++m_showing;  // the load of the last showing no longer concerns the section
    // A sample asked for here ends with the sheet; its fetch is cancelled, so
    // a reopened sheet starts from nothing in flight.
    m_store.narrator().stopSample();
}

QCoro::Task<> VoiceSettingsSection::loadVoices(QPointer<VoiceSettingsSection> self, quint64 showing)
{
    StoryStore* store = &self->m_store;
    // The narrator words any failure as its trouble.
    QCoro::Task<bool> loading = runHostCall(HostCall::Ticket(), store->loadVoices());
    co_await std::move(loading);
    if (!self || self->m_showing != showing)
        co_return;
    self->refresh();
}
