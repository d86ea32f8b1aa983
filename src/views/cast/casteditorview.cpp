#include "cast/casteditorview.h"
#include "choicegroup.h"

#include "surfacefill.h"
#include "cast/castrules.h"
#include "disclosure.h"
#include "emberbutton.h"
#include "fonts.h"
#include "inkfield.h"
#include "inklabel.h"
#include "scrollpane.h"
#include "selectchip.h"
#include "settingrow.h"
#include "smallcontrols.h"
#include "storystore.h"
#include "tokeneditor.h"
#include "wraprow.h"
#include "tint.h"
#include "sheetbar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

} // namespace

std::function<QWidget*(StoryStore&, const CastEditing&, QDialog*)> CastEditorView::sheetFactory()
{
    return [](StoryStore& store, const CastEditing& editing, QDialog* sheet) -> QWidget* {
        return new CastEditorView(store, editing, sheet, sheet);
    };
}

CastEditorView::CastEditorView(StoryStore& store, CastEditing editing, QDialog* sheet, QWidget* parent)
    : QWidget(parent), m_store(store), m_editing(std::move(editing)), m_sheet(sheet)
{
    setObjectName(QStringLiteral("cast.editor"));
    const bool protagonist = Cast::isProtagonist(m_editing.target);
    if (sheet)
        sheet->setWindowTitle(title());
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);

    // The sheet's bar: Cancel, the title, Save.
    auto* bar = new SheetBar({.title = title(), .leading = QStringLiteral("Cancel"), .primary = QStringLiteral("Save")},
                             this);
    m_cancel = bar->leadingButton();
    m_cancel->setObjectName(QStringLiteral("cast.cancel"));
    m_title = bar->titleLabel();
    m_save = bar->primaryButton();
    m_save->setObjectName(QStringLiteral("cast.save"));
    whole->addWidget(bar);

    auto* form = new SurfaceFill;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(14);
    using Seed = Domain::CharacterSeed;
    auto field = [&](const QString& label, const QString& prompt, std::optional<LineRange> lines,
                     const QString& key, QString Seed::*member) {
        auto* entry = new InkField(label, prompt, lines, QStringLiteral("cast.field.") + key, form);
        m_fields.append({entry, member});
        connect(entry, &InkField::textChanged, this, [this, member](const QString& text) {
            m_dossier.*member = text;
        });
        return entry;
    };
    column->addWidget(field(QStringLiteral("Name"),
                            protagonist ? QStringLiteral("Optional") : QStringLiteral("Their name"), std::nullopt,
                            QStringLiteral("name"), &Seed::name));

    auto* pronouns = new QWidget(form);
    auto* pronounStack = new QVBoxLayout(pronouns);
    pronounStack->setContentsMargins(0, 0, 0, 0);
    pronounStack->setSpacing(6);
    pronounStack->addWidget(new SectionLabel(
        protagonist ? QStringLiteral("Pronouns \u00B7 needed") : QStringLiteral("Pronouns"), Ink::muted, pronouns));
    auto* chipArea = new QWidget(pronouns);
    auto* chips = new WrapRow(6, 6, chipArea);
    chips->setContentsMargins(0, 0, 0, 0);
    auto* pronounGroup = new ChoiceGroup({.pick = ChoiceGroup::Pick::one, .oneWidth = true}, chipArea);
    for (const QString& option : Cast::pronounOptions) {
        auto* chip = new SelectChip({.title = option}, chipArea);
        chip->setObjectName(QStringLiteral("cast.pronouns.") + option);
        connect(chip, &QAbstractButton::clicked, this, [this, option] {
            m_dossier.pronouns = Cast::tappedPronouns(m_dossier.pronouns, option, m_editing.target);
            refresh();
        });
        chips->addWidget(chip);
        pronounGroup->add(chip);
        m_chips.append(chip);
    }
    pronounStack->addWidget(chipArea);
    column->addWidget(pronouns);

    column->addWidget(new FieldPair(
        field(QStringLiteral("Age"), QStringLiteral("late twenties"), std::nullopt, QStringLiteral("age"), &Seed::age),
        field(QStringLiteral("Role"), QStringLiteral("the one who stayed"), std::nullopt, QStringLiteral("role"),
              &Seed::role),
        form));
    column->addWidget(field(QStringLiteral("Appearance"), QStringLiteral("Tall, grey coat, broken nose"),
                            LineRange{2, 5}, QStringLiteral("appearance"), &Seed::appearance));
    column->addWidget(field(QStringLiteral("Nature"), QStringLiteral("Loyal, talks too much"), LineRange{2, 5},
                            QStringLiteral("nature"), &Seed::nature));
    column->addWidget(field(QStringLiteral("History"), QStringLiteral("Grew up with you"), LineRange{2, 5},
                            QStringLiteral("history"), &Seed::history));
    column->addWidget(new FieldPair(
        field(QStringLiteral("Wants"), QStringLiteral("To be trusted"), std::nullopt, QStringLiteral("desire"),
              &Seed::desire),
        field(QStringLiteral("Fears"), QStringLiteral("Being left behind"), std::nullopt, QStringLiteral("fear"),
              &Seed::fear),
        form));

    m_secrets = new TokenEditor(QStringLiteral("Secrets"), QStringLiteral("Add a secret"), true, {}, form);
    connect(m_secrets, &TokenEditor::tokensChanged, this, [this](const QStringList& tokens) {
        m_dossier.secrets = tokens;
    });
    column->addWidget(m_secrets);

    auto* voice = new QWidget;
    auto* voiceStack = new QVBoxLayout(voice);
    voiceStack->setContentsMargins(0, 6, 0, 0);
    voiceStack->setSpacing(12);
    using Voice = Domain::VoiceProfile;
    const std::tuple<QString, QString, QString Voice::*> voiceFields[] = {
        {QStringLiteral("Cadence"), QStringLiteral("Short sentences"), &Voice::cadence},
        {QStringLiteral("Diction"), QStringLiteral("Plain words"), &Voice::diction},
        {QStringLiteral("Figures"), QStringLiteral("Sailing terms"), &Voice::figurativeLanguage},
        {QStringLiteral("Humour"), QStringLiteral("Dry"), &Voice::humor},
        {QStringLiteral("Gives away"), QStringLiteral("Softens when tired"), &Voice::emotionalLeakage},
        {QStringLiteral("In a fight"), QStringLiteral("Goes quiet"), &Voice::conflictStyle}};
    for (const auto& [label, prompt, member] : voiceFields) {
        auto* entry = new InkField(label, prompt, std::nullopt, std::nullopt, voice);
        m_voiceFields.append({entry, member});
        connect(entry, &InkField::textChanged, this, [this, member](const QString& text) {
            m_dossier.voice.*member = text;
            refresh();
        });
        voiceStack->addWidget(entry);
    }
    m_voice = new Disclosure(QStringLiteral("How they talk"), QString(), false, voice, form);
    column->addWidget(m_voice);

    column->addWidget(wrapped(
        new InkLabel(QStringLiteral("The change applies from the next passage."), Fonts::ui(12), Ink::muted, form)));
    m_error = wrapped(new InkLabel(QString(), Fonts::ui(12.5), Tint::danger, form));
    m_error->setObjectName(QStringLiteral("cast.error"));
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);
    whole->addWidget(new ScrollPane(form, Clock::system(), this), 1);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->done(QDialog::Rejected);
    });
    connect(m_save, &QAbstractButton::clicked, this, &CastEditorView::save);
    connect(&store, &StoryStore::busyChanged, this, &CastEditorView::refresh);
    refresh();
}

