#pragma once

// A QSettings file format that stores values as JSON, so that they keep their
// types: a number written is a number read back, and text stays text (the
// default INI format reads every number back as text).

#include <QSettings>

namespace JsonSettings {

// The registered format; registered once, on first use.
QSettings::Format format();

} // namespace JsonSettings
