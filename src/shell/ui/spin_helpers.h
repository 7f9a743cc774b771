#pragma once

class QSpinBox;

// A typed value above the maximum becomes the maximum.
void ClampSpinMax(QSpinBox* edit);
// An edit left empty takes its minimum.
void FixEmptySpin(QSpinBox* edit);
