#pragma once

// The story settings sheet: "Story settings" with "Done", the settings column
// in a scrolling pane, and the "Developer tools on" toast after the panel is
// revealed. There is nothing to save: every change is sent as it is made, and
// one still in flight when the sheet closes completes all the same. The
// reading screen hands it each newer story; its controls update in place.

#include "canceltoken.h"
#include "sheets/sheet.h"
#include "story.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class DeveloperTools;
class EmberButton;
class QLabel;
class QPropertyAnimation;
class ScrollPane;
class StorySettingsSections;
class StoryStore;

class StorySettingsView final : public Sheet
{
    Q_OBJECT
public:
    StorySettingsView(StoryStore& store, DeveloperTools* developer, Domain::Story story, QWidget* parent = nullptr);
    ~StorySettingsView() override;

    void setStory(Domain::Story story);

    StorySettingsSections* sections() const { return m_sections; }
    ScrollPane* pane() const { return m_pane; }
    QLabel* toast() const { return m_toast; }
    EmberButton* doneButton() const { return m_done; }

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followToast();
    void placeToast();
    void endToast();
    static QCoro::Task<> toastTimer(QPointer<StorySettingsView> self, CancelToken cancel);

    StoryStore& m_store;
    QPointer<DeveloperTools> m_developer;
    StorySettingsSections* m_sections;
    ScrollPane* m_pane;
    EmberButton* m_done;
    QLabel* m_toast;
    QPointer<QPropertyAnimation> m_fade;
    CancelToken m_toastCancel;
    bool m_toastTiming = false;
};
