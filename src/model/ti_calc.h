#pragma once
// Decimal numbers as the signal editors show and take them, and the ТИ
// multiplier and offset calculator. One rule everywhere: numbers are shown
// with a point, and entry takes a point or a comma.

#include <QString>
#include <optional>

// printf's %.<digits>g with a point, whatever the locale.
QString FormatGeneral(double value, int digits);
// A decimal number with "." or "," as its separator, blanks around it allowed;
// nothing for an empty text or anything else.
std::optional<double> ParseDecimal(const QString& text);

struct TiCalcResult {
  enum Status { Ok, SameRange, NotANumber } status = Ok;
  int badInput = -1;  // NotANumber: 0 minimum, 1 maximum, 2 lower, 3 upper limit
  QString gain;       // Ok: the multiplier as the editor shows it ("%.6g")
  QString offset;     // Ok: the offset, computed from the multiplier as shown
};

// Multiplier and offset that map quanta min..max onto lower..upper. The
// offset is computed from the multiplier rounded as it is shown.
TiCalcResult TiCalculate(const QString& minQuanta, const QString& maxQuanta, const QString& lower,
                         const QString& upper);
