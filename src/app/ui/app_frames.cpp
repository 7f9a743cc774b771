/*
 * Hands each folder's frame registration the services it needs and packs the two assembly steps
 * for the main window. The list frames and the storage panel get separately built list services,
 * yet share one set of signal dialogs, because both look them up by object name under the same
 * window. Building the services opens no dialog; that happens when a stored lambda is first
 * called.
 */
#include "app/ui/app_frames.h"

#include "devices/ui/device_frames.h"
#include "devices/ui/select_rtu.h"
#include "model/ui/editor_frame.h"
#include "model/ui/list_frames.h"
#include "model/ui/signal_editors.h"
#include "model/ui/signal_editors_old.h"
#include "model/ui/storage_panel.h"
#include "ports/ui/port_frames.h"
#include "shell/app_context.h"
#include "shell/ui/shell_frames.h"
#include "shell/ui/treeframe_widget.h"

#include <QMenu>

namespace {

// The signal dialogs are made once and kept, so their inputs persist
// within the run; the window owns them.
template <typename Editor, typename... Args>
Editor* persistentEditor(QWidget* window, const char* name, Args&&... args) {
  // Without a window nothing would own the dialog, so the caller gets null and has to expect it.
  if (!window) return nullptr;
  // Type and object name together are the key. The arguments count only at creation: a later call
  // with different ones gets the first dialog unchanged.
  if (auto* e = window->findChild<Editor*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) return e;
  auto* e = new Editor(std::forward<Args>(args)..., window);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

}  // namespace

ListFrameServices AppListServices(const AppFrameServices& s) {
  ListFrameServices l{s.app.model, nullptr, {}, nullptr, {}, {}, {}, {}};
  l.link = &s.app.liveLink;
  l.controllerBusy = &s.app.ControllerBusy;
  // Made when first asked for, not at start: most runs never open them.
  AppContext& app = s.app;
  // The lambdas hold the context by reference and the window by value, not s, so they can run
  // after s is gone, but not after the context.
  QWidget* window = s.window;
  l.editorTI = [&app, window] { return persistentEditor<TEditorTI>(window, "EditorTI", app.model, &app.settings); };
  l.editorTU = [&app, window] { return persistentEditor<TEditorTU>(window, "EditorTU", app.model); };
  l.editorTS = [&app, window] { return persistentEditor<TEditorTS>(window, "EditorTS", app.model); };
  l.editorTIold = [&app, window] {
    return persistentEditor<TEditorTIold>(window, "EditorTIold", app.model, &app.settings);
  };
  return l;
}

void RegisterAppFrames(FrameRegistry& frames, const AppFrameServices& services) {
  RegisterListFrames(frames, AppListServices(services));
  // The menu is searched for at each call, so it may be created after this registration.
  RegisterShellFrames(frames, {services.app.tree, &services.app.link, services.identify, [window = services.window] {
                                 return window ? window->findChild<QMenu*>(QStringLiteral("File_Menu")) : nullptr;
                               }});
  RegisterPortFrames(frames, {services.app.tree, &services.app.link, services.app.ExeFolder});
  RegisterDeviceFrames(frames);
  // The polling ports that add several devices open the device address picker.
  InstallDevicePickers(services.app.tree);
}

void AddAppPanels(TFrame1Widget& frame, const AppFrameServices& services) {
  frame.setStoragePanel(new TStoragePanel(AppListServices(services)));
}

WindowAssembly AppWindowAssembly() { return {RegisterAppFrames, AddAppPanels}; }
