// Looking at a frame changes nothing: configurations of every item kind,
// their stored values patched field by field to values the editors cannot
// show, are opened in the program's window, every node's frame (every tab of
// it) is shown and left, and the saved records must be those that the same
// file gives when it is opened and saved without any frame.

#include "app/ui/app_frames.h"
#include "every_item.h"
#include "model/ui/editor_frame.h"
#include "platform/codec.h"
#include "platform/le_bytes.h"
#include "ports/ui/port_pairs_frame.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/treeframe_widget.h"

#include "support/ui_helpers.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

using everyitem::Variant;

// One field of a saved image: where its payload is and whose it is.
struct Field {
  int offset;      // of the payload
  int size;
  std::vector<uint16_t> path;  // group tags from the outermost
  uint16_t tag;
};

void walkFields(const uint8_t* d, int from, int end, std::vector<uint16_t>& path, std::vector<Field>& out) {
  for (int p = from; p + 8 <= end;) {
    const uint16_t marker = GetU16(d + p);
    const uint16_t tag = GetU16(d + p + 2);
    const int len = int(GetU32(d + p + 4));
    if ((marker != 0xFFF1 && marker != 0xFFF2) || len < 8 || p + len > end) return;
    if (marker == 0xFFF1) {
      path.push_back(tag);
      walkFields(d, p + 8, p + len, path, out);
      path.pop_back();
    } else {
      out.push_back({p + 8, len - 8, path, tag});
    }
    p += len;
  }
}

std::vector<Field> fieldsOf(const QByteArray& image) {
  std::vector<Field> out;
  std::vector<uint16_t> path;
  walkFields(reinterpret_cast<const uint8_t*>(image.constData()), image::RecordsStart,
             int(image.size()) - image::TailSize, path, out);
  return out;
}

std::string describe(const Field& f) {
  std::ostringstream s;
  for (uint16_t g : f.path) s << "group " << g << " / ";
  s << "field " << f.tag << " (" << f.size << " bytes at " << f.offset << ")";
  return s.str();
}

// What a look must leave alone and what only the load decides: the record
// version, the processor's counts of the groups that follow, and a port's
// number (two ports of one number stop the save).
bool structural(const Field& f) {
  if (f.tag == 48) return true;
  if (f.path.size() == 1 && f.path[0] == 0 && (f.tag == 2 || f.tag == 3)) return true;
  return f.path.size() == 1 && f.path[0] >= 100 && f.path[0] < 200 && f.tag == 1;
}

// Counts of the signals, records, devices and entries that follow are the
// shape of the file, which the load checks against what follows; they keep
// their saved values. A station's six signal counts are values of its frame:
// they take small numbers, enough to keep the configuration's size.
bool count(const Field& f) {
  for (uint16_t t : {13, 14, 15, 74, 75, 99, 20})
    if (f.tag == t) return true;
  return false;
}
bool stationCounts(const Field& f) { return !f.path.empty() && f.path.back() == 206 && f.tag == 44; }

// Stored values no editor offers: the ends of every width, values above the
// edits' ranges, periods that are no whole number of minutes or seconds.
constexpr uint32_t Values1[] = {0x00, 0xFF, 0xC8, 0x03, 0x7F};
constexpr uint32_t Values2[] = {0x0000, 0xFFFF, 65501, 1500, 0x8001};
constexpr uint32_t Values4[] = {0, 0xFFFFFFFF, 90000, 1500, 0x7FFFFFFF};
constexpr uint32_t Counts[] = {1, 2, 3, 7, 9};
constexpr int Patterns = 5;

// Pattern k gives field i the value (k + i) mod 5 of its width's row, so that
// over the five patterns every field takes every value. Longer fields (names,
// tables, arrays) take the one-byte values byte by byte.
QByteArray patched(const QByteArray& image, int k) {
  QByteArray out = image;
  auto* d = reinterpret_cast<uint8_t*>(out.data());
  int i = 0;
  for (const Field& f : fieldsOf(image)) {
    if (structural(f) || count(f)) continue;
    const int v = (k + i++) % Patterns;
    if (stationCounts(f)) {
      for (int b = 0; b + 1 < f.size; b += 2) PutU16(d + f.offset + b, uint16_t(Counts[(v + b / 2) % Patterns]));
      continue;
    }
    switch (f.size) {
      case 1:
        d[f.offset] = uint8_t(Values1[v]);
        break;
      case 2:
        PutU16(d + f.offset, uint16_t(Values2[v]));
        break;
      case 4:
        PutU32(d + f.offset, Values4[v]);
        break;
      default:
        for (int b = 0; b < f.size; ++b) d[f.offset + b] = uint8_t(Values1[(v + b) % Patterns]);
    }
  }
  CalcCheckSum(d, int(out.size()), 1);
  return out;
}

