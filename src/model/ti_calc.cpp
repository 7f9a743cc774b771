/*
 * Converts typed decimals to numbers and back, and derives a linear scaling from four typed
 * limits, stopping at the first input that does not parse.
 */
#include "model/ti_calc.h"

#include <QLocale>
#include <cmath>

QString FormatGeneral(double value, int digits) { return QString::number(value, 'g', digits); }

std::optional<double> ParseDecimal(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = QLocale::c().toDouble(t, &ok);
  // The finite check also turns away texts that parse as infinity or NaN.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

TiCalcResult TiCalculate(const QString& minQuanta, const QString& maxQuanta, const QString& lower,
                         const QString& upper) {
  TiCalcResult r;
  const QString* inputs[] = {&minQuanta, &maxQuanta, &lower, &upper};
  double v[4] = {};
  for (int i = 0; i < 4; ++i) {
    const std::optional<double> d = ParseDecimal(*inputs[i]);
    if (!d) {
      r.status = TiCalcResult::NotANumber;
      r.badInput = i;
      return r;
    }
    v[i] = *d;
  }
  // Compared as numbers, so "4095" and "4095.0" count as the same.
  if (v[0] == v[1]) {
    r.status = TiCalcResult::SameRange;
    return r;
  }
  r.gain = FormatGeneral((v[3] - v[2]) / (v[1] - v[0]), 6);
  // The offset must fit the rounded gain: 3000..6000 onto 0..1000 shows 0.333333, so the offset is
  // -999.999 and not -1000.
  const double shown = ParseDecimal(r.gain).value_or(0);
  r.offset = FormatGeneral(v[2] - v[0] * shown, 6);
  return r;
}
