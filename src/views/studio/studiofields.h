#pragma once

// The studio's field controls made from the draft's own field and control
// names: the kit's StudioField and BipolarSlider take plain texts, and this is
// where a draft field becomes its label and identifiers.

#include "bipolarslider.h"
#include "draftcontracts.h"
#include "studiofield.h"

#include <utility>

// `args.rawValue` and `args.label` are taken from `field`; the rest is kept.
StudioField* makeStudioField(HostAPI::DraftField field, StudioFieldArgs args, QWidget* parent = nullptr);

// The pole words of a draft control ("Grounded", "Fantastic").
std::pair<QString, QString> tonePoles(HostAPI::DraftControl control);

// The slider of one draft control, between that control's pole words.
BipolarSlider* makeToneSlider(HostAPI::DraftControl control, int value, QWidget* parent = nullptr);
