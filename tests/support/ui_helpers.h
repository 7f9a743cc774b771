#pragma once
// Helpers for widget tests on the offscreen platform.
//
// whenShown<T>(act) runs `act` on the modal dialog of kind T (and of the
// object name, when one is given) once it is the active modal widget; the
// caller then blocks in the code that opens it. whenPopupShown<T> does the
// same for a popup window (a picker, a menu). Both return a watch to keep
// until that code has returned:
//   auto shown = whenShown<TEditorTI>([](TEditorTI* d) { d->BitBtn2->click(); });
//   editor.ExecuteEditorTI(p);
// A test fails, instead of hanging, when the window is still open a few
// seconds after `act` (it is then closed), when another modal dialog stands
// in the way of the awaited one (it is closed too), or when no such window
// was shown at all before the watch goes away.

#include <QApplication>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace uitest {

// How long a window may stay open after the test acted on it, and how long
// another modal dialog may stand in the way of the awaited one.
inline int& closeTimeoutMs() {
  static int ms = 5000;
  return ms;
}

inline std::string describe(const char* kind, const QString& name, const QWidget* w = nullptr) {
  std::string s = kind;
  const QString objectName = w ? w->objectName() : name;
  if (!objectName.isEmpty()) s += " \"" + objectName.toStdString() + "\"";
  if (w && !w->windowTitle().isEmpty()) s += " (\"" + w->windowTitle().toStdString() + "\")";
  return s;
}

inline void closeWindow(QWidget* w) {
  if (auto* d = qobject_cast<QDialog*>(w)) d->done(QDialog::Rejected);  // ends its exec()
  else w->close();
  w->hide();
}

class Watch {
public:
  Watch() = default;
  Watch(const char* kind, QString name, bool popup, std::function<QWidget*()> find, std::function<void(QWidget*)> act)
      : s_(std::make_shared<State>()) {
    s_->kind = kind;
    s_->name = std::move(name);
    s_->popup = popup;
    s_->find = std::move(find);
    s_->act = std::move(act);
    s_->timer.setInterval(5);
    std::weak_ptr<State> weak = s_;
    QObject::connect(&s_->timer, &QTimer::timeout, [weak] {
      if (auto s = weak.lock()) tick(s);
    });
    s_->timer.start();
  }
  Watch(Watch&&) = default;
  Watch& operator=(Watch&& other) {
    finish();
    s_ = std::move(other.s_);
    return *this;
  }
  ~Watch() { finish(); }

  bool shown() const { return s_ && s_->phase != Phase::Waiting; }

private:
  enum class Phase { Waiting, Acting, Closing, Done };
  struct State {
    const char* kind = "";
    QString name;
    bool popup = false;
    std::function<QWidget*()> find;
    std::function<void(QWidget*)> act;
    QTimer timer;
    Phase phase = Phase::Waiting;
    QPointer<QWidget> target, stray;
    QDeadlineTimer deadline;
  };

  static bool open(const QWidget* w) { return w && w->isVisible(); }

  static void tick(const std::shared_ptr<State>& s) {
    switch (s->phase) {
      case Phase::Waiting: {
        QWidget* w = s->find();
        if (!w) {
          waitPastStray(*s);
          return;
        }
        s->phase = Phase::Acting;
        s->target = w;
        s->timer.stop();  // `act` may open a nested dialog and spin the event loop
        s->act(w);
        s->phase = Phase::Closing;
        s->deadline.setRemainingTime(closeTimeoutMs());
        s->timer.start();
        [[fallthrough]];
      }
      case Phase::Closing:
        if (!open(s->target)) {
          s->phase = Phase::Done;
          s->timer.stop();
        } else if (s->deadline.hasExpired()) {
          ADD_FAILURE() << describe(s->kind, s->name, s->target) << " is still open " << closeTimeoutMs()
                        << " ms after the test acted on it; closed";
          s->phase = Phase::Done;
          s->timer.stop();
          closeWindow(s->target);
        }
        return;
      case Phase::Acting:
      case Phase::Done:
        return;
    }
  }

  // A modal dialog of another kind that stays up blocks the code under test
  // from ever showing the awaited one.
  static void waitPastStray(State& s) {
    QWidget* other = s.popup ? nullptr : QApplication::activeModalWidget();
    if (other != s.stray) {
      s.stray = other;
      s.deadline.setRemainingTime(closeTimeoutMs());
      return;
    }
    if (!open(other) || !s.deadline.hasExpired()) return;
    ADD_FAILURE() << "waiting for " << describe(s.kind, s.name) << ", but "
                  << describe(other->metaObject()->className(), QString(), other) << " stayed open "
                  << closeTimeoutMs() << " ms; closed";
    s.stray = nullptr;
    closeWindow(other);
  }

  void finish() {
    if (!s_) return;
    s_->timer.stop();
    if (s_->phase == Phase::Waiting) ADD_FAILURE() << "no " << describe(s_->kind, s_->name) << " was shown";
    s_.reset();
  }

  std::shared_ptr<State> s_;
};

template <class T>
bool matches(QWidget* w, const QString& name) {
  return qobject_cast<T*>(w) && w->isVisible() && (name.isEmpty() || w->objectName() == name);
}

}  // namespace uitest

template <class T>
[[nodiscard]] uitest::Watch whenShown(const QString& name, std::function<void(T*)> act) {
  return uitest::Watch(
      T::staticMetaObject.className(), name, false,
      [name]() -> QWidget* {
        QWidget* w = QApplication::activeModalWidget();
        return uitest::matches<T>(w, name) ? w : nullptr;
      },
      [act](QWidget* w) { act(qobject_cast<T*>(w)); });
}

template <class T>
[[nodiscard]] uitest::Watch whenShown(std::function<void(T*)> act) {
  return whenShown<T>(QString(), std::move(act));
}

template <class T>
[[nodiscard]] uitest::Watch whenPopupShown(std::function<void(T*)> act) {
  return uitest::Watch(
      T::staticMetaObject.className(), QString(), true,
      []() -> QWidget* {
        QWidget* w = QApplication::activePopupWidget();
        return uitest::matches<T>(w, QString()) ? w : nullptr;
      },
      [act](QWidget* w) { act(qobject_cast<T*>(w)); });
}

// Types `name` into the file dialog's name field, as a user does, and presses
// the dialog's accept button.
inline void typeFileNameAndAccept(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr) << "the file dialog has no name field";
  // The name comes in one piece, as an input method commits it: typed key by
  // key, each key would let the dialog complete or replace the text, in ways
  // that depend on whether the field has the focus and how far the folder has
  // been read by then. The completion offered is left aside for the same reason.
  QCompleter* completer = edit->completer();
  edit->setCompleter(nullptr);
  edit->selectAll();
  QInputMethodEvent typed;
  typed.setCommitString(name);
  QApplication::sendEvent(edit, &typed);
  edit->setCompleter(completer);
  ASSERT_EQ(edit->text().toStdString(), name.toStdString()) << "the name field holds what was typed";
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(buttons, nullptr) << "the file dialog has no buttons";
  QPushButton* accept = nullptr;
  for (QAbstractButton* b : buttons->buttons())
    if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) accept = qobject_cast<QPushButton*>(b);
  ASSERT_NE(accept, nullptr);
  ASSERT_TRUE(accept->isEnabled()) << "the file dialog does not take \"" << name.toStdString() << "\"";
  QTest::mouseClick(accept, Qt::LeftButton);
}
