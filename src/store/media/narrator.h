#pragma once

// Reads passages aloud with host-made speech. For now it is silent: no voice
// catalog, no trouble, no audio player; the store owns one for its whole life.

#include <QObject>

class Narrator final : public QObject {
    Q_OBJECT
public:
    explicit Narrator(QObject* parent = nullptr);
};
