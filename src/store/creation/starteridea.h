#pragma once

// A suggested start for a new story, made from one of the host's world themes:
// the studio opens with it when the reader picks it on the welcome screen.

#include <QString>

namespace Store {

struct StarterIdea {
    QString worldTheme;
    QString worldLabel;
    QString worldSetting;
    QString premise;

    friend bool operator==(const StarterIdea&, const StarterIdea&) = default;
};

} // namespace Store
