// The update wizard's sheet: modal, for one server, with the caption it was given; Cancel or
// Escape ends it without a result.

#include "SUwSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(UpdateWizardSheet, IsModalForItsServerAndEndsWithCancel) {
  auto* server = reinterpret_cast<CKernelData*>(0x1000);  // only kept, never used
  SUwSheet sheet("", server);
  EXPECT_EQ(sheet.GetServer(), server);
  EXPECT_EQ(sheet.GetFirstPage(), 0);
  EXPECT_TRUE(sheet.windowTitle().isEmpty());
  EXPECT_TRUE(sheet.isModal());
  auto* cancel = sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
  ASSERT_NE(cancel, nullptr);
  QTimer::singleShot(0, cancel, &QPushButton::click);
  EXPECT_EQ(sheet.exec(), QDialog::Rejected);

  SUwSheet titled("Software Update", server, nullptr, 2);
  EXPECT_EQ(titled.windowTitle(), "Software Update");
  EXPECT_EQ(titled.GetFirstPage(), 2);
}

}  // namespace
