#pragma once

#include "model/ui/editor_frame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QFrame;
class TPortIP;

// The IP port's editor: the two networks, the GSM settings and the workstation count.
class TPortIPFrame : public TEditorFrame {
  Q_OBJECT
public:
  TPortIPFrame(QWidget* parent, TPortIP& port);

  void readInto(TItem& item) override;
  void showFrom(TItem& item) override;

  QLabel* CountLabel = nullptr;
  QFrame* PanelLan2 = nullptr;
  QFrame* PanelGSM = nullptr;
  QLineEdit* APNEdit = nullptr;
  QLineEdit* UserEdit = nullptr;
  QLineEdit* PassEdit = nullptr;
  QComboBox* TypeBox = nullptr;
  QComboBox* TypeGSMBox = nullptr;
};
