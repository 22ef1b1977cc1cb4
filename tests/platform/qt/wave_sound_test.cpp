/*
 * Checks how a wave file is accepted, handed to an external player and reported on. Errors found
 * before or at the start of the player come back as an MCI code, with a beep and a box if wanted.
 * The outcome of the playing itself arrives later as an event at the receiver. The player is a
 * program-wide setting, so the tests that depend on it set their own.
 */
#include "WaveSound.h"

#include "FakeUserInteraction.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

QString WriteFile(const QString& name, const QByteArray& bytes) {
  const QString path = QString::fromStdString(zlmtest::MakeTempDir("wave")) + "/" + name;
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  // The QFile closes as it goes out of scope here, so the bytes are on file before the caller uses
  // the path.
  return path;
}

// A 44-byte PCM header with no samples.
QByteArray EmptyWave() {
  QByteArray b("RIFF");
  b += QByteArray::fromHex("24000000") + "WAVE" + "fmt " + QByteArray::fromHex("10000000");
  b += QByteArray::fromHex("01000100401f0000803e000002001000") + "data" +
       QByteArray::fromHex("00000000");
  return b;
}

// Records the end-of-playback notifications it receives.
class Receiver : public QObject {
 public:
  bool event(QEvent* e) override {
    // The type check is what makes the cast below valid; other events go on to QObject.
    if (e->type() == WaveNotifyEvent::EventType()) {
      results.push_back(static_cast<WaveNotifyEvent*>(e)->Succeeded());
      return true;
    }
    return QObject::event(e);
  }
  std::vector<bool> results;
};

TEST(PlayWaveFile, RejectedFilesShowMciError) {
  const struct {
    QString path;
    unsigned error;
  } cases[] = {
      {WriteFile("text.wav", "This is not a sound at all"), MCIERR_INVALID_FILE},
      {WriteFile("short.wav", "RIFF"), MCIERR_INVALID_FILE},
      {WriteFile("avi.wav", QByteArray("RIFF\x10\0\0\0AVI LIST", 16)), MCIERR_INVALID_FILE},
      {QStringLiteral("/nonexistent/sound.wav"), MCIERR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // A new recorder for each case, so one box and one beep are expected every time.
    zlmtest::FakeUserInteraction user;
    EXPECT_EQ(PlayWaveFile(nullptr, c.path, true), c.error) << c.path.toStdString();
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].caption, "MCI Error");
    EXPECT_EQ(user.boxes[0].text, WaveErrorText(c.error).toStdString());
    EXPECT_FALSE(user.boxes[0].text.empty());
    EXPECT_EQ(user.beeps, (std::vector<unsigned>{MB_ICONEXCLAMATION}));
  }
}

TEST(PlayWaveFile, QuietWithoutShowErrors) {
  zlmtest::FakeUserInteraction user;
  EXPECT_EQ(PlayWaveFile(nullptr, WriteFile("x.wav", "nope"), false), MCIERR_INVALID_FILE);
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_TRUE(user.beeps.empty());
}

TEST(PlayWaveFile, MissingPlayerAndUnknownErrorText) {
  zlmtest::FakeUserInteraction user;
  SetWavePlayer(QString(), {});
  EXPECT_EQ(PlayWaveFile(nullptr, WriteFile("ok.wav", EmptyWave()), true),
            MCIERR_CANNOT_LOAD_DRIVER);
  EXPECT_TRUE(WaveErrorText(12345).isEmpty());
  SetWavePlayer(QStringLiteral("/nonexistent/player"), {});
  // A player that cannot be started gives a different code from having none set. Both calls add to
  // the same recorder, so this box is the second.
  EXPECT_EQ(PlayWaveFile(nullptr, WriteFile("ok.wav", EmptyWave()), true), MCIERR_HARDWARE);
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[1].caption, "MCI Error");
}

TEST(PlayWaveFile, ValidFileGoesToThePlayerAndNotifies) {
  zlmtest::FakeUserInteraction user;
  const QString wave = WriteFile("ok.wav", EmptyWave());
  // A stand-in player: succeeds only when handed the file as its last argument.
  SetWavePlayer(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("test \"$1\" = \"$0\""), wave});
  Receiver receiver;
  EXPECT_EQ(PlayWaveFile(&receiver, wave, true), 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !receiver.results.empty(); }, 60000));
  EXPECT_EQ(receiver.results, (std::vector<bool>{true}));

  SetWavePlayer(QStringLiteral("/bin/false"), {});
  // Zero means that the player was started. It then exits with failure, which reaches the receiver
  // as false and opens no box.
  EXPECT_EQ(PlayWaveFile(&receiver, wave, true), 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.results.size() == 2; }, 60000));
  EXPECT_FALSE(receiver.results.back());
  EXPECT_TRUE(user.boxes.empty());
}

}  // namespace
