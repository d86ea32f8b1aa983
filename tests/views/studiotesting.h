#pragma once

// The new-story studio on the stand-in host: a signed-in store that reached
// the host, the application's voice archetypes and story ideas, a pasteboard
// the test fills, and the studio sheet once prepared.

#include "drafting/bundledlibrary.h"
#include "windowtesting.h"
#include "drafting/draftstore.h"
#include "drafting/sparklibrary.h"
#include "drafting/storydraft.h"
#include "emberbutton.h"
#include "hoststate.h"
#include "pendingtask.h"
#include "selectchip.h"
#include "storeharness.h"
#include "storyhost.h"
#include "studio/draftstudioview.h"
#include "studio/moreoptions.h"
#include "studiofield.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace studiotesting {

inline const std::string generateRoute = "/v1/drafts/generate";
inline const std::string themesRoute = "/v1/world-themes";

using testsupport::finish;

inline QJsonObject bodyOf(const storyhost::Request& request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

struct Studio {
    testsupport::StoreHarness h;
    BundledLibrary content;
    std::unique_ptr<SparkLibrary> sparks;
    QStringList pasted;
    int pasteReads = 0;
    QStringList created;
    int plansShown = 0;
    std::unique_ptr<DraftStudioView> view;

    explicit Studio(bool reach = true) : sparks(std::make_unique<SparkLibrary>(h.settings()))
    {
        if (reach)
            finish(store().probe({.announced = true, .catchUp = true}));
        store().setCreatingStory(true);
    }
    ~Studio() { view.reset(); }

    StoryStore& store() { return h.store(); }
    storyhost::StoryHost& host() { return h.host(); }

    // Opens the studio; `prepared` waits until the column shows.
    void open(bool prepared = true)
    {
        view.reset();
        view = std::make_unique<DraftStudioView>(DraftStudioArgs{
            .store = &store(),
            .content = &content,
            .sparks = sparks.get(),
            .onCreated = [this](QString id) { created.append(id); },
            .pasteboard = {[this] {
                ++pasteReads;
                return pasted;
            }},
            .plans = [this](QWidget* dialog, std::function<void()>) {
                ++plansShown;
                auto* page = new QWidget(dialog);
                page->setObjectName(QStringLiteral("placeholder.account"));
                return page;
            }});
        view->resize(720, 560);
        view->show();
        if (prepared)
            QTRY_VERIFY_WITH_TIMEOUT(!view->isPreparing(), 10'000);
    }
    StoryDraft& draft() { return *view->draft(); }

    // The sections of More options make their blocks when first opened; a
    // test reaching by name into one still closed has them made first.
    void makeMoreOptions() const
    {
        if (MoreOptions* more = view ? view->moreOptions() : nullptr) {
            more->characterDetails();
            more->storyBlock();
            more->companions();
            more->notes();
            more->telling();
        }
    }
    template <class T = QWidget> T* find(const QString& name) const
    {
        makeMoreOptions();
        return testsupport::control<T>(view.get(), name);
    }
    EmberButton* button(const QString& name) const { return find<EmberButton>(name); }
    SelectChip* chip(const QString& name) const { return find<SelectChip>(name); }
    void click(const QString& name)
    {
        auto* b = find<QAbstractButton>(name);
        if (!b)
            qFatal("No button %s", qPrintable(name));
        b->click();
    }

    QString copyPath() { return store().draftStore().copyPath(store().draftIdentity(), QString(), DraftEditor::creation); }
    // The recovery copy as stored on disk; empty when there is none.
    QByteArray copyBytes()
    {
        QFile file(copyPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QJsonObject copy() { return QJsonDocument::fromJson(copyBytes()).object(); }
    void saveCopy(const StoryDraftRecovery& recovery)
    {
        store().draftStore().save(store().draftIdentity(), QString(), DraftEditor::creation, recovery);
    }
    int count(const char* method, const std::string& pattern) { return host().count(method, pattern); }
};

// A draft's recovery copy with a premise and pronouns.
inline StoryDraftRecovery recoveryWith(const QString& premise, const QString& pronouns = QString())
{
    BundledLibrary voices;
    StoryDraft draft(voices);
    draft.setPremise(premise);
    draft.protagonist()->setPronouns(pronouns);
    return draft.recovery();
}

// A draft as the host answers it: every key empty but those of `fields`.
inline storyhost::Json payload(const storyhost::Json& fields = storyhost::Json::object())
{
    storyhost::Json draft{{"title", ""},        {"premise", ""},     {"openingImage", ""},
                          {"worldTheme", ""},   {"worldSetting", ""}, {"world", ""},
                          {"tone", ""},         {"themes", storyhost::Json::array()},
                          {"protagonist", storyhost::Json{{"voice", storyhost::Json::object()}}},
                          {"companions", storyhost::Json::array()}};
    for (const auto& [key, value] : fields.items()) {
        if (key == "protagonist") {
            for (const auto& [field, text] : value.items())
                draft["protagonist"][field] = text;
        } else {
            draft[key] = value;
        }
    }
    return draft;
}

// A host answer of a draft fill.
inline storyhost::Response fillAnswer(const storyhost::Json& fields, const std::string& model = "quill-2")
{
    return storyhost::Response::json(200, storyhost::Json{{"draft", payload(fields)},
                                                          {"route", "drafts/standard"},
                                                          {"provider", "storyhost"},
                                                          {"model", model},
                                                          {"suggestedCompanions", storyhost::Json::array()}});
}

} // namespace studiotesting
