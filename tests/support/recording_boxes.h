#pragma once
// A box driver for tests: records every box shown and answers from a queue.

#include "model/boxes.h"

#include <QString>
#include <QStringList>
#include <deque>

class RecordingBoxes : public IBoxDriver {
public:
  struct Shown {
    enum Kind { Error, Question, Input } kind;
    QString caption;
    QString text;
    bool showCancel = false;
  };

  void beep() override { ++beeps; }
  void errorBox(const QString& caption, const QString& text) override;
  int questionBox(const QString& caption, const QString& text, bool showCancel) override;
  int inputBox(const QString& caption, const QString& prompt, QString& text) override;

  // Answers for the next questions (default mrCancel when the queue is empty).
  void answer(int result) { answers.push_back(result); }
  // Text typed into the next input box, and its result.
  void type(const QString& text, int result = mrOk) { inputs.push_back({text, result}); }

  QStringList errors() const;
  QStringList questions() const;
  void reset() { shown.clear(); beeps = 0; }

  std::vector<Shown> shown;
  std::deque<int> answers;
  std::deque<std::pair<QString, int>> inputs;
  int beeps = 0;
};
