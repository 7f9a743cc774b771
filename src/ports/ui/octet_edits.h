#pragma once
// IPv4 addresses edited in four spin boxes of 0 to 255, named prefix + "4"
// (the first octet) down to prefix + "1" (the last). Values hold the first
// octet in the most significant byte.

#include <QString>
#include <cstdint>

class QWidget;
class QHBoxLayout;

// Adds the four edits, first octet first, to a row of the parent.
QHBoxLayout* MakeOctetEdits(QWidget* parent, const QString& prefix);
// The address from the edits found under frame; 0 for missing edits.
uint32_t ReadOctets(const QWidget& frame, const QString& prefix);
void ShowOctets(const QWidget& frame, const QString& prefix, uint32_t value);
