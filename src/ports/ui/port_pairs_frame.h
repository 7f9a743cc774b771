#pragma once
// The editors of the two-position ТС port and the two-channel ТУ port: the
// port address, the record count, the records' list and, for the chosen
// record, its two linked storage signals (dragged from the storage panel
// onto the two name fields) with the settings of each side.

#include "model/ui/editor_frame.h"
#include "ports/port_pairs.h"

#include <QLineEdit>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TPairFrame;

// A name field that takes a drag of storage signals.
class TSignalDropEdit : public QLineEdit {
  Q_OBJECT
public:
  TSignalDropEdit(TPairFrame& frame, int side, QWidget* parent);

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  TPairFrame& frame_;
  int side_;
};

struct PairFrameTexts {
  const char* heading;
  const char* countCaption;
  const char* listName;  // component name of the list box
  const char* offCaption;
  const char* onCaption;
};

class TPairFrame : public TEditorFrame {
  Q_OBJECT
public:
  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QLineEdit* AddrEdit = nullptr;
  QSpinBox* CountEdit = nullptr;
  QPushButton* CountButton = nullptr;
  QListWidget* ListBox = nullptr;
  QWidget* Panel2 = nullptr;
  TSignalDropEdit* NameOff = nullptr;
  TSignalDropEdit* NameOn = nullptr;
  QPushButton* SpeedButton1 = nullptr;

  // "Установить": the count read back, the records rebuilt, the frame shown again.
  void CountButtonClick();
  // Choosing an entry: the shown record is read back, the chosen one shown.
  void ListBoxClick(int row);
  // Whether a drop on a name field is taken now: while a record is shown.
  bool NameOffDragOver() const;
  // The drop on the name field of a side.
  void NameOffDragDrop(int side);
  // "Удалить сигнал".
  void SpeedButton1Click();

protected:
  TPairFrame(QWidget* parent, TPortPairs& port, int helpContext, const PairFrameTexts& texts);
  TPortPairs* port() const { return dynamic_cast<TPortPairs*>(item()); }
  // The record settings beside each name field, added by the two kinds.
  QVBoxLayout* OffBox = nullptr;
  QVBoxLayout* OnBox = nullptr;
  QVBoxLayout* RecordTail = nullptr;
  virtual void readRecord(TPairRecord& r) = 0;
  virtual void showRecord(const TPairRecord& r) = 0;

private:
  void showSideNames(const TPairRecord& r);
};

class TTS2Frame : public TPairFrame {
  Q_OBJECT
public:
  TTS2Frame(QWidget* parent, TPortTS2& port);

  QCheckBox* InverseBoxOff = nullptr;
  QCheckBox* InverseBoxOn = nullptr;
  QSpinBox* TimeDelayEdit = nullptr;

protected:
  void readRecord(TPairRecord& r) override;
  void showRecord(const TPairRecord& r) override;
};

class TTU2Frame : public TPairFrame {
  Q_OBJECT
public:
  TTU2Frame(QWidget* parent, TPortTU2& port);

  // " Команда ТУ ": entry 0 "Отключить", 1 "Включить".
  QGroupBox* CommandBoxOff = nullptr;
  QGroupBox* CommandBoxOn = nullptr;
  QButtonGroup* CommandOff = nullptr;
  QButtonGroup* CommandOn = nullptr;

protected:
  void readRecord(TPairRecord& r) override;
  void showRecord(const TPairRecord& r) override;
};
