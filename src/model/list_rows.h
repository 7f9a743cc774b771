#pragma once
// What a signal-list frame shows and does, without a widget: the columns of a
// list by kind and mode, the text, colour and icon of every cell, the column
// actions (inversion, two-position pairs), the row selection, moving the
// selected rows of a reference list, and committing an edited name so that it
// stays unique among the signals of its kind.

#include <QString>
#include <vector>

class TParam;
class TParams;
class TStorage;

enum class ListColumn { Number, Address, Inversion, Type, Calc, Group, Blocking, Name };

struct ColumnSpec {
  ListColumn column;
  QString title;
  int width;  // pixels; the last column takes the rest of the width
};

// The header of a list of a kind (1 to 6) in a mode: " №" first, "Имя параметра" last.
std::vector<ColumnSpec> ListColumns(int kind, int mode);

// Own ТС, ТИ, ТИИ and МТС lists can show live values.
bool ListAllowsLiveValues(const TParams& list);

// The text of a cell (the Type column has icons only, so no text).
QString CellText(const TParams& list, int row, ListColumn column);
// The live value of a signal as the name cell shows it: a blank, then an
// integer (ТС, МТС) or a float with floatDigits significant digits (ТИ, ТИИ).
QString ValueText(const TParam& p, int kind, int floatDigits = 7);

enum class NameColour { Black, Blue, Grey };
NameColour NameColourOf(const TParam& p);

// Icons of the ТС type column (drawn only while two-position ТС are allowed).
enum class TypeIcon { None, Single, Pair };
TypeIcon TypeIconOf(const TParams& list, int row);

// The list belongs to a two-position ТС port, whose rows keep their type and inversion.
bool OwnedByTs2Port(const TParams& list);
bool CanToggleInversion(const TParams& list, int row);
bool CanChooseType(const TParams& list, int row);
void ToggleInversion(TParams& list, int row);
// Sets the ТС position of a row (0 single, 1 pair start) and keeps its pair partner consistent.
void SetTsPosition(TParams& list, int row, int position);

// Selection of rows (the Selected flag lives on the signal).
void SelectOnly(TParams& list, int row);
// Makes the row the only selected one unless it is selected already.
void SelectRow(TParams& list, int row);
void ToggleSelected(TParams& list, int row);
// Selects every row from the first selected row to the clicked one.
void SelectRange(TParams& list, int row);
void ClearSelection(TParams& list);
int FirstSelected(const TParams& list);

// Moves the selected rows, in their order, to just before `row` (Count: to
// the end); they stay selected, and the row flags move with them. Returns the
// row the list box marks next.
int MoveSelectedTo(TParams& list, int row);

// Appends "_повтор<n>" to the base of a name until no signal of the kind has
// it; the base is shortened so the suffix always fits in 64 characters.
QString UniqueSignalName(const TStorage& storage, int kind, const QString& fullName);

enum class NameCommit { Empty, Unchanged, Renamed };
// The end of a name edit on a row: the entered short name goes behind the
// row's group, made unique, and the storage is rebuilt.
NameCommit CommitName(TParams& list, int row, const QString& text);
// The same for a whole name, as the older frames enter it: cut to 64
// characters; an empty name is taken like any other.
NameCommit CommitWholeName(TParams& list, int row, const QString& text);
// What the name edit starts with.
QString EditNameText(const TParam& p);

// --- The older list frames (firmware 1.x) ---------------------------------------

// Their header: " №", "Адрес" (0 wide unless the list is a reference list) and "Имя параметра".
std::vector<ColumnSpec> OldListColumns(int mode);

// Own ТС and ТИ lists have a setting cell with one icon.
bool HasSettingCell(const TParams& list);
enum class SettingIcon {
  None,        // ТС without two-position ТС
  CannotPair,  // a single ТС that cannot start a pair
  Plain,       // a single ТС that may start a pair; a ТИ without scaling
  PairStart,
  PairSecond,
  Scaled,      // a ТИ with a positive multiplier
};
SettingIcon SettingIconOf(const TParams& list, int row, bool twoPositionAllowed);

// Storage positions of the rows of a ТС or ТИ list as the older frames take
// them: a reference row whose signal the storage no longer lists moves onto
// the storage signal of the same name. Own rows are only looked up: their
// signals belong to the list.
void RelinkRowsToStorage(TParams& list);
