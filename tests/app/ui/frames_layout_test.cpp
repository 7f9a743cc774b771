// Every frame fits: in the program's window at its first-start size
// (800 x 596) and at the smallest window after a larger one, no text of a
// button, label, check box or group box of any node's frame (or of the
// window around it) is cut, only scrolled; at 1280 px no edit stretches
// across the frame.

#include "app/ui/app_frames.h"
#include "every_item.h"
#include "model/ui/editor_frame.h"
#include "platform/codec.h"
#include "ports/ui/port_pairs_frame.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/treeframe_widget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using everyitem::Variant;

// The text a widget shows, or nothing for widgets whose text is not checked.
QString shownText(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  return {};
}

// Whether the widget is too small for its own text.
QString cutOwnText(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    if (l->wordWrap()) {
      if (l->height() < l->heightForWidth(l->width())) return QStringLiteral("height %1 < %2").arg(l->height()).arg(l->heightForWidth(l->width()));
      return {};
    }
    if (l->width() < l->sizeHint().width()) return QStringLiteral("width %1 < %2").arg(l->width()).arg(l->sizeHint().width());
    return {};
  }
  if (auto* g = qobject_cast<const QGroupBox*>(w)) {
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
    // The style sizes the title by the ink of its text.
    const int needed = g->fontMetrics().boundingRect(g->title()).width();
    if (label.width() < needed || label.right() > g->width()) return QStringLiteral("title %1 < %2").arg(label.width()).arg(needed);
    return {};
  }
  if (auto* c = qobject_cast<const QComboBox*>(w)) {
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.currentText = c->currentText();
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
    const int needed = c->fontMetrics().horizontalAdvance(c->currentText());
    if (field.width() < needed) return QStringLiteral("text %1 < %2").arg(field.width()).arg(needed);
    return {};
  }
  if (w->width() < w->sizeHint().width()) return QStringLiteral("width %1 < %2").arg(w->width()).arg(w->sizeHint().width());
  if (w->height() < w->minimumSizeHint().height())
    return QStringLiteral("height %1 < %2").arg(w->height()).arg(w->minimumSizeHint().height());
  return {};
}

// Whether a parent cuts the widget off: a scroll area's viewport only
// sideways, since a frame may scroll up and down but not to the side.
QString cutByParent(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w->parentWidget(); p && p != top->parentWidget(); p = p->parentWidget()) {
    const QRect r(w->mapTo(p, QPoint(0, 0)), w->size());
    auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
    if (area && area->viewport() == p) {
      // A table's or list's own cells scroll; a frame's widgets must not go off to the side.
      if (!qobject_cast<const QScrollArea*>(area)) return {};
      const QWidget* content = static_cast<const QScrollArea*>(area)->widget();
      const QRect c(content->mapTo(p, QPoint(0, 0)), content->size());
      if (r.left() < 0 || r.right() >= p->width() || c.width() > p->width())
        return QStringLiteral("off the side of %1 %2 (%3..%4 of %5)")
            .arg(QString::fromLatin1(area->metaObject()->className()), area->objectName())
            .arg(r.left())
            .arg(r.right())
            .arg(p->width());
      return {};
    }
    if (!p->rect().contains(r))
      return QStringLiteral("outside %1 %2 (%3,%4 %5x%6 in %7x%8)")
          .arg(QString::fromLatin1(p->metaObject()->className()), p->objectName())
          .arg(r.x())
          .arg(r.y())
          .arg(r.width())
          .arg(r.height())
          .arg(p->width())
          .arg(p->height());
  }
  return {};
}

class FramesLayoutTest : public ::testing::Test {
protected:
  FramesLayoutTest() {
    QFile ini(libs.folder() + QStringLiteral("Velto.ini"));
    if (ini.open(QIODevice::WriteOnly))
      ini.write(cp1251::encode(QStringLiteral("[ComDevices]\nCOM1=%1\n").arg(libs.folder() + QStringLiteral("no-tty"))));
  }

