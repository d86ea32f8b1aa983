#pragma once

// The screens the application's window shows: the sign-in splash and its
// progress card and the library sidebar, with the placeholders of the
// screens that are not built yet.

#include "root/rootscreens.h"

class Appearance;
class DeveloperTools;

// Without developer tools the story settings sheet shows no developer panel.
RootScreens appScreens(Appearance& appearance, DeveloperTools* developer = nullptr);
