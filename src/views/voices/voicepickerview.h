#pragma once

// The sheet in which the reader casts one voice from the host's catalogue to
// one casting slot: search, hear samples, pick. It reports the pick and drives
// the samples; the voices section decides what a choice changes. However the
// sheet closes, a sample of it stops; a passage being read aloud goes on.

#include "media/voicecasting.h"

#include <QWidget>

#include <functional>

class InkLabel;
class QScrollArea;
class SearchField;
class StoryStore;
class VoiceShelves;

struct VoicePickerArgs {
    StoryStore* store = nullptr;
    // The slot's title.
    QString title = {};
    VoiceCasting casting = VoiceCasting::narrator;
    // The id cast now; empty when none.
    QString chosen = {};
    // The line every sample speaks; may be empty.
    QString line = {};
    // Called with the picked voice id, or "" for the narrator option.
    std::function<void(QString)> onChoose = {};
    // Closes the sheet.
    std::function<void()> dismiss = {};
};

class VoicePickerView final : public QWidget {
    Q_OBJECT
public:
    explicit VoicePickerView(VoicePickerArgs args, QWidget* parent = nullptr);

    // "1 voice", "38 voices", or "5 of 38" while searching.
    static QString tally(const QString& query, qsizetype shown, qsizetype total);

    SearchField* search() const { return m_search; }
    VoiceShelves* shelves() const { return m_shelves; }
    InkLabel* countLabel() const { return m_count; }
    InkLabel* closestLabel() const { return m_closest; }

    // "Done": stops a sample playing, then closes.
    void done();

protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void rebuild();

    VoicePickerArgs m_args;
    SearchField* m_search;
    InkLabel* m_count;
    InkLabel* m_closest;
    QScrollArea* m_scroll;
    VoiceShelves* m_shelves = nullptr;
};
