#pragma once

// Sample sheets of the parts under a passage for the design shots: a passage
// of three versions with its picture, notes and stepper, the choices under
// it, and the comparison of two of its versions.

class QWidget;
class StoryStore;

namespace PassagePartsShots {

QWidget* passageParts(StoryStore& store);
QWidget* comparison(StoryStore& store);

} // namespace PassagePartsShots
