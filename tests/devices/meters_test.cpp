// Electricity meters and their ports: the names each ticked group gives per
// model, ТИ and ТИИ by energy kind, the record groups, the CE318's 32-bit
// address, renaming, loading (also of newer or odd records) and the round trip.
#include "devices/meters.h"
#include "devices/port_meters.h"
#include "devices_fixture.h"
#include "model/records_bytes.h"

namespace {

// Builds the 32-byte tick set as it is stored: bit b sits in byte b / 8 under the mask 1 << (b %
// 8). For {2, 9} byte 0 is 0x04 and byte 1 is 0x02. Bits must lie in 0 to 255.
Bytes paramSet(std::initializer_list<int> bits) {
  Bytes set(32, 0);
  for (int b : bits) set[size_t(b / 8)] |= uint8_t(1 << (b % 8));
  return set;
}

class Meters : public DevicesTest {
protected:
  // Adds the port through the menu handler, which leaves the new port as the current item. The
  // result is null if the tag made something other than a meter port.
  TPortMeter* addMeterPort(int tag, uint8_t number) {
    frame.AddPortClick(tag);
    auto* p = dynamic_cast<TPortMeter*>(ctx.CurrentItem);
    if (p) p->SetPortNumber(number);
    return p;
  }
  // "Добавить CC301" (and its twins) on the port, as the tree's menu does it.
  TMeter* addMeter(TPortMeter* port) {
    // The handler adds to the selected port, so the selection decides where the meter goes. The
    // new meter is the last child, behind the link list and any earlier meters.
    frame.SelectNode(port->Node);
    frame.AddRTUClick(0);
    return dynamic_cast<TMeter*>(port->Node->lastChild()->data());
  }
  // Replaces the whole set instead of adding to it: tick(m, {2}) also unticks everything else. The
  // lists follow at the single Rebuild at the end.
  static void tick(TMeter& m, std::initializer_list<int> bits) {
    m.ParamSet.fill(0);
    for (int b : bits) m.SetTicked(b, true);
    m.Rebuild();
  }
  // The i-th port of a class under the processor (0-based).
  template <typename P>
  P* portOf(int i = 0) {
    // The index is lowered only when the cast succeeds, because && stops before it otherwise.
    // Ports of other classes are therefore not counted, and too large an index gives null.
    for (int c = 0; c < proc()->count(); ++c)
      if (auto* p = dynamic_cast<P*>(proc()->child(c)->data()); p && i-- == 0) return p;
    return nullptr;
  }
};

}  // namespace

