/*
 * Hands the application's tree, link, settings and signal dialogs to the frame registrations and
 * the storage panel. RegisterAppFrames and AddAppPanels both build their services with
 * listServices, which finds dialogs that already exist under the window, so the list frames and
 * the panel share the same two.
 */
#include "shell/ui/app_frames.h"

#include "devices/ui/device_frames.h"
#include "devices/ui/select_rtu.h"
#include "model/ui/editor_frame.h"
#include "model/ui/list_frames.h"
#include "model/ui/signal_editors.h"
#include "model/ui/storage_panel.h"
#include "ports/ui/port_frames.h"
#include "shell/app_context.h"
#include "shell/ui/shell_frames.h"
#include "shell/ui/treeframe_widget.h"

#include <QMenu>

namespace {

// The ТИ and ТУ dialogs are made once and kept, so their inputs persist
// within the run; the window owns them.
template <typename Editor, typename... Args>
Editor* persistentEditor(QWidget* window, const char* name, Args&&... args) {
  // Without a window there would be no owner for the dialog, so users of the services must expect
  // null editors.
  if (!window) return nullptr;
  // The search goes by type and object name; when it succeeds, args are ignored.
  if (auto* e = window->findChild<Editor*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) return e;
  auto* e = new Editor(std::forward<Args>(args)..., window);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

ListFrameServices listServices(const AppFrameServices& s) {
  ListFrameServices l{s.app.model, nullptr, {}, nullptr, nullptr, nullptr};
  // These are pointers into the application context, which must outlive the frames.
  l.link = &s.app.link;
  l.controllerBusy = &s.app.ControllerBusy;
  l.editorTI = persistentEditor<TEditorTI>(s.window, "EditorTI", s.app.model, &s.app.settings);
  l.editorTU = persistentEditor<TEditorTU>(s.window, "EditorTU", s.app.model);
  return l;
}

}  // namespace

void RegisterAppFrames(FrameRegistry& frames, const AppFrameServices& services) {
  RegisterListFrames(frames, listServices(services));
  // The menu is looked up when asked for, so it may be created after this registration.
  RegisterShellFrames(frames, {services.app.tree, &services.app.link, services.identify, [window = services.window] {
                                 return window ? window->findChild<QMenu*>(QStringLiteral("File_Menu")) : nullptr;
                               }});
  RegisterPortFrames(frames, {services.app.tree, &services.app.link, services.app.ExeFolder});
  RegisterDeviceFrames(frames);
  // The polling ports that add devices of library types pick their addresses here.
  InstallDevicePickers(services.app.tree);
}

void AddAppPanels(TFrame1Widget& frame, const AppFrameServices& services) {
  frame.setStoragePanel(new TStoragePanel(listServices(services)));
}
