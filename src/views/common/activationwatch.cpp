/*
 * Remembers the last application state so that only a step from another state into active is
 * announced.
 */
#include "common/activationwatch.h"

#include <QGuiApplication>

ActivationWatch::ActivationWatch(QObject* parent) : QObject(parent), m_last(QGuiApplication::applicationState())
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ActivationWatch::observe);
}

ActivationWatch::ActivationWatch(Qt::ApplicationState initial, QObject* parent) : QObject(parent), m_last(initial) {}

void ActivationWatch::observe(Qt::ApplicationState state)
{
    const bool activated = state == Qt::ApplicationActive && m_last != Qt::ApplicationActive;
    // Stored before the emit, so a slot that asks again compares with the new state.
    m_last = state;
    if (activated)
        emit becameActive();
}
