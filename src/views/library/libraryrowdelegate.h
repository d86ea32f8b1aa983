#pragma once

// Draws one story of the library list: title, a blurb always two lines tall
// (its emphasis styled as passages style it),
// a meta line (passage count, when it was updated, a picture glyph) and a
// chevron; a faint wash under the pointer, and for the selected story an
// accent wash with a bar at the leading edge. Every row has the same height.
// The texts are pure functions so they are tested without painting.

#include "clock.h"
#include "storypage.h"

#include <QLocale>
#include <QStyledItemDelegate>

class LibraryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        // The blurb's letters as shown (the marks of its emphasis styled away).
        QString blurb;
        QString count;
        QString updated;
        // What assistive technologies read for the row.
        QString accessible;
        friend bool operator==(const Texts&, const Texts&) = default;
    };
    // The title as given (spaces and all), "Untitled" when empty.
    static QString title(const HostAPI::StorySummary& summary);
    // The trimmed last excerpt, else the trimmed premise (maybe empty), as
    // written: emphasis marks and all.
    static QString blurb(const HostAPI::StorySummary& summary);
    // Text as the row shows it: emphasis marks styled, so gone from the letters.
    static QString shownText(const QString& text);
    // "1 passage", else the count and " passages".
    static QString passageCount(qint64 turns);
    static Texts texts(const HostAPI::StorySummary& summary, const QDateTime& now, const QLocale& locale);

    explicit LibraryRowDelegate(Clock& clock = Clock::system(), QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The one row height.
    static int rowHeight();

private:
    Clock& m_clock;
};
