#pragma once
// The IEC-103 signal picker (TSelectParamIEC103): the lines of one catalogue
// section of the device type's library file beside a copy of one address
// table. The selected lines are appended to the copy ("Добавить параметры в
// таблицу"); lines the copy already holds are drawn grey. "Принять" hands
// the copy back to the caller, "Отмена" drops it.

#include "devices/table_grid.h"

#include <QDialog>
#include <QSet>

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

class TSelectParamIEC103 : public QDialog {
  Q_OBJECT
public:
  explicit TSelectParamIEC103(QWidget* parent = nullptr);

  QLabel* Label3 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QLabel* Label2 = nullptr;
  QTableView* Grid = nullptr;
  QPushButton* SaveButton = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* BitBtn2 = nullptr;  // "Принять"
  QPushButton* BitBtn1 = nullptr;  // "Отмена"

  // The copy of the caller's table; its columns 30 pixels narrower than in `view`.
  void SetTable(const TableGrid& source, const QTableView& view);
  TableGrid& table() { return table_; }
  // The section's lines as key=name, from the file as it is on the disk.
  void LoadParamList(const QString& fileName, const QString& section);
  // The selected lines, in list order, into the copy.
  void SaveButtonClick();
  // Keys of the copy's filled rows: their lines are drawn grey.
  const QSet<QString>& TakenKeys() const { return taken_; }

private:
  void refresh();

  TableGrid table_;
  QSet<QString> taken_;
};
