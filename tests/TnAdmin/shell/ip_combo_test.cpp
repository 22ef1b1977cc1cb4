/*
 * Checks the address history combos against a QComboBox and their registry section. Entries are
 * seeded as numbered "Address n" values with a "List Count", a combo attached to the box loads
 * them, and the section is then read back as a map and compared whole. The free-text combo takes
 * anything but an empty text, while the IP-mode one keeps only valid addresses and shows them
 * padded in its mask. Seeding has to come before Attach, which is where the history is read.
 */
#include "CHistoryCombo.h"
#include "CXRIPCombo.h"
#include "CXRIPEdit.h"

#include "RegistryStore.h"

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// Each test its own profile section of the process's temporary registry root.
class HistoryCombo : public ::testing::Test {
 protected:
  // Works only while a test is running: outside one, current_test_info() returns null.
  std::string Section() const {
    return std::string("Combo ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  std::string Path() const { return CXRIPCombo::ProfileKey() + "\\" + Section(); }
  // Numbers the entries from 0. A given count replaces the real number, so a section can claim
  // more entries than it has. A failed ASSERT leaves only this helper, not the calling test.
  void Store(std::initializer_list<const char*> entries, std::optional<uint32_t> count = {}) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::CurrentUser, Path()));
    uint32_t i = 0;
    for (const char* entry : entries) key.WriteString("Address " + std::to_string(i++), entry);
    key.WriteDword("List Count", count.value_or(i));
  }
  // Every value of the section, by name.
  std::map<std::string, std::string> Profile() const {
    std::map<std::string, std::string> out;
    CRegistryKey key;
    // A section that was never written gives an empty map.
    if (!key.Open(RegHive::CurrentUser, Path())) return out;
    uint32_t count = 0;
    if (key.ReadDword("List Count", count)) out["List Count"] = std::to_string(count);
    // Looks past "List Count" on purpose: a stale value left above the counted entries turns up in
    // the map and breaks the comparison.
    for (int i = 0; i < 12; ++i) {
      std::string text;
      if (key.ReadString("Address " + std::to_string(i), text))
        out["Address " + std::to_string(i)] = text;
    }
    return out;
  }

  // As a fixture member the box outlives the combos, which are locals of the test bodies.
  QComboBox box;
};

TEST_F(HistoryCombo, AFullHistoryDropsTheOldestAndCountsWhatIsStored) {
  Store({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"});
  CHistoryCombo combo;
  ASSERT_TRUE(combo.Attach(&box, Section()));
  combo.SetMaxHistory(5);
  ASSERT_EQ(box.count(), 5);
  EXPECT_TRUE(box.currentText().isEmpty());

  const auto before = Profile();
  combo.AddToHistory("10.0.0.3");  // already there: nothing changes
  EXPECT_EQ(Profile(), before);

  combo.AddToHistory("gatekeeper.example");
  const std::map<std::string, std::string> expected = {
      {"List Count", "5"},       {"Address 0", "10.0.0.2"}, {"Address 1", "10.0.0.3"},
      {"Address 2", "10.0.0.4"}, {"Address 3", "10.0.0.5"}, {"Address 4", "gatekeeper.example"}};
  EXPECT_EQ(Profile(), expected);
  EXPECT_EQ(combo.History().size(), 5u);

  // Read again, every counted entry is there.
  QComboBox again;
  CHistoryCombo reread;
  reread.Attach(&again, Section());
  EXPECT_EQ(reread.History(), combo.History());
  EXPECT_EQ(again.itemText(4), QStringLiteral("gatekeeper.example"));
}

TEST_F(HistoryCombo, FreeTextRefusesOnlyAnEmptyText) {
  CHistoryCombo combo;
  combo.Attach(&box);
  EXPECT_FALSE(combo.SetText(""));
  EXPECT_TRUE(combo.SetText("any text"));
  std::string text;
  EXPECT_TRUE(combo.GetText(text));
  EXPECT_EQ(text, "any text");
  EXPECT_EQ(combo.IPEdit(), nullptr);
  combo.AddToHistory("");  // the combo's own text, without a section kept in memory only
  // The empty argument stood for the box's text, so one entry appears.
  EXPECT_EQ(combo.History(), std::vector<std::string>{"any text"});
}

TEST_F(HistoryCombo, IPModeReadsValidAddressesInTheMaskAndShowsTheChosenOne) {
  // A damaged profile: a count larger than the entries, a host name and a bad address.
  Store({"10.0.0.1", "router", "10.0.0.256", "192.168.1.20"}, 6);
  CXRIPCombo combo;
  ASSERT_TRUE(combo.Attach(&box, false, Section()));
  CXRIPEdit* edit = combo.IPEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(box.lineEdit(), edit);
  EXPECT_EQ(edit->property("controlId").toInt(), 1001);
  // Of six counted slots two survive: "router" is no address, 256 exceeds an octet, and slots 4
  // and 5 do not exist.
  EXPECT_EQ(combo.History(), (std::vector<std::string>{"10.0.0.1", "192.168.1.20"}));
  ASSERT_EQ(box.count(), 2);
  // Each octet is padded on the left to three places, so 1 becomes two blanks and a 1; the history
  // keeps the unpadded form.
  EXPECT_EQ(box.itemText(1), QStringLiteral("192.168.  1. 20"));

  std::string address;
  EXPECT_FALSE(combo.GetText(address));  // starts empty
  box.setCurrentIndex(1);
  EXPECT_TRUE(combo.GetText(address));
  EXPECT_EQ(address, "192.168.1.20");

  EXPECT_FALSE(combo.SetText("10.0.0"));
  EXPECT_TRUE(combo.SetText("172.16.0.9"));
  EXPECT_EQ(edit->displayText(), QStringLiteral("172. 16.  0.  9"));

  // Only valid addresses join, normalised; the entries skipped on reading leave no gap.
  combo.AddToHistory("no address");
  combo.AddToHistory("");                 // the shown address
  combo.AddToHistory(" 10.  0.  0.  1");  // there already once normalised
  // The section is rewritten as a whole: the count falls from 6 to 3, "router" gives way to the
  // next valid address, and the seeded "Address 3" is gone.
  const std::map<std::string, std::string> expected = {{"List Count", "3"},
                                                       {"Address 0", "10.0.0.1"},
                                                       {"Address 1", "192.168.1.20"},
                                                       {"Address 2", "172.16.0.9"}};
  EXPECT_EQ(Profile(), expected);
  EXPECT_EQ(edit->displayText(), QStringLiteral("172. 16.  0.  9"));  // the typed text stays
}

TEST_F(HistoryCombo, CreateMakesAnIPModeCombo) {
  QWidget dialog;
  CXRIPCombo combo;
  ASSERT_TRUE(combo.Create(&dialog, 1240, QRect(0, 0, 120, 24)));
  ASSERT_NE(combo.Combo(), nullptr);
  EXPECT_EQ(combo.Combo()->parentWidget(), &dialog);
  EXPECT_EQ(combo.Combo()->property("controlId").toInt(), 1240);
  ASSERT_NE(combo.IPEdit(), nullptr);
  combo.IPEdit()->setFocus();
  // Typing starts in the first octet; each typed dot has to move on to the next one, as "10" fills
  // only two of its three places.
  combo.IPEdit()->setCursorPosition(0);
  QTest::keyClicks(combo.IPEdit(), "10.1.2.3");
  std::string address;
  EXPECT_TRUE(combo.GetText(address));
  EXPECT_EQ(address, "10.1.2.3");
}

}  // namespace