// The fields in which two images differ, field by field in record order.
std::string differences(const QByteArray& expected, const QByteArray& actual) {
  std::ostringstream s;
  const std::vector<Field> e = fieldsOf(expected), a = fieldsOf(actual);
  int shown = 0;
  for (size_t i = 0; i < std::min(e.size(), a.size()) && shown < 400; ++i) {
    if (e[i].path != a[i].path || e[i].tag != a[i].tag || e[i].size != a[i].size) {
      s << describe(e[i]) << " is followed by " << describe(a[i]) << "\n";
      return s.str();
    }
    const QByteArray x = expected.mid(e[i].offset, e[i].size), y = actual.mid(a[i].offset, a[i].size);
    if (x == y) continue;
    int from = 0;
    while (x[from] == y[from]) ++from;
    from = from / 8 * 8;
    s << describe(e[i]) << ": " << x.mid(from, 16).toHex(' ').toStdString() << " -> "
      << y.mid(from, 16).toHex(' ').toStdString() << (from ? " (from byte " + std::to_string(from) + ")" : "")
      << "\n";
    ++shown;
  }
  if (e.size() != a.size()) s << e.size() << " fields and " << a.size() << "\n";
  if (shown == 0 && expected != actual) s << "the images differ outside the fields\n";
  return s.str();
}

class FramesLookTest : public ::testing::Test {
protected:
  FramesLookTest() {
    libs.put(QStringLiteral("Velto.ini"),
             cp1251::encode(QStringLiteral("[ComDevices]\nCOM1=%1\n").arg(libs.folder() + QStringLiteral("no-tty"))));
  }

  std::unique_ptr<AppContext> program() {
    auto app = std::make_unique<AppContext>(&boxes, libs.folder());
    InitApp(*app);
    DeviceServices::Of(app->tree).ProgramFolder = libs.folder();
    return app;
  }

  // The saved configuration of a variant.
  QByteArray fixture(const Variant& v) {
    auto app = program();
    everyitem::Fill(*app, v);
    return everyitem::Save(*app);
  }

  // Opened and saved without any frame.
  QByteArray unseen(const QByteArray& file, const Variant& v) {
    auto app = program();
    if (!everyitem::Load(*app, file, v)) return {};
    return everyitem::Save(*app);
  }

  // Opened in the window, every node's frame shown with each of its tabs and left, then saved.
  QByteArray looked(const QByteArray& file, const Variant& v) {
    auto app = program();
    TForm1 form(*app, AppWindowAssembly());
    form.resize(1100, 760);
    form.show();
    // Laid out, but not painted: the look is about records.
    form.setUpdatesEnabled(false);
    if (!everyitem::Load(*app, file, v)) return {};
    QApplication::processEvents();
    // A look asks nothing: a dialog that opens is noted and closed.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      QString text;
      if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
      dialogs << w->objectName() + QStringLiteral(": ") + text;
      uitest::closeWindow(w);
    });
    watch.start();
    const size_t boxesBefore = boxes.shown.size();
    for (int i = 0;; ++i) {
      TreeNode* n = app->model.tree.root();
      for (int k = 0; n && k < i; ++k) n = n->getNext();
      if (!n) break;
      app->tree.SelectNode(n);
      QApplication::processEvents();
      if (TEditorFrame* f = form.Frame1->currentFrameWidget()) {
        shown.insert(f->frameClass());
        // Each record of a pair port, one after the other.
        if (auto* pairs = dynamic_cast<TPairFrame*>(f))
          for (int r = 0; r < pairs->ListBox->count(); ++r) {
            pairs->ListBox->setCurrentRow(r);
            pairs->ListBoxClick(r);
          }
        for (QTabWidget* tabs : f->findChildren<QTabWidget*>())
          for (int t = tabs->count() - 1; t >= 0; --t) {
            tabs->setCurrentIndex(t);
            QApplication::processEvents();
          }
      }
    }
    app->tree.SelectNode(app->model.tree.root());
    QApplication::processEvents();
    for (size_t b = boxesBefore; b < boxes.shown.size(); ++b) dialogs << boxes.shown[b].text;
    return everyitem::Save(*app);
  }

  struct Folder : everyitem::Libraries {
    void put(const QString& name, const QByteArray& bytes) const {
      QFile f(folder() + name);
      if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
  } libs;
  RecordingBoxes boxes;
  std::set<QString> shown;
  QStringList dialogs;  // asked or reported while looking
};

// One variant of the configurations: as saved, and in each pattern.
class FramesLookPerVariant : public FramesLookTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(FramesLookPerVariant, ShowingEveryFrameChangesNoStoredValue) {
  const Variant& v = GetParam();
  const QByteArray saved = fixture(v);
  ASSERT_FALSE(saved.isEmpty()) << v.name;
  for (int k = -1; k < Patterns; ++k) {
    const QByteArray file = k < 0 ? saved : patched(saved, k);
    boxes.reset();
    const QByteArray expected = unseen(file, v);
    ASSERT_FALSE(expected.isEmpty()) << v.name << " pattern " << k << ": "
                                     << boxes.errors().join(QLatin1Char('\n')).toStdString();
    dialogs.clear();
    const QByteArray actual = looked(file, v);
    EXPECT_TRUE(dialogs.isEmpty()) << v.name << " pattern " << k << ": " << dialogs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(expected == actual) << v.name << " pattern " << k << ":\n" << differences(expected, actual);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, FramesLookPerVariant, ::testing::ValuesIn(everyitem::Variants()),
                         [](const ::testing::TestParamInfo<Variant>& i) {
                           std::string name = i.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The configurations hold an item of every frame class the program registers.
TEST_F(FramesLookTest, EveryFrameClassIsLookedAt) {
  for (const Variant& v : everyitem::Variants()) looked(fixture(v), v);
  auto app = program();
  FrameRegistry registered;
  RegisterAppFrames(registered, {*app, {}, nullptr});
  QStringList missing;
  for (const QString& c : registered.classes())
    if (!shown.count(c)) missing << c;
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
