/*
 * Turns the edited cast member into a text key through one overload per alternative, so an
 * alternative added to the variant without an overload here does not compile.
 */
#include "inspector/castediting.h"

QString CastEditing::id() const
{
    struct Naming {
        QString operator()(const Companion& c) const
        {
            // The test is for presence, not value: position 0 gives "companion-0".
            return c.position ? QStringLiteral("companion-") + QString::number(*c.position)
                              : QStringLiteral("companion-new");
        }
        QString operator()(const Other& o) const
        {
            return QStringLiteral("other-") + QString::number(o.position);
        }
        QString operator()(const Storyteller& s) const
        {
            return QStringLiteral("storyteller-") + s.characterID;
        }
        QString operator()(const Protagonist&) const { return QStringLiteral("protagonist"); }
    };
    return std::visit(Naming{}, target);
}
