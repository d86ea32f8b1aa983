#pragma once

// Which cast member the cast editor edits, and the character as it stood
// when the editor opened. A plain value: the cast pane makes it, the
// inspector holds it and keys the editor's sheet by `id()`.

#include "characterseed.h"

#include <QString>
#include <optional>
#include <variant>

struct CastEditing {
    struct Companion {
        std::optional<int> position; // none: a companion being added
        friend bool operator==(const Companion&, const Companion&) = default;
    };
    struct Other {
        int position = 0;
        friend bool operator==(const Other&, const Other&) = default;
    };
    struct Storyteller {
        QString characterID; // a character of the story memory
        friend bool operator==(const Storyteller&, const Storyteller&) = default;
    };
    struct Protagonist {
        friend bool operator==(const Protagonist&, const Protagonist&) = default;
    };
    using Target = std::variant<Companion, Other, Storyteller, Protagonist>;

    Target target = Protagonist{};
    Domain::CharacterSeed dossier;

    // "companion-new", "companion-3", "other-0", "storyteller-<id>", "protagonist".
    QString id() const;
};
