/*
 * Supplies the base with the station port's description and its TKP devices; the base's own steps
 * do the adding, saving and link-list work.
 */
#include "devices/port_kp.h"

#include "devices/kp.h"
#include "shell/treeframe.h"

const PollingPortKind TPortKP::Kind{Tag, "опроса КП", ifRS232 | ifRS485 | 4, PopupMenuId::AddKPMenu, "TPortKPFrame"};

TPortKP::TPortKP(TFrame1& frame, TreeNode* node) : TPollingPort(frame, node, Kind) {}

bool TPortKP::IsDeviceTag(int tag) const { return tag == TKP::GroupTag; }

TPollingDevice* TPortKP::CreateDevice(TreeNode* node, int) { return new TKP(ctx(), node); }
