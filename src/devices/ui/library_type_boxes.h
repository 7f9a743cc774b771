#pragma once
// The questions behind the save and delete buttons of the frames whose
// devices take their type from a device library.

class Boxes;
class DeviceLibrary;
class QObject;
class QString;

// Asks the name to save the device's settings under, starting from the type
// shown (whose file a new type copies), cut as the code page stores it. Empty
// when the user gives none, the library refuses it, or `overwriteQuestion`
// about an existing type is not answered yes.
QString AskTypeNameToSave(DeviceLibrary& lib, Boxes& boxes, const QString& shown, const QString& overwriteQuestion);

// Deletes a type of the library once the user agreed; true when it is gone.
// Nothing is deleted when `frame` went while the question was open.
bool AskDeleteType(DeviceLibrary& lib, Boxes& boxes, const QString& type, const QObject* frame);
