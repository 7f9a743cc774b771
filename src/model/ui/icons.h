#pragma once
// The program's own pictures, compiled in as raw 8-bit RGBA squares
// (":/icons/<name>.rgba", made from the PNG of the same name at build time),
// so that no image decoder has to start before the main window is shown.

#include <QIcon>
#include <QString>

// The picture, with its "@2x" twin for dense screens when there is one; a
// null icon when the program has no such picture.
QIcon CompiledIcon(const QString& name);
