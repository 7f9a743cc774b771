/*
 * Plays the user at the message boxes: each call is logged in shown, then a question or input
 * takes the front entry of its own queue. A test therefore has to queue its answers before the
 * code that asks runs.
 */
#include "support/recording_boxes.h"

void RecordingBoxes::errorBox(const QString& caption, const QString& text) {
  shown.push_back({Shown::Error, caption, text, false});
}

int RecordingBoxes::questionBox(const QString& caption, const QString& text, bool showCancel) {
  shown.push_back({Shown::Question, caption, text, showCancel});
  if (answers.empty()) return mrCancel;
  const int r = answers.front();
  answers.pop_front();
  return r;
}

int RecordingBoxes::inputBox(const QString& caption, const QString& prompt, QString& text) {
  shown.push_back({Shown::Input, caption, prompt, false});
  // With nothing queued, text stays as the caller passed it and the box counts as cancelled.
  if (inputs.empty()) return mrCancel;
  auto [typed, result] = inputs.front();
  inputs.pop_front();
  text = typed;
  return result;
}

QStringList RecordingBoxes::errors() const {
  QStringList out;
  for (const auto& s : shown)
    if (s.kind == Shown::Error) out << s.text;
  return out;
}

QStringList RecordingBoxes::questions() const {
  QStringList out;
  for (const auto& s : shown)
    if (s.kind == Shown::Question) out << s.text;
  return out;
}
