#pragma once
// Editors shared by the frames of the IEC 870-5-101/104 items: the format
// table (ТС, ТИ, ТИИ blocks and the fixed МТС row) and the six base-address
// edits with their hexadecimal labels.

#include "ports/iec101.h"

#include <QGroupBox>
#include <QWidget>
#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;

// Selects the entry whose data is `value`; a value no entry offers gets an
// entry of its own (its number), so that it is shown and read back unchanged.
void SelectComboValue(QComboBox* box, int value);
// The data of the selected entry; 0 without a selection.
int ComboValue(const QComboBox* box);

// A table of classes (ТС, ТИ, ТИИ, МТС) by settings where it is wide enough
// for every entry's whole text; in a narrower panel each class is a block of
// its settings, one under the other, so that no text is cut.
class TIecFormatTable : public QGroupBox {
  Q_OBJECT
public:
  TIecFormatTable(IecPortKind kind, QWidget* parent);

  // Whether the settings stand as a table (else class by class).
  bool AsTable() const { return table_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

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

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void selectValue(IecCombo combo, uint8_t value);
  void tiRule();
  void tsRule();
  void arrange(bool table);
  // The sizes of both arrangements, for the entries the boxes now hold.
  void measure();

  // A cell of the table: its place there, and the caption it has in a block.
  struct Cell {
    QWidget* widget;
    int row, column;      // in the table; row 0 the settings, column 0 the classes
    QLabel* caption;      // in a block: the setting's name; nullptr for the headers
  };
  IecPortKind kind_;
  std::array<QComboBox*, 8> boxes_{};
  std::vector<Cell> cells_;
  bool filling_ = false;
  bool table_ = true;
  QSize tableSize_, blockSize_;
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
