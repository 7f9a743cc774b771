/*
 * Asks the user before a device library type is saved or deleted, and reports what the library
 * objects to. Saving yields just an accepted name and leaves the writing to the caller, while
 * deleting is carried out here.
 */
#include "devices/ui/library_type_boxes.h"

#include "devices/device_library.h"
#include "model/boxes.h"
#include "model/item.h"
#include "platform/codec.h"

#include <QPointer>

QString AskTypeNameToSave(DeviceLibrary& lib, Boxes& boxes, const QString& shown, const QString& overwriteQuestion) {
  lib.MakeCurrent(shown);
  QString name = shown;
  if (boxes.InputString(QStringLiteral("Сохранить настройку блока как :"), name) != mrOk || name.isEmpty()) return {};
  // The name is cut before the library is asked, so that the checks see the same name that is
  // returned; a long name may become an existing one once cut.
  name = cp1251::storable(name, TItem::MaxName);
  if (lib.HasType(name)) {
    if (const QString problem = lib.SaveProblem(name); !problem.isEmpty()) {
      boxes.ShowError(problem);
      return {};
    }
    if (boxes.AskYesNo(overwriteQuestion) != mrOk) return {};
  } else if (const QString problem = lib.NewTypeMessage(name); !problem.isEmpty()) {
    boxes.ShowError(problem);
    return {};
  }
  return name;
}

bool AskDeleteType(DeviceLibrary& lib, Boxes& boxes, const QString& type, const QObject* frame) {
  if (type.isEmpty() || !lib.HasType(type)) return false;
  // The question can outlast the frame. QPointer turns null when the frame is destroyed, which the
  // test after the answer relies on; a null frame therefore deletes nothing either.
  QPointer<const QObject> alive(frame);
  if (boxes.AskYesNo(QStringLiteral("Удалить устройство %1 из списка ?").arg(type)) != mrOk || !alive) return false;
  QString error;
  if (!lib.DeleteType(type, &error)) {
    if (!error.isEmpty()) boxes.ShowError(error);
    return false;
  }
  return true;
}
