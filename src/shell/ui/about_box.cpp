/*
 * Builds a modal dialog in code: a picture panel on the left, and a heading, a text area and a
 * close button on the right. The name and information labels are left empty here and are reachable
 * through public pointers, so the caller sets their text. One event filter sits on the dialog and
 * its children and turns a right-click into a separate result code, while the close button
 * rejects. Each show also places the window again.
 */
#include "shell/ui/about_box.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Falls back to the style's computer icon when the application has no window icon, so both
// pictures have something to draw.
QIcon programIcon(const QWidget* w) {
  const QIcon icon = QApplication::windowIcon();
  return icon.isNull() ? w->style()->standardIcon(QStyle::SP_ComputerIcon) : icon;
}
}  // namespace

TfAbout::TfAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("fAbout"));
  setWindowTitle(QStringLiteral("О программе"));
  setModal(true);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto* picture = new QLabel(panel);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setPixmap(programIcon(this).pixmap(64, 64));
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(picture);
  panelLayout->addStretch();

  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setFixedSize(32, 32);
  Image2->setPixmap(programIcon(this).pixmap(32, 32));
  LabelProgramName = new QLabel(this);
  LabelProgramName->setObjectName(QStringLiteral("LabelProgramName"));
  QFont bold = LabelProgramName->font();
  bold.setBold(true);
  LabelProgramName->setFont(bold);
  LabelInfo = new QLabel(this);
  LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
  LabelInfo->setWordWrap(true);
  // Plain text keeps characters such as < and & in the information literal instead of having them
  // read as markup.
  LabelInfo->setTextFormat(Qt::PlainText);
  LabelInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelInfo->setMinimumWidth(280);
  Button1 = new QPushButton(QStringLiteral("Закрыть"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

  auto* heading = new QHBoxLayout;
  heading->addWidget(Image2);
  heading->addWidget(LabelProgramName, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  auto* right = new QVBoxLayout;
  right->addLayout(heading);
  right->addWidget(LabelInfo, 1);
  right->addLayout(buttons);
  auto* top = new QHBoxLayout(this);
  top->addWidget(panel);
  top->addLayout(right, 1);

  // Has to follow the building of the widgets: findChildren returns only those that exist by now,
  // and a child added later would have no filter.
  installEventFilter(this);
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

bool TfAbout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    // Closes the box with 3, which differs from QDialog's Rejected (0) and Accepted (1), so the
    // caller of exec can tell a right-click from closing. Returning true stops the release from
    // reaching the widget.
    done(RightClickResult);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred on the screen, not on the window that asked.
  if (const QScreen* s = screen()) {
    // The frame rectangle includes the title bar, and move also takes the frame's corner, so the
    // two agree. A 400x300 frame on a free area of 1920x1040 at the origin lands at 760, 370.
    QRect r = frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
  }
}
