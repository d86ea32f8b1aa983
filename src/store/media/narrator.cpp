#include "media/narrator.h"

Narrator::Narrator(QObject* parent) : QObject(parent) {}
