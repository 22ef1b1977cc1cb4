/*
 * Plays a wave file in three steps: check the file's head, fetch the player setting, start the
 * player process. The first step that fails ends the request with its code. Problems up to the
 * start are returned to the caller, while a player that fails later shows only in the
 * WaveNotifyEvent. The player setting is shared by all callers and guarded by g_playerLock.
 */
#include "WaveSound.h"

#include "util/UserInteraction.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace {

struct Player {
  bool configured = false;
  QString program;
  QStringList arguments;
};

QMutex g_playerLock;
Player g_player;

// Looks for aplay on first use only and keeps the result, even an empty one. Returning a copy lets
// the lock go before the slow process start.
Player CurrentPlayer() {
  QMutexLocker guard(&g_playerLock);
  if (!g_player.configured) {
    g_player.program = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    // The double dash ends the options, so a path starting with a dash is still read as a file.
    g_player.arguments = {QStringLiteral("-q"), QStringLiteral("--")};
    g_player.configured = true;
  }
  return g_player;
}

unsigned CheckWaveFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return MCIERR_FILE_NOT_FOUND;
  const QByteArray head = file.read(12);
  // Bytes 0 to 3 must be RIFF and bytes 8 to 11 WAVE; the four between hold a size and are not
  // checked. A shorter file is invalid.
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
    return MCIERR_INVALID_FILE;
  }
  return 0;
}

unsigned StartPlayer(QObject* notify, const QString& path) {
  const Player player = CurrentPlayer();
  if (player.program.isEmpty()) return MCIERR_CANNOT_LOAD_DRIVER;
  QObject* owner = notify ? notify : QCoreApplication::instance();
  auto* process = new QProcess(owner);
  process->setProgram(player.program);
  process->setArguments(player.arguments + QStringList{path});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // Destroying notify also destroys the process, its child, which can still emit finished. The
  // guarded pointer is null by then, so no event goes to a dying object.
  QPointer<QObject> target(notify);
  QObject::connect(process, &QProcess::finished, process,
                   [process, target, path](int code, QProcess::ExitStatus status) {
                     if (target) {
                       QCoreApplication::postEvent(
                           target,
                           new WaveNotifyEvent(path, status == QProcess::NormalExit && code == 0));
                     }
                     // Deferred because the process is still emitting the signal that runs this
                     // code.
                     process->deleteLater();
                   });
  process->start();
  // Blocks the caller for up to 10 seconds. A program that fails to start emits no finished
  // signal, so the object is deleted here.
  if (!process->waitForStarted(10000)) {
    delete process;
    return MCIERR_HARDWARE;
  }
  return 0;
}

}  // namespace

WaveNotifyEvent::WaveNotifyEvent(QString path, bool succeeded)
    : QEvent(EventType()), m_path(std::move(path)), m_succeeded(succeeded) {}

QEvent::Type WaveNotifyEvent::EventType() {
  // Each registration yields a new number, so one is kept for all events and receivers can compare
  // against it.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QString WaveErrorText(unsigned error) {
  switch (error) {
    case MCIERR_HARDWARE:
      return QStringLiteral("The sound player could not be started.");
    case MCIERR_CANNOT_LOAD_DRIVER:
      return QStringLiteral("No sound player is installed.");
    case MCIERR_FILE_NOT_FOUND:
      return QStringLiteral("The sound file cannot be opened.");
    case MCIERR_INVALID_FILE:
      return QStringLiteral("The file is not a wave sound file.");
    default:
      return {};
  }
}

void SetWavePlayer(const QString& program, const QStringList& arguments) {
  QMutexLocker guard(&g_playerLock);
  // Set even for an empty program, so that CurrentPlayer does not replace it with aplay.
  g_player.configured = true;
  g_player.program = program;
  g_player.arguments = arguments;
}

unsigned PlayWaveFile(QObject* notify, const QString& path, bool showErrors) {
  unsigned error = CheckWaveFile(path);
  if (error == 0) error = StartPlayer(notify, path);
  if (error != 0 && showErrors) {
    IUserInteraction& ui = UserInteraction();
    ui.Beep(MB_ICONEXCLAMATION);
    QString text = WaveErrorText(error);
    if (text.isEmpty()) text = QStringLiteral("Unknown Error");
    ui.MessageBox(text.toStdString(), "MCI Error", MB_OK | MB_ICONEXCLAMATION);
  }
  return error;
}
