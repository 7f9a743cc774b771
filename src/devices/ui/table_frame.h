#pragma once
// The table editor (TTableFrame): a grid over a TableGrid whose first column
// numbers the rows. Typing is filtered per column, Down in the last row and
// Right in the last cell add a row, Enter copies the row the selection
// started from into the selected cells, and the popup menu inserts, copies
// and deletes rows and exports and imports tab-separated text files. The
// owner reads the values back with GetCell; an invalid one shows the
// invalid-value dialog ("Cancel" / "Ignore").

#include "devices/table_grid.h"

#include <QDate>
#include <QPersistentModelIndex>
#include <QString>
#include <QWidget>
#include <functional>

class Boxes;
class QMenu;
class QTableView;

// What every table editor of a run shares: the folder of the table files
// (empty until the first export or import makes it "Data" in the program's
// folder; afterwards the folder of the last chosen file), the file dialog
// and the date of the proposed name. Tests put their own dialog and date in.
struct TableFiles {
  // Returns the chosen path, empty when cancelled; `proposed` is the whole
  // proposed path of a save, empty for an open.
  using Dialog = std::function<QString(QWidget* parent, bool save, const QString& folder, const QString& proposed)>;

  QString ProgramFolder;  // ends with a separator
  QString Folder;         // ends with a separator once set
  Dialog FileDialog;      // Qt's own when empty
  std::function<QDate()> Today;

  // The folder, made "Data" in the program's folder when still empty.
  QString FolderForUse();
  // "_yyyy_mm_dd.txt" of today.
  QString ProposedName() const;
  QString Run(QWidget* parent, bool save, const QString& proposed);
};

class TTableFrame : public QWidget {
  Q_OBJECT
public:
  TTableFrame(QWidget* parent, Boxes& boxes, TableFiles& files);

  TableGrid& table() { return table_; }
  QTableView* Grid = nullptr;
  QMenu* PopupMenu1 = nullptr;

  // --- configuration: the table's, and the view follows ---
  void SetColumnCount(int n);
  void SetColumnTitles(const QStringList& titles);
  void SetColumnWidths(const std::vector<int>& widths);
  void SetColumnTypes(const std::vector<uint8_t>& types) { table_.SetColumnTypes(types); }
  void SetColumnMins(const std::vector<uint16_t>& values) { table_.SetColumnMins(values); }
  void SetColumnMaxs(const std::vector<uint16_t>& values) { table_.SetColumnMaxs(values); }
  void SetListLimits(const std::vector<uint8_t>& values) { table_.SetListLimits(values); }
  void SetRowTextCallback(std::function<QString(int row)> callback) { table_.SetRowTextCallback(std::move(callback)); }

  // --- values ---
  void SetCell(int col, int row, const void* data) { table_.SetCell(col, row, data); }
  // Ends an edit in progress first, so that what is typed is read.
  bool GetCell(int col, int row, void* data);
  bool RowIsEmpty(int row) const { return table_.RowIsEmpty(row); }
  void Renumber() { table_.Renumber(); }
  // Ends an edit in progress: its text goes into the table.
  void CommitEdit();

  // --- the current cell (data columns and rows from 1) ---
  int Col() const;
  int Row() const;
  void SetCurrent(int col, int row);

  // --- popup menu entries ---
  void InsertRow();
  void InsertCopy();
  void DeleteRow();
  void LoadFromText();
  void SaveToText();

  // Enter: the row the selection started from into the selected cells.
  void EnterPressed();
  // Key handling of the grid and of its cell editor; true when the key is consumed.
  bool GridKeyDown(int key, Qt::KeyboardModifiers modifiers);
  bool EditorKey(QWidget* editor, int key, const QString& text, Qt::KeyboardModifiers modifiers);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void moveTo(int col, int row);
  CellAnswer askInvalid(const InvalidCell& cell);

  Boxes& boxes_;
  TableFiles& files_;
  TableGrid table_;
  QPersistentModelIndex anchor_;
};
