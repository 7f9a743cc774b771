#pragma once

#include "model/ui/editor_frame.h"
#include "ports/ui/port_frames.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TPortAuto;

// The automation port's editor: the port address, the automation switch,
// and the export and import of the exchange file.
class TAutoFrame : public TEditorFrame {
  Q_OBJECT
public:
  static const QString DialogFilter;

  TAutoFrame(QWidget* parent, TPortAuto& port, const PortFrameServices& services);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QLineEdit* AddrEdit = nullptr;
  QCheckBox* AutoCheck = nullptr;
  QPushButton* SaveButton = nullptr;
  QPushButton* LoadButton = nullptr;
  // The last file chosen in either dialog while this frame is open.
  QString FileName;

  void SaveButtonClick();
  void LoadButtonClick();

private:
  TPortAuto* port() const;
  QString runDialog(bool save);

  ExchangeFileDialog dialog_;
  QString programFolder_;
};
