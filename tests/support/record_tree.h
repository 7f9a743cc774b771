#pragma once
// The records of a configuration image as a tree (groups holding their fields
// and nested groups), and the comparison that tells whether a save wrote back
// the records a load read. The table-driven load tests and the config fuzz
// target's oracle use the same comparison.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace records {

struct Node {
  uint16_t Tag = 0;
  bool Group = false;
  std::vector<uint8_t> Payload;  // a field's bytes
  std::vector<Node> Children;    // a group's records in stored order: fields, then groups
};

struct Tree {
  std::vector<Node> Top;
  // Every record lies inside its group, nothing but zero bytes follows the
  // last one, and no record is neither field nor group.
  bool Intact = true;
  uint8_t Type = 0;  // the controller type at 0x0F
};

// The records of an image of `size` bytes (the record offset at 0x5C, the
// 16-byte tail at the end). A group whose length runs into zero bytes behind
// its last record holds only its records: such zeros are not content.
Tree Parse(const uint8_t* image, int size);

enum class Level {
  // Every group and every field byte for byte, in stored order.
  Exact,
  // As Exact, but up to the normalisations a load or read-back may make
  // without a report (docs/ARCHITECTURE.md), applied to both sides.
  Normalised,
};

// The first difference between the records a load read (`read`) and those
// the save wrote (`written`), as a path of tags and what differs; empty when
// they are the same at `level`.
QString Difference(const Tree& read, const Tree& written, Level level);

// Every signal name a list group holds (field 41 of groups 211..219), in record order.
QStringList SignalNames(const Tree& tree);

// An image of these records behind the 0x90 header bytes of `header` (which
// gets the new size), with padding, tail and checksum: for crafting files.
QByteArray Image(const Tree& tree, const QByteArray& header);

}  // namespace records
