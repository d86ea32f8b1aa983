#pragma once

// The header at the top of the reading column: the story's title, its
// premise (at most three lines), how it is told and in what world and tone,
// its themes as tags, and a closed "Cast" section that opens onto the
// reader's character and each companion as the story was created. Built
// from the story alone; it changes nothing. Every text is shown as plain text.

#include "domainmodels.h"

#include <QWidget>

class Disclosure;
class QFont;
class QVBoxLayout;

class StoryHead : public QWidget
{
    Q_OBJECT
public:
    explicit StoryHead(const Domain::Story& story, QWidget* parent = nullptr);

    // Redraws only when the title, seed or perspective changed.
    void setStory(const Domain::Story& story);

    // World and tone, trimmed, one trailing full stop each dropped, joined by " · ".
    static QString descriptor(const Domain::StorySeed& seed);
    // "you", "you and 1 other", "you and <n> others" by the number of companions.
    static QString castSummary(const Domain::StorySeed& seed);
    static QString shownTitle(const QString& title);
    // "Told as: I/You/They", or none without a perspective.
    static std::optional<QString> toldAs(const std::optional<Domain::Perspective>& perspective);
    // A character's name (or "Unnamed") with its pronouns.
    static QString headline(const Domain::CharacterSeed& seed);
    // Role, nature and "Wants: <desire>", the empty ones left out.
    static QString detail(const Domain::CharacterSeed& seed);

    // The lines `text` shows in at most `lines` lines of `width` in `font`,
    // wrapped between words; when it is cut, the last line ends in "…".
    static QStringList clampedLines(const QString& text, const QFont& font, int width, int lines);
    // The lines the premise shows now, as drawn (none without a premise).
    QStringList premiseLines() const;

    Disclosure* cast() const { return m_cast; }
    // The texts shown, top to bottom (for tests and the accessibility tree).
    QStringList shownTexts() const;
    QStringList shownTags() const { return m_tags; }

private:
    void rebuild();

    QString m_title;
    Domain::StorySeed m_seed;
    std::optional<Domain::Perspective> m_perspective;
    QVBoxLayout* m_layout;
    Disclosure* m_cast = nullptr;
    QStringList m_texts;
    QStringList m_tags;
};
