#pragma once
// Editors shared by the frames of the IEC 870-5-101/104 items: the format
// table (ТС, ТИ, ТИИ blocks and the fixed МТС row) and the six base-address
// edits with their hexadecimal labels.

#include "ports/iec101.h"

#include <QGroupBox>
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QSpinBox;

// Selects the entry whose data is `value`; a value no entry offers gets an
// entry of its own (its number), so that it is shown and read back unchanged.
void SelectComboValue(QComboBox* box, int value);
// The data of the selected entry; 0 without a selection.
int ComboValue(const QComboBox* box);

class TIecFormatTable : public QGroupBox {
  Q_OBJECT
public:
  TIecFormatTable(IecPortKind kind, QWidget* parent);

  QComboBox* box(IecCombo combo) const { return boxes_[size_t(combo)]; }

  // Selects in every box the entry of the stored byte; a byte that no entry
  // offers (a foreign record) gets an entry of its own, so that reading back
  // stores it unchanged.
  void showFormats(const IecFormats& formats);
  // The editable bytes into the blocks.
  void readFormats(IecFormats& formats) const;
  // The value a box holds (its selected entry's byte).
  uint8_t value(IecCombo combo) const;

Q_SIGNALS:
  // A ТИ box changed (after the rule on time-tagged formats).
  void tiChanged();

private:
  void selectValue(IecCombo combo, uint8_t value);
  void tiRule();
  void tsRule();

  IecPortKind kind_;
  std::array<QComboBox*, 8> boxes_{};
  bool filling_ = false;
};

class TIecBaseEdits : public QWidget {
  Q_OBJECT
public:
  // clampOnChange: a typed value above the maximum becomes the maximum at once.
  explicit TIecBaseEdits(QWidget* parent, bool clampOnChange = false);

  QSpinBox* edit(int kind) const;
  QLabel* hexLabel(int kind) const;

  void showBases(const IecBaseAddresses& bases);
  void readBases(IecBaseAddresses& bases) const;
  // The six values as four upper-case hexadecimal digits.
  void refreshHex();
  // Enables a kind's edit with its labels.
  void setKindEnabled(int kind, bool enabled);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Row {
    QLabel* caption = nullptr;
    QSpinBox* edit = nullptr;
    QLabel* hex = nullptr;
    QLabel* hexCaption = nullptr;
  };
  const Row* row(int kind) const;

  std::array<Row, IecBaseAddresses::Count> rows_{};  // word order
};
