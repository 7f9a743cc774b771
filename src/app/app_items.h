#pragma once
// The program's item classes: the shell's boards, the ports and the polling
// devices, registered in one place above all of them.

struct AppContext;

// Registers every item class and creates the tree of the default model.
void InitApp(AppContext& app);
