// The main window's commands that talk to the controller.
#include "shell/ui/mainwindow.h"

void TForm1::ReadConfClick() {}
void TForm1::WriteConfClick() {}
void TForm1::WriteProgExecute() {}
void TForm1::ReadAutoExecute() {}
void TForm1::WriteAutoExecute() {}
void TForm1::WritePswrdExecute() {}
void TForm1::RebootClick() {}
void TForm1::SetTimeExecute() {}
void TForm1::DetectController() {}
