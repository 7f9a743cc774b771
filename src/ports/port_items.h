#pragma once

#include "ports/port_ip.h"

class ItemRegistry;

class IniFile;

// Registers the upstream and local port classes by their type tags. The IP
// port creates its workstations through `workstation`; without one it offers
// no "Добавить ПЭВМ" and loads no workstation. New time-synchronisation ports
// take their server from `settings` where given.
void RegisterPortItems(ItemRegistry& registry, WorkstationFactory workstation = {}, const IniFile* settings = nullptr);
