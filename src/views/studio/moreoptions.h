#pragma once

// "More options": five sections, closed at first, for everything the reader
// may set but need not. Host fills write into them open or closed: the blocks
// read the draft, so each is made only when the reader first opens its
// section (or something asks for it here), which keeps opening the studio
// quick.

#include "studio/studiocontext.h"

#include <QList>
#include <QWidget>

#include <functional>

class CharacterDetailsBlock;
class CompanionBlock;
class Disclosure;
class InkLabel;
class NotesBlock;
class StoryBlock;
class TellingBlock;

class MoreOptions final : public QWidget {
    Q_OBJECT
public:
    explicit MoreOptions(StudioContext context, QWidget* parent = nullptr);

    // Each block, made now if its section was never opened.
    CharacterDetailsBlock* characterDetails();
    StoryBlock* storyBlock();
    CompanionBlock* companions();
    NotesBlock* notes();
    TellingBlock* telling();

    InkLabel* heading() const { return m_heading; }
    InkLabel* line() const { return m_line; }
    // The five sections, in the order shown.
    const QList<Disclosure*>& sections() const { return m_sections; }

private:
    // One section: the disclosure whose body gets `make`'s block when first
    // opened, with a rule below it.
    void group(const QString& label, const QString& summary, std::function<QWidget*(QWidget* body)> make);
    QWidget* made(int section);

    struct Pending {
        QWidget* body = nullptr;
        std::function<QWidget*(QWidget* body)> make;
        QWidget* block = nullptr;
    };

    StudioContext m_context;
    QList<Pending> m_blocks;
    InkLabel* m_heading;
    InkLabel* m_line;
    QList<Disclosure*> m_sections;
};
