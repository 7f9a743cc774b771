#pragma once
// Everything one running configurator shares, owned by the program (tests
// make their own): the configuration model, the item classes, the tree, the
// controller link and the settings file.

#include "link/controller_link.h"
#include "link/live_link.h"
#include "model/context.h"
#include "platform/inifile.h"
#include "platform/secret_store.h"
#include "shell/configuration_root.h"
#include "shell/treeframe.h"

#include <QString>
#include <memory>

struct AppContext {
  // exeFolder ends with a separator; "Velto.ini" and the libraries live there.
  AppContext(IBoxDriver* boxDriver, QString exeFolder);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  QString ExeFolder;
  ModelContext model;
  ItemRegistry registry;
  TFrame1 tree;
  ShellConfigurationRoot configRoot;
  ControllerLink link;
  ControllerLiveLink liveLink{link};  // the list frames' live values
  IniFile settings;

  // A command is talking to the controller (a transfer, a live poll): the
  // other controller commands, and whatever would rewrite the image buffer,
  // wait for it.
  bool ControllerBusy = false;

  // The user's protected storage for the remembered password. Tests put a
  // fake here; when empty, the login dialog opens the desktop's secret
  // service on first use.
  std::unique_ptr<ISecretStore> Secrets;
};

