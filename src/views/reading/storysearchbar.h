#pragma once

// The story search: a bar above the reading column with a search field and
// the hits among the passages loaded so far (no host request searches a
// story), newest first, each with its number and a short plain excerpt
// around the first match. Choosing a hit hands it on and closes the bar;
// Escape closes it. The arrow keys go from the field down the hits and back.

#include "domainmodels.h"
#include "storypage.h"

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;
class SearchField;

class StorySearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit StorySearchBar(QWidget* parent = nullptr);

    // Hits of `query` (case ignored, emphasis marks left out) in the shown versions'
    // text, newest first; none for a blank query.
    static QList<HostAPI::StorySearchMatch> matches(const QList<Domain::Turn>& turns,
                                                    const QString& query);
    // The plain text around the first match: about 40 characters before and
    // 80 after, cut at word edges, with "…" where text was left out.
    static QString excerpt(const QString& plain, qsizetype at, qsizetype length);

    void setTurns(QList<Domain::Turn> turns);
    QString query() const;
    void setQuery(const QString& query);
    SearchField* field() const { return m_field; }
    const QList<HostAPI::StorySearchMatch>& hits() const { return m_hits; }
    // Focuses the field.
    void begin();

signals:
    void chosen(const HostAPI::StorySearchMatch& match);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    // The hits' rows, in order.
    QList<QAbstractButton*> hitRows() const;

    SearchField* m_field;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QList<Domain::Turn> m_turns;
    QList<HostAPI::StorySearchMatch> m_hits;
};