  struct Window {
    std::unique_ptr<AppContext> app;
    std::unique_ptr<TForm1> form;
  };
  Window open(const Variant& v, QSize first, QSize then) {
    Window w;
    w.app = std::make_unique<AppContext>(&boxes, libs.folder());
    InitApp(*w.app);
    DeviceServices::Of(w.app->tree).ProgramFolder = libs.folder();
    everyitem::Fill(*w.app, v);
    const QByteArray file = everyitem::Save(*w.app);
    w.app = std::make_unique<AppContext>(&boxes, libs.folder());
    InitApp(*w.app);
    DeviceServices::Of(w.app->tree).ProgramFolder = libs.folder();
    w.form = std::make_unique<TForm1>(*w.app, AppWindowAssembly());
    w.form->resize(first);
    w.form->show();
    // Laid out, never painted: what counts here is the widgets' geometry.
    w.form->setUpdatesEnabled(false);
    QApplication::processEvents();
    w.form->resize(then);
    QApplication::processEvents();
    EXPECT_TRUE(everyitem::Load(*w.app, file, v)) << v.name;
    return w;
  }

  // Each node's frame, every tab of it, with `check` run on the window.
  template <typename Check>
  void everyFrame(Window& w, Check check) {
    for (int i = 0;; ++i) {
      TreeNode* n = w.app->model.tree.root();
      for (int k = 0; n && k < i; ++k) n = n->getNext();
      if (!n) break;
      w.app->tree.SelectNode(n);
      QApplication::processEvents();
      TEditorFrame* f = w.form->Frame1->currentFrameWidget();
      if (!f) continue;
      // A pair port's frame with each of its records shown.
      if (auto* pairs = dynamic_cast<TPairFrame*>(f))
        for (int r = 0; r < pairs->ListBox->count(); ++r) {
          pairs->ListBox->setCurrentRow(r);
          pairs->ListBoxClick(r);
          QApplication::processEvents();
          check(*w.form, f->frameClass() + QStringLiteral("/%1").arg(r));
        }
      const QList<QTabWidget*> tabs = f->findChildren<QTabWidget*>();
      if (tabs.isEmpty()) check(*w.form, f->frameClass());
      for (QTabWidget* t : tabs)
        for (int k = 0; k < t->count(); ++k) {
          t->setCurrentIndex(k);
          QApplication::processEvents();
          check(*w.form, f->frameClass() + QLatin1Char('/') + t->tabText(k));
        }
    }
  }

  everyitem::Libraries libs;
  RecordingBoxes boxes;
  std::set<QString> problems;
};

// The titles of a header's sections that are in sight but narrower than their text.
QStringList cutSections(const QHeaderView* h) {
  QStringList out;
  if (h->orientation() != Qt::Horizontal || !h->model()) return out;
  const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
  for (int i = 0; i < h->count(); ++i) {
    if (h->isSectionHidden(i)) continue;
    const int pos = h->sectionViewportPosition(i);
    int size = h->sectionSize(i);
    // A table's header scrolls with its cells; a header of its own shows only what is in it.
    if (qobject_cast<const QAbstractItemView*>(h->parentWidget())) {
      if (pos < 0 || pos + size > h->viewport()->width()) continue;
    } else {
      size = std::min(size, h->viewport()->width() - pos);
    }
    const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
    const int needed = h->fontMetrics().horizontalAdvance(text.trimmed()) + margin;
    if (!text.trimmed().isEmpty() && size < needed) out << QStringLiteral("\"%1\" %2 < %3").arg(text).arg(size).arg(needed);
  }
  return out;
}

