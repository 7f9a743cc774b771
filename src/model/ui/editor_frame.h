#pragma once
// Base of every editor frame widget, and the registry that creates a frame
// from the frame class an item names.

#include "model/frame.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>

class TItem;

class TEditorFrame : public QWidget, public IEditorFrame {
  Q_OBJECT
public:
  // The widest an edit, spin edit or drop-down list of a frame becomes in a
  // wide window (unless it needs more for itself).
  static constexpr int MaxFieldWidth = 400;

  TEditorFrame(QWidget* parent, QString frameClass, int helpContext, TItem* item = nullptr);

  QString frameClass() const override { return class_; }
  int helpContext() const override { return help_; }
  void readInto(TItem&) override {}
  void showFrom(TItem&) override {}

  // The item the frame edits; nullptr once the tree has let go of the frame,
  // so that a late handler never writes into a freed item.
  TItem* item() const { return item_; }
  void detach() { item_ = nullptr; }

  // A child widget by its component name, or nullptr.
  template <typename T = QWidget>
  T* component(const QString& name) const {
    return findChild<T*>(name);
  }

protected:
  // The first showing keeps every field of the frame to MaxFieldWidth.
  void showEvent(QShowEvent* event) override;

private:
  QString class_;
  int help_;
  TItem* item_;
  bool fieldsKept_ = false;
};

class FrameRegistry {
public:
  using Factory = std::function<TEditorFrame*(QWidget* parent, TItem& item)>;
  void add(const QString& frameClass, Factory factory) { factories_[frameClass] = std::move(factory); }
  bool has(const QString& frameClass) const { return factories_.count(frameClass) != 0; }
  // nullptr when the class has no frame.
  TEditorFrame* create(const QString& frameClass, QWidget* parent, TItem& item) const;
  // Every frame class registered, in name order.
  QStringList classes() const {
    QStringList out;
    for (const auto& entry : factories_) out << entry.first;
    return out;
  }

private:
  std::map<QString, Factory> factories_;
};
