/*
 * Replaces each held value before signalling, so a slot that reads it back gets the new one.
 */
#include "root/readerpowersholder.h"

ReaderPowersHolder::ReaderPowersHolder(QObject* parent) : QObject(parent) {}

void ReaderPowersHolder::setTarget(std::optional<ReaderPowersTarget> target)
{
    // Two empty targets are the same; ids are read only when both sides hold one.
    const bool same = target.has_value() == m_target.has_value() && (!target || target->id() == m_target->id());
    if (same)
        return;
    m_target = std::move(target);
    emit targetChanged();
}

void ReaderPowersHolder::setOpeningPath(std::optional<ReaderPathChoice> choice)
{
    if (choice == m_openingPath)
        return;
    m_openingPath = std::move(choice);
    emit openingPathChanged();
}
