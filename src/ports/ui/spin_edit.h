#pragma once

#include "shell/ui/spin_helpers.h"

class QWidget;

// A number edit of a port frame: a typed value above the maximum becomes the
// maximum, an edit left empty its minimum.
TSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, int min, int max);