TEST_F(FramesLayoutTest, NoTextIsCutAtTheSmallestWindow) {
  const QSize smallest(800, 596);
  for (const Variant& v : everyitem::Variants())
    for (const QSize first : {smallest, QSize(1280, 1024)}) {
      Window w = open(v, first, smallest);
      ASSERT_EQ(w.form->size(), smallest);
      everyFrame(w, [this](QWidget& window, const QString& where) {
        for (const QWidget* c : window.findChildren<QWidget*>()) {
          if (auto* h = qobject_cast<const QHeaderView*>(c); h && h->isVisible())
            for (const QString& cut : cutSections(h))
              problems.insert(where + QStringLiteral(": header ") + h->objectName() + QLatin1Char(' ') + cut);
          if (!c->isVisible() || shownText(c).isEmpty()) continue;
          QString cut = cutOwnText(c);
          if (cut.isEmpty()) cut = cutByParent(c, &window);
          if (!cut.isEmpty())
            problems.insert(where + QStringLiteral(": ") + QString::fromLatin1(c->metaObject()->className()) + QLatin1Char(' ') +
                            c->objectName() + QStringLiteral(" \"") + shownText(c).left(30) + QStringLiteral("\" ") + cut);
        }
      });
    }
  QStringList all(problems.begin(), problems.end());
  EXPECT_TRUE(all.isEmpty()) << all.size() << " cut:\n" << all.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FramesLayoutTest, EditsKeepASensibleWidthInAWideWindow) {
  constexpr int MaxEditWidth = 420;
  for (const Variant& v : everyitem::Variants()) {
    Window w = open(v, QSize(1280, 1024), QSize(1280, 1024));
    everyFrame(w, [this](QWidget& window, const QString& where) {
      auto* frame = qobject_cast<TFrame1Widget*>(window.findChild<TFrame1Widget*>());
      QWidget* f = frame ? frame->currentFrameWidget() : nullptr;
      if (!f) return;
      for (const QWidget* c : f->findChildren<QWidget*>()) {
        if (!c->isVisible()) continue;
        if (!qobject_cast<const QLineEdit*>(c) && !qobject_cast<const QAbstractSpinBox*>(c) &&
            !qobject_cast<const QComboBox*>(c))
          continue;
        if (qobject_cast<const QLineEdit*>(c) && qobject_cast<const QAbstractSpinBox*>(c->parentWidget())) continue;
        if (qobject_cast<const QLineEdit*>(c) && qobject_cast<const QComboBox*>(c->parentWidget())) continue;
        if (c->width() > MaxEditWidth)
          problems.insert(where + QStringLiteral(": ") + QString::fromLatin1(c->metaObject()->className()) + QLatin1Char(' ') +
                          c->objectName() + QStringLiteral(" width %1").arg(c->width()));
      }
    });
  }
  QStringList all(problems.begin(), problems.end());
  EXPECT_TRUE(all.isEmpty()) << all.size() << " too wide:\n" << all.join(QLatin1Char('\n')).toStdString();
}

// The tree's menus name their keys as the keyboard does ("Enter", "Del"),
// never with Qt's own "Return"; both Enter keys still add a device.
TEST_F(FramesLayoutTest, TheTreesMenusNameTheirKeysAsTheKeyboardDoes) {
  for (const Variant& v : everyitem::Variants()) {
    Window w = open(v, QSize(800, 596), QSize(800, 596));
    for (TreeNode* n = w.app->model.tree.root(); n; n = n->getNext()) {
      w.app->tree.SelectNode(n);
      const QMenu* menu = w.form->Frame1->popupMenu();
      if (!menu) continue;
      for (const QAction* a : menu->actions()) {
        const QString key = a->shortcut().toString(QKeySequence::NativeText);
        EXPECT_TRUE(key.isEmpty() || key == QStringLiteral("Enter") || key == QStringLiteral("Del"))
            << n->text().toStdString() << ": " << a->text().toStdString() << " " << key.toStdString();
        if (key == QStringLiteral("Enter")) {
          EXPECT_TRUE(a->shortcuts().contains(QKeySequence(Qt::Key_Return))) << a->text().toStdString();
        }
      }
    }
  }
}

}  // namespace