TEST_F(Meters, EachTickedGroupGivesItsNamesInBitOrderUnderTheMetersPrefix) {
  struct Case {
    int portTag;
    std::vector<int> bits;
    uint8_t energyKind;
    QStringList ti, tii;
  };
  const QString cc = QStringLiteral("3_Порт.1_CC301."), ce = QStringLiteral("3_Порт.1_CE303."),
                e318 = QStringLiteral("3_Порт.1_CE318.");
  // Several cases name their bits out of order, as {6, 0}, to show that the names follow the bit
  // numbers and not the order of ticking. With energy kind 0 the energy names go to the ТИИ list;
  // with kind 1 the same four stand behind the three voltages, making seven ТИ and no ТИИ.
  const std::vector<Case> cases = {
      {TPortCC301::Tag, {2}, 0, {cc + "Частота"}, {}},
      {TPortCC301::Tag, {6, 0}, 0,
       {cc + "Напряжение_А", cc + "Напряжение_B", cc + "Напряжение_C"},
       {cc + "Энергия_Сумм_Акт_Полож", cc + "Энергия_Сумм_Акт_Отриц", cc + "Энергия_Сумм_Реакт_Полож",
        cc + "Энергия_Сумм_Реакт_Отриц"}},
      // Energy kind 1: the energy names join the ТИ behind the measurements.
      {TPortCC301::Tag, {6, 0}, 1,
       {cc + "Напряжение_А", cc + "Напряжение_B", cc + "Напряжение_C", cc + "Энергия_Сумм_Акт_Полож",
        cc + "Энергия_Сумм_Акт_Отриц", cc + "Энергия_Сумм_Реакт_Полож", cc + "Энергия_Сумм_Реакт_Отриц"},
       {}},
      {TPortCC301::Tag, {3}, 0,
       {cc + "Мощность_Мгнов_Акт_полная", cc + "Мощность_Мгнов_Акт_А", cc + "Мощность_Мгнов_Акт_B",
        cc + "Мощность_Мгнов_Акт_C"},
       {}},
      {TPortCE303::Tag, {7, 4, 3}, 0,
       {ce + "Мощность_Мгнов_Акт_Полная", ce + "Мощность_Мгнов_Акт_А", ce + "Мощность_Мгнов_Акт_B",
        ce + "Мощность_Мгнов_Акт_C"},
       {ce + "Энергия_Сумм_Акт_Полож"}},
      {TPortCE318::Tag, {10, 8, 1}, 0, {e318 + "Ток_А", e318 + "Ток_B", e318 + "Ток_C"},
       {e318 + "Энергия_Сумм_Реакт_Полож", e318 + "Энергия_Сумм_Реакт_Отриц"}},
      // Bits beyond the check list give nothing.
      {TPortCE318::Tag, {11, 200}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    TPortMeter* port = addMeterPort(c.portTag, 3);
    TMeter* m = addMeter(port);
    ASSERT_NE(m, nullptr);
    // Only the CC301 has an energy kind. It must be set before Rebuild, which decides by it which
    // list receives the energy names.
    if (auto* cc301 = dynamic_cast<TCC301*>(m)) cc301->EnergyKind = c.energyKind;
    m->ParamSet.fill(0);
    for (int b : c.bits) m->SetTicked(b, true);
    m->Rebuild();
    // Labels a failure with the meter's name and the first bit of the case, as one model appears
    // in several cases.
    const QString what = m->Name + QStringLiteral(" bits ") + QString::number(c.bits.front());
    EXPECT_EQ(defNames(m->TIList), c.ti) << what.toStdString();
    EXPECT_EQ(defNames(m->TIIList), c.tii) << what.toStdString();
    // A list without names must not exist at all; an empty list object would fail here.
    EXPECT_EQ(m->TIList != nullptr, !c.ti.isEmpty());
    EXPECT_EQ(m->TIIList != nullptr, !c.tii.isEmpty());
    // The meter's link entry is there whatever is ticked.
    EXPECT_EQ(defNames(port->LinkStatusList), QStringList{"3_Порт.связь_1_" + m->Name});
    // Removes the port with its meter, so the next case can use port number 3 again and finds a
    // single link entry.
    frame.SelectNode(port->Node);
    frame.DeleteCurrent();
  }
}

TEST_F(Meters, PhaseLettersAndCheckListCaptionsAreThoseOfEachModel) {
  // Phase A is Cyrillic in the names, B and C are Latin; the captions are Cyrillic throughout.
  QStringList ti, tii;
  TMeter* cc = addMeter(addMeterPort(TPortCC301::Tag, 3));
  tick(*cc, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  // The same two lists are passed again for the CE303 below and must then hold that model's names
  // alone, so TickedNames has to replace their contents and not append.
  cc->TickedNames(ti, tii);
  EXPECT_EQ(ti.size() + tii.size(), 31);
  // Written as an escape because Cyrillic А and Latin A look alike. The names are signal keys, so
  // swapping one letter for the other would make a different signal.
  EXPECT_EQ(ti[0], QStringLiteral("Напряжение_\u0410"));
  EXPECT_EQ(ti[1], QStringLiteral("Напряжение_B"));
  EXPECT_EQ(ti[2], QStringLiteral("Напряжение_C"));
  EXPECT_EQ(cc->Model().ItemCaption(0), QStringLiteral("Напряжение ( фазы \u0410, \u0412, \u0421 )"));
  EXPECT_EQ(cc->Model().GroupCount, 9);

  TMeter* ce = addMeter(addMeterPort(TPortCE303::Tag, 4));
  tick(*ce, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ce->TickedNames(ti, tii);
  EXPECT_EQ(ti.size(), 15);
  // The CE303 lists both positive energies before the negative ones, whereas the CC301 lists
  // active before reactive. The order comes from each model's own table.
  EXPECT_EQ(tii, (QStringList{"Энергия_Сумм_Акт_Полож", "Энергия_Сумм_Реакт_Полож", "Энергия_Сумм_Акт_Отриц",
                              "Энергия_Сумм_Реакт_Отриц"}));
  // The CE303 frame marks the reactive items it alone reads; the CE318 frame does not.
  const TMeter* ce318 = addMeter(addMeterPort(TPortCE318::Tag, 5));
  QStringList marked, plain;
  for (int i = 0; i < ce->Model().GroupCount; ++i) {
    // Two spaces stand before the mark, and they are part of the caption.
    if (ce->Model().ItemCaption(i).endsWith(QStringLiteral("  (CE303)"))) marked << QString::number(i);
    if (ce318->Model().ItemCaption(i).contains(QLatin1Char('('))) plain << QString::number(i);
  }
  EXPECT_EQ(marked, (QStringList{"5", "6", "8", "10"}));
  EXPECT_EQ(plain, (QStringList{"0", "1"}));  // only the phase letters in parentheses
  EXPECT_EQ(ce318->Model().ItemCaption(5), QStringLiteral("Мощность мгновенная реактивная суммарная"));
}

TEST_F(Meters, ListsComeAndGoWithTheirTicksAndKeepEditedNames) {
  TPortMeter* port = addMeterPort(TPortCE303::Tag, 3);
  TMeter* m = addMeter(port);
  EXPECT_EQ(children(m->Node), QStringList{});
  tick(*m, {2, 7});
  EXPECT_EQ(children(m->Node), (QStringList{"ТИ", "ТИИ"}));
  tick(*m, {0, 2, 7});
  // With bits 0, 2 and 7 ticked, rows 0 to 2 are the voltages and row 3 is the frequency.
  m->TIList->Row(3)->Name = QStringLiteral("3_Порт.1_CE303.Частота шин");
  m->TIList->Row(0)->Name = QStringLiteral("3_Порт.1_CE303.Ua");

  // The frequency moves from row 3 to row 0, so Rebuild has to carry edited names over by default
  // name, not by row number.
  tick(*m, {2, 7});  // voltages off: the frequency keeps its name
  EXPECT_EQ(names(m->TIList), QStringList{"3_Порт.1_CE303.Частота шин"});
  // The edited "Ua" went away with its row and is not remembered, while the frequency has been
  // there throughout and keeps its name.
  tick(*m, {0, 2});  // voltages back under their default names
  EXPECT_EQ(names(m->TIList), (QStringList{"3_Порт.1_CE303.Напряжение_А", "3_Порт.1_CE303.Напряжение_B",
                                           "3_Порт.1_CE303.Напряжение_C", "3_Порт.1_CE303.Частота шин"}));
  EXPECT_EQ(m->TIIList, nullptr);
  EXPECT_EQ(children(m->Node), QStringList{"ТИ"});
  // ТИ reach the storage, and so do the ТИИ.
  tick(*m, {2, 9});
  // Compares pointers: the storage refers to the meter's own rows and holds no copies of them, so
  // an edit in one place shows in the other.
  EXPECT_EQ(storage(pkTI)->Row(storage(pkTI)->Count - 1), m->TIList->Row(0));
  EXPECT_EQ(storage(pkTII)->Row(storage(pkTII)->Count - 1), m->TIIList->Row(0));
}

TEST_F(Meters, AChangedAddressRenamesSignalsAndTheLinkEntry) {
  TPortMeter* port = addMeterPort(TPortCE303::Tag, 3);
  TMeter* m = addMeter(port);
  m->Place = QStringLiteral("ТП-4");
  tick(*m, {2});
  m->Number = 2;
  // A new number reaches the node's text, the signal names and the port's link entry only through
  // Rebuild.
  m->Rebuild();
  EXPECT_EQ(m->Node->text(), QStringLiteral("2_CE303"));
  EXPECT_EQ(defNames(m->TIList), QStringList{"3_Порт.2_CE303.Частота"});
  EXPECT_EQ(defNames(port->LinkStatusList), QStringList{"3_Порт.связь_2_CE303_ТП-4"});
  // Two meters of one address are kept, and both know it.
  TMeter* other = addMeter(port);
  // A newly added meter starts with an address not in use on the port.
  EXPECT_FALSE(other->AddressTaken());
  other->Number = 2;
  // No Rebuild stands between: the clash is worked out when asked. It is reported from both sides,
  // and neither meter is refused or renumbered.
  EXPECT_TRUE(other->AddressTaken());
  EXPECT_TRUE(m->AddressTaken());
}

TEST_F(Meters, NewItemsWriteTheirGroupsInFieldOrder) {
  TPortMeter* cc = addMeterPort(TPortCC301::Tag, 3);
  TMeter* m = addMeter(cc);
  EXPECT_EQ(m->Attempts, 3);  // a new meter never carries 0 attempts
  EXPECT_EQ(m->PopupMenu, PopupMenuId::DeleteMenu);
  EXPECT_EQ(m->Node->imageIndex(), 28);
  // Fields 8 and 73 belong to the CC301 alone; the groups of the other two models below end their
  // own fields with the tick set.
  EXPECT_EQ(save(*m), group(216, {field(48, {1}), field(77, Bytes(65, 0)), field(1, {1}), field(62, {3}),
                                  field(44, Bytes(32, 0)), field(8, {0}), field(73, {0})}));

  TMeter* ce = addMeter(addMeterPort(TPortCE303::Tag, 4));
  tick(*ce, {2, 9});
  Bytes g = save(*ce);
  const Bytes fields = group(217, {field(48, {1}), field(77, Bytes(65, 0)), field(1, {1}), field(62, {3}),
                                   field(44, paramSet({2, 9}))});
  // The fields, then the ТИ and the ТИИ list groups.
  ASSERT_GT(g.size(), fields.size());
  // The 8-byte headers are left out because the length in them differs: the saved group also
  // counts its nested lists, the expected one does not.
  EXPECT_TRUE(std::equal(fields.begin() + 8, fields.end(), g.begin() + 8));
  // The first item behind the fields is a nested group, and its number is at offset 2: 213 is the
  // ТИ list.
  EXPECT_EQ(GetU16(&g[fields.size() + 2]), 213);

  auto* ce318 = dynamic_cast<TCE318*>(addMeter(addMeterPort(TPortCE318::Tag, 5)));
  ASSERT_NE(ce318, nullptr);
  ce318->MeterAddress = 12345678;
  ce318->Rebuild();
  EXPECT_EQ(ce318->Node->text(), QStringLiteral("12345678_CE318"));
  // Field 1 is four bytes wide here, where the other models write their number in a single byte.
  EXPECT_EQ(save(*ce318), group(233, {field(48, {1}), field(77, Bytes(65, 0)), field(1, u32le(12345678)),
                                      field(62, {3}), field(44, Bytes(32, 0))}));

  // Ports: energy period, TCP port (not on the CE318 port), count.
  auto* p318 = portOf<TPortCE318>();
  // The nested parts are saved on their own and put into the expected bytes, so this test checks
  // their place within the port's record: the count in field 20, then the link list, then the
  // meter.
  const Bytes list318 = save(*p318->LinkStatusList);
  Bytes meter318 = save(*ce318);
  Bytes expected = group(135, {field(48, {1}), field(1, {5}), field(31, {3}), field(20, {1}), list318, meter318});
  EXPECT_EQ(save(*p318), expected);
  cc->TcpPort = 4001;
  cc->EnergyPeriod = 15;
  const Bytes list = save(*cc->LinkStatusList);
  const Bytes meter = save(*m);
  // Field 95, the TCP port, stands between the energy period and the meter count; the CE318 port's
  // record above goes without it.
  EXPECT_EQ(save(*cc), group(106, {field(48, {1}), field(1, {3}), field(31, {15}), field(95, u16le(4001)),
                                   field(20, {1}), list, meter}));
}

TEST_F(Meters, ANegativeCE318AddressFromAFilePrintsWithItsSign) {
  auto* m = dynamic_cast<TCE318*>(addMeter(addMeterPort(TPortCE318::Tag, 3)));
  // As a signed 32-bit number 0xFFFFFFFE is -2. Names print the signed value, while BusAddress
  // returns the same bits unsigned.
  m->MeterAddress = 0xFFFFFFFE;
  tick(*m, {2});
  EXPECT_EQ(m->Node->text(), QStringLiteral("-2_CE318"));
  EXPECT_EQ(defNames(m->TIList), QStringList{"3_Порт.-2_CE318.Частота"});
  EXPECT_EQ(m->BusAddress(), 0xFFFFFFFEu);
}

TEST_F(Meters, EveryPortKindKeepsItsMetersSignalsAndLinkNamesThroughARoundTrip) {
  for (int tag : {int(TPortCC301::Tag), int(TPortCE303::Tag), int(TPortCE318::Tag)}) {
    SCOPED_TRACE(tag);
    TPortMeter* port = addMeterPort(tag, 3);
    // The port is attached to a board so that the link, too, has to survive saving and loading.
    ASSERT_TRUE(port->AttachFromCombo(1, freeComBoard()));
    TMeter* a = addMeter(port);
    TMeter* b = addMeter(port);
    tick(*a, {0, 7});
    a->Place = QStringLiteral("Щит 1");
    a->Attempts = 7;
    // The place was set after the rebuild in tick, and the link entry's name contains it, so
    // another one is needed.
    a->Rebuild();
    if (auto* cc = dynamic_cast<TCC301*>(b)) {
      cc->EnergyKind = 1;
      cc->UseTransRatio = 1;
    }
    // The CE318 is addressed by MeterAddress, the other two by Number. Both this and the energy
    // kind must be set before the tick below, whose Rebuild builds the names from them.
    if (auto* ce = dynamic_cast<TCE318*>(b))
      ce->MeterAddress = 87654321;
    else
      b->Number = 2;
    tick(*b, {2, 8});
    // The node's text differs per model, so the name is put together from it instead of being
    // written out.
    a->TIList->Row(1)->Name = QStringLiteral("3_Порт.") + a->Node->text() + QStringLiteral(".Ub");
    // The last meter's link entry renamed: the loader must not lose it.
    port->LinkStatusList->Row(1)->Name = QStringLiteral("3_Порт.Связь со счётчиком");
    port->EnergyPeriod = 30;
    // Taken before saving: entry 0 is the link list, entries 1 and 2 are the two meters, and their
    // texts go into the expected link names below.
    const QStringList tree = children(port->Node);
    // Both lists are joined because the energy names of a CC301 with kind 1 stand among the ТИ;
    // the sum covers each model alike.
    const QStringList bNames = defNames(b->TIList) + defNames(b->TIIList);

    ASSERT_TRUE(saveAndLoad());
    EXPECT_TRUE(boxes.errors().isEmpty()) << boxes.errors().join('|').toStdString();
    boxes.reset();
    auto* q = dynamic_cast<TPortMeter*>(proc()->lastChild()->data());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->TypeId, tag);
    EXPECT_NE(q->LinkedBlock, nullptr);
    EXPECT_EQ(children(q->Node), tree);
    EXPECT_EQ(q->EnergyPeriod, 30);
    EXPECT_EQ(names(q->LinkStatusList), (QStringList{"3_Порт.связь_" + tree[1] + "_Щит 1", "3_Порт.Связь со счётчиком"}));
    // Behind the renamed second entry its default name must still be there, as later rebuilds find
    // the entry by it.
    EXPECT_EQ(defNames(q->LinkStatusList), (QStringList{"3_Порт.связь_" + tree[1] + "_Щит 1", "3_Порт.связь_" + tree[2]}));
    auto* a2 = dynamic_cast<TMeter*>(q->Device(1));
    auto* b2 = dynamic_cast<TMeter*>(q->Device(2));
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(a2->Attempts, 7);
    EXPECT_EQ(a2->Place, QStringLiteral("Щит 1"));
    EXPECT_EQ(names(a2->TIList).value(1), QStringLiteral("3_Порт.") + a2->Node->text() + QStringLiteral(".Ub"));
    EXPECT_EQ(children(a2->Node), (QStringList{"ТИ", "ТИИ"}));
    EXPECT_EQ(defNames(b2->TIList) + defNames(b2->TIIList), bNames);
    if (auto* cc = dynamic_cast<TCC301*>(b2)) {
      EXPECT_EQ(cc->UseTransRatio, 1);
    }

    // Clears the port away so that the next kind starts with port number 3 free.
    frame.SelectNode(q->Node);
    frame.DeleteCurrent();
  }
}

TEST_F(Meters, ANewerMeterInTheMiddleCostsOnlyItself) {
  TPortMeter* port = addMeterPort(TPortCC301::Tag, 3);
  for (int n : {1, 2, 3}) {
    TMeter* m = addMeter(port);
    m->Number = uint8_t(n);
    tick(*m, {2});
  }
  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    // Sets the version in field 48 of the second of three meters to 2, leaving the rest of the
    // image as it was saved.
    const std::vector<int> meters = img.groups(216);
    ASSERT_EQ(meters.size(), 3u);
    img.data()[img.field(meters[1], 48)] = 2;
  }));
  // One message for the one refused record; the meters around it load silently.
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral("Новая версия CC301")});
  auto* q = portOf<TPortCC301>();
  ASSERT_NE(q, nullptr);
  // The refused meter keeps its defaults; the one behind it loads whole.
  EXPECT_EQ(children(q->Node), (QStringList{"ТС", "1_CC301", "1_CC301", "3_CC301"}));
  // The loader must step over the refused group as a whole and still give the third record to the
  // third meter. Assigned one place too early, its settings would appear on the second.
  EXPECT_EQ(defNames(dynamic_cast<TMeter*>(q->Device(3))->TIList), QStringList{"3_Порт.3_CC301.Частота"});
  // The refused meter is left as a new one: number 1, which explains the second "1_CC301" in the
  // tree, and no ticks, hence no list.
  EXPECT_EQ(dynamic_cast<TMeter*>(q->Device(2))->TIList, nullptr);
}

