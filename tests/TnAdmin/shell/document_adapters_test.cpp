// The Qt sides of the document's clipboard and filter combo.

#include "CAdminDoc.h"
#include "CQtDocumentClipboard.h"
#include "CQtFilterCombo.h"

#include <QComboBox>

#include <gtest/gtest.h>

TEST(DocumentAdapters, ClipboardKeepsEachDocumentsWord) {
  // Declared outside the block so that it outlives both documents, which still use it while they
  // are destroyed.
  CQtDocumentClipboard clipboard;
  CAdminDoc::SetClipboard(&clipboard);
  std::string format;
  {
    CAdminDoc a, b;
    a.SetClipboardSelection(0xA1B2C3D4u);
    EXPECT_EQ(a.GetClipboardSelection(), 0xA1B2C3D4u);
    b.RegisterClipboardFormat();
    EXPECT_EQ(b.GetClipboardSelection(), 0u);  // another document's format
    // The name is kept because the document that supplies it is gone when the format is looked up
    // again.
    format = a.GetClipboardFormatName();
    EXPECT_TRUE(clipboard.HasFormat(format));
  }
  // The document that owned the clipboard emptied it when it went.
  uint32_t word = 0;
  EXPECT_FALSE(clipboard.GetWord(format, word));
  // The pointer is shared by all documents, so it must not be left aimed at this local.
  CAdminDoc::SetClipboard(nullptr);
}

TEST(DocumentAdapters, FilterComboIsFilledThroughTheQtCombo) {
  QComboBox box;
  CQtFilterCombo combo(&box, true);
  CAdminDoc doc;
  EXPECT_TRUE(doc.OnFilterComboChange(combo, false));
  ASSERT_EQ(box.count(), 6);
  EXPECT_EQ(box.itemText(5), "Systems without Bandwidth group");
  EXPECT_EQ(box.currentIndex(), 0);
  box.setCurrentIndex(4);
  EXPECT_TRUE(doc.OnFilterComboChange(combo, true));
  // The id is not the row number: row 4 gives filter 5.
  EXPECT_EQ(doc.GetCurrentFilterId(), 5u);
  // The same box wrapped with false instead of true: the document declines it and leaves it empty.
  CQtFilterCombo elsewhere(&box, false);
  EXPECT_FALSE(doc.OnFilterComboChange(elsewhere, false));
  EXPECT_EQ(box.count(), 0);
}
