// The icon table against the installed fallback theme: every toolbar command, every
// command of the customise catalogue, every item image number and every window names an
// icon that Breeze has, and the icons render (the SVG image plugin is there). Pixmaps of the
// tree are made once per image and size.

#include "ConsoleIcons.h"
#include "MainFrameTables.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <set>

namespace {

// Every icon name of the fallback theme, from its files in the theme search paths.
const QSet<QString>& FallbackThemeNames() {
  static const QSet<QString> names = [] {
    QSet<QString> out;
    for (const QString& root : QIcon::themeSearchPaths()) {
      QDirIterator it(root + QLatin1Char('/') + QLatin1String(ConsoleIcons::kFallbackTheme),
                      {QStringLiteral("*.svg"), QStringLiteral("*.png")}, QDir::Files,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) out.insert(QFileInfo(it.next()).completeBaseName());
    }
    return out;
  }();
  return names;
}

void ExpectInFallbackTheme(const ConsoleIcons::Entry* entry, unsigned id) {
  ASSERT_NE(entry, nullptr) << id;
  ASSERT_NE(entry->name, nullptr) << id;
  EXPECT_TRUE(FallbackThemeNames().contains(QLatin1String(entry->name)))
      << id << " " << entry->name;
  if (entry->emblem)
    EXPECT_TRUE(FallbackThemeNames().contains(QLatin1String(entry->emblem)))
        << id << " " << entry->emblem;
}

// Opaque pixels of a pixmap: a rendered icon has some, a failed one none.
int OpaquePixels(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
  return n;
}

class ConsoleIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleIcons::InstallFallbackTheme();
    ASSERT_FALSE(FallbackThemeNames().isEmpty())
        << "the fallback theme " << ConsoleIcons::kFallbackTheme << " is not installed";
  }
};

TEST_F(ConsoleIconsTest, EveryToolbarAndCatalogueCommandHasAThemeIcon) {
  std::vector<unsigned> ids = ToolbarButtonCatalogue();
  for (const ToolBarDef& bar : MainToolBars())
    ids.insert(ids.end(), bar.buttons.begin(), bar.buttons.end());
  const QImage standIn = ConsoleIcons::CommandIcon(1).pixmap(16, 16).toImage();
  for (unsigned id : ids) {
    if (id == 0 || id == ID_VIEW_FILTER_COMBO) continue;  // separators, the combo box
    SCOPED_TRACE(id);
    ExpectInFallbackTheme(ConsoleIcons::CommandEntry(id), id);
    const QIcon icon = ConsoleIcons::CommandIcon(id);
    EXPECT_GT(OpaquePixels(icon.pixmap(16, 16)), 8);
    EXPECT_NE(icon.pixmap(16, 16).toImage(), standIn);
    EXPECT_GT(OpaquePixels(icon.pixmap(32, 32)), 20);
  }
}

TEST_F(ConsoleIconsTest, EveryItemImageAndWindowHasAThemeIcon) {
  ASSERT_EQ(ConsoleIcons::ItemTable().size(), size_t(ConsoleIcons::kItemImages));
  for (int image = 0; image < ConsoleIcons::kItemImages; ++image) {
    SCOPED_TRACE(image);
    const ConsoleIcons::Entry* entry = ConsoleIcons::ItemEntry(image);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, unsigned(image));
    ExpectInFallbackTheme(entry, entry->id);
    for (int size : {16, 32}) {
      const QPixmap pixmap = ConsoleIcons::ItemPixmap(image, size);
      EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(size, size));
      EXPECT_GT(OpaquePixels(pixmap), size * size / 32);
    }
  }
  for (const ConsoleIcons::Entry& entry : ConsoleIcons::WindowTable())
    ExpectInFallbackTheme(&entry, entry.id);
  for (unsigned id = 401; id <= 410; ++id)
    EXPECT_FALSE(ConsoleIcons::WindowIcon(id).pixmap(16, 16).isNull()) << id;
  // The category bar: one picture for each of the categories 1..20, the application's for 0.
  ASSERT_EQ(ConsoleIcons::CategoryTable().size(), 20u);
  for (const ConsoleIcons::Entry& entry : ConsoleIcons::CategoryTable())
    ExpectInFallbackTheme(&entry, entry.id);
  EXPECT_EQ(ConsoleIcons::CategoryIcon(0).cacheKey(), ConsoleIcons::WindowIcon(401).cacheKey());
  for (int category = 1; category <= 20; ++category)
    EXPECT_GT(OpaquePixels(ConsoleIcons::CategoryIcon(category).pixmap(32, 32)), 20) << category;
  // The marks drawn over the images come from the theme too.
  EXPECT_TRUE(FallbackThemeNames().contains(QStringLiteral("emblem-unavailable")));
  EXPECT_TRUE(FallbackThemeNames().contains(QStringLiteral("emblem-important")));
  EXPECT_GT(OpaquePixels(ConsoleIcons::OverlayPixmap(16)), 8);
  EXPECT_GT(OpaquePixels(ConsoleIcons::OutdatedPixmap(16)), 40);
}

TEST_F(ConsoleIconsTest, TreePixmapsAreMadeOncePerImageAndSize) {
  const QPixmap first = ConsoleIcons::ItemPixmap(27, 16);
  EXPECT_EQ(ConsoleIcons::ItemPixmap(27, 16).cacheKey(), first.cacheKey());
  EXPECT_NE(ConsoleIcons::ItemPixmap(27, 32).cacheKey(), first.cacheKey());
  EXPECT_EQ(ConsoleIcons::CommandIcon(57600).cacheKey(),
            ConsoleIcons::CommandIcon(57600).cacheKey());
  EXPECT_TRUE(ConsoleIcons::ItemPixmap(-1, 16).isNull());
  EXPECT_TRUE(ConsoleIcons::ItemPixmap(ConsoleIcons::kItemImages, 16).isNull());
}

TEST_F(ConsoleIconsTest, TableNamesEachIdOnceAndAStandInDrawsTheRest) {
  std::set<unsigned> seen;
  for (const ConsoleIcons::Entry& entry : ConsoleIcons::CommandTable())
    EXPECT_TRUE(seen.insert(entry.id).second) << "twice: " << entry.id;
  // An id the table does not name still gets a picture (a plain shape).
  EXPECT_EQ(ConsoleIcons::CommandEntry(1), nullptr);
  EXPECT_GT(OpaquePixels(ConsoleIcons::CommandIcon(1).pixmap(16, 16)), 8);
}

}  // namespace