// An energy kind this program does not know (a newer program's file) is
// said like a newer version, so the next Save asks for a name.
TEST_F(Meters, AnUndefinedEnergyKindFromAFileIsTheDefaultAndIsSaid) {
  TMeter* m = addMeter(addMeterPort(TPortCC301::Tag, 3));
  // Bit 6 gives the four summed energies, the names whose list depends on the energy kind.
  tick(*m, {6});
  ASSERT_TRUE(reopenPatched([](ImagePatch& img) {
    const int meter = img.groups(216).at(0);
    // Field 8 holds the energy kind; this program knows 0 and 1.
    img.data()[img.field(meter, 8)] = 7;
  }));
  auto* cc = dynamic_cast<TCC301*>(portOf<TPortCC301>()->Device(1));
  ASSERT_NE(cc, nullptr);
  // The unknown 7 becomes 0, and the lists are built from that value: four names in ТИИ and no ТИ
  // list. The rest of the record, including the ticks, is still accepted.
  EXPECT_EQ(cc->EnergyKind, 0);
  EXPECT_EQ(cc->TIList, nullptr);
  EXPECT_EQ(defNames(cc->TIIList).size(), 4);
  // The message names the port, the meter and the value found, so the user can see which setting
  // was replaced.
  EXPECT_EQ(boxes.errors(), QStringList{QStringLiteral(
                                "3_Порт CC301 / 1_CC301: неизвестный вид хранения энергии (7), принято значение по умолчанию.")});
  EXPECT_TRUE(ctx.config.Skipped());
}
