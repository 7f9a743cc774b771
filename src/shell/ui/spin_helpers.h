#pragma once

#include <QSpinBox>

class QAbstractButton;
#include <QString>
#include <cstdint>

// The periods that frames show in minutes are stored in milliseconds.
inline constexpr uint32_t MinuteMs = 60000;

// A typed number above the maximum becomes the maximum; true when the text changed.
bool ClampSpinMax(QString& text, int maximum);
// An edit left empty takes its minimum; true when the text changed.
bool FixEmptySpin(QString& text, int minimum);

// The spin edit of the editor frames. What is typed follows ClampSpinMax at
// once, and FixEmptySpin when the edit is left (a number below the minimum
// then becomes the minimum). ShowStored shows a value of a record even where
// it lies outside the range, and keeps it until the user changes the value,
// so that a mere view never changes what is stored.
class TSpinEdit : public QSpinBox {
  Q_OBJECT
public:
  explicit TSpinEdit(QWidget* parent = nullptr);

  void ShowStored(int value);
  // Off: a typed value above the maximum is refused as QSpinBox refuses it.
  void SetClampTyped(bool on) { clampTyped_ = on; }

  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

private:
  void narrow();

  int designMin_ = 0;
  int designMax_ = 0;
  bool widened_ = false;
  bool showing_ = false;
  bool clampTyped_ = true;
};

// A spin edit of this name and range.
TSpinEdit* MakeSpinEdit(QWidget* parent, const QString& name, int min, int max, int step = 1);

// A value held in finer units than its edit shows: a mere view of it must
// not round what is stored, so it is taken back only when it was changed.
uint32_t TakeBack(const QSpinBox* edit, uint32_t stored, uint32_t unit);

// A flag shown in a check box: the stored byte goes back as it was unless the
// user turned the box over (then 1 or 0), so any non-zero byte survives a look.
uint8_t TakeBackChecked(const QAbstractButton* box, uint8_t stored);
