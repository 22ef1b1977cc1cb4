// The built-in item styles' sounds: made at build time into the program's folder as wave
// files that the player accepts.

#include "CMainView.h"
#include "MainTreeTable.h"
#include "WaveSound.h"
#include "util/ItemTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ItemSounds, BuiltInSoundsAreWaveFilesThePlayerTakes) {
  // A player that plays nothing: only the file check counts.
  SetWavePlayer(QStringLiteral("true"), {});
  for (ItemType type : {ITEM_LOGIN_REQUEST, ITEM_LOGIN_REQUEST | ITEM_GROUP_FLAG}) {
    const std::string sound = BuiltInItemStyle(type).sound;
    ASSERT_FALSE(sound.empty()) << std::hex << type;
    const QString path = QDir(QStringLiteral(SOUND_DIR)).filePath(QString::fromStdString(sound));
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(PlayWaveFile(nullptr, path, false), 0u) << sound;
  }
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("not-a-wave.wav"));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("plain text, no RIFF header");
  file.close();
  EXPECT_EQ(PlayWaveFile(nullptr, text, false), MCIERR_INVALID_FILE);
  SetWavePlayer(QString(), {});
}

TEST(ItemSounds, BareNamesLieInTheProgramFolder) {
  EXPECT_EQ(CMainView::ItemSoundPath("NewLoginRequest.wav"),
            QDir(QCoreApplication::applicationDirPath()).filePath("NewLoginRequest.wav"));
  EXPECT_EQ(CMainView::ItemSoundPath("/opt/sounds/a.wav"), QStringLiteral("/opt/sounds/a.wav"));
}

}  // namespace