QString CastEditorView::title() const
{
    return Cast::editorTitle(m_editing.target);
}

void CastEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

void CastEditorView::load()
{
    // Only the first showing copies the dossier; later ones keep the edits.
    if (m_loaded)
        return;
    m_loaded = true;
    const Domain::CharacterSeed dossier = m_editing.dossier;
    for (const auto& [entry, member] : m_fields)
        entry->setText(dossier.*member);
    for (const auto& [entry, member] : m_voiceFields)
        entry->setText(dossier.voice.*member);
    m_secrets->setTokens(dossier.secrets);
    m_dossier = dossier;
    refresh();
}

void CastEditorView::refresh()
{
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setOn(m_dossier.pronouns == Cast::pronounOptions[i]);
    m_voice->setSummary(Cast::voiceWritten(m_dossier.voice) ? QStringLiteral("written") : QString());
    const bool saving = m_store.isBusy(StoryStore::Busy::cast);
    m_save->setText(saving ? QStringLiteral("Saving") : QStringLiteral("Save"));
    m_save->setEnabled(!saving);
}

void CastEditorView::setProblem(QString problem)
{
    m_problem = std::move(problem);
    m_error->setText(m_problem);
    m_error->setVisible(!m_problem.isEmpty());
    if (!m_problem.isEmpty())
        revealInScroll(m_error);
}

void CastEditorView::save()
{
    if (m_store.isBusy(StoryStore::Busy::cast))
        return;
    std::optional<qint64> revision;
    if (m_store.story())
        revision = m_store.story()->revision;
    Cast::EditorSave outcome = Cast::editorSave(m_editing.target, m_dossier, revision);
    if (!outcome.request) {
        setProblem(outcome.problem);
        return;
    }
    setProblem(QString());
    send(std::move(*outcome.request));
}

QCoro::Task<> CastEditorView::send(HostAPI::UpdateCastRequest request)
{
    QPointer<CastEditorView> self(this);
    QPointer<StoryStore> store(&m_store);
    const bool saved = co_await store->updateCast(std::move(request));
    if (!self)
        co_return;
    if (saved) {
        if (self->m_sheet)
            self->m_sheet->done(QDialog::Accepted);
        co_return;
    }
    self->setProblem(QStringLiteral("The change could not be saved. Your edits are still here."));
}
