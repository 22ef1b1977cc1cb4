/*
 * Turns QtKeychain's asynchronous jobs into blocking calls that read, write and delete scrambled
 * passwords by key. Read, Write and Remove first ask IsAvailable, which probes the store on its
 * first call and keeps the answer in m_available, then hand a job to RunJob. RunJob spins a local
 * event loop until the job finishes or the time is up, and a timeout counts as an error.
 */
#include "CKeychainPasswordStore.h"

#include "trace/DebugTrace.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cstdlib>

namespace {

constexpr int kJobTimeoutMs = 5000;

// Runs the job to its end (bounded) and returns its error.
QKeychain::Error RunJob(QKeychain::Job& job) {
  // The jobs live on the caller's stack, so the library must not delete them when they finish.
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  QEventLoop loop;
  bool done = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
  job.start();
  // A job that finishes inside start() has called quit() before exec(), which would be lost and
  // leave the loop waiting for the timer.
  if (!done) loop.exec();
  return done ? job.error() : QKeychain::OtherError;
}

}  // namespace

bool CKeychainPasswordStore::IsAvailable() {
  if (m_available) return *m_available;
  // Without a session bus there is no Secret Service to ask.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || *bus == '\0') {
    m_available = false;
    return false;
  }
  QKeychain::ReadPasswordJob probe(QString::fromLatin1(kService));
  probe.setKey(QStringLiteral("probe"));
  const QKeychain::Error error = RunJob(probe);
  // A missing entry also proves that the store answered.
  m_available = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
  if (!*m_available)
    dbg_PrintModule(TRC_MAIN, DBG_WARN,
                    "No secret store: remembered passwords are kept in memory only\n");
  return *m_available;
}

bool CKeychainPasswordStore::Read(const std::string& key, std::string& scrambled) {
  if (!IsAvailable()) return false;
  QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
  job.setKey(QString::fromStdString(key));
  // On failure the caller's string stays as it was.
  if (RunJob(job) != QKeychain::NoError) return false;
  scrambled = job.textData().toStdString();
  return true;
}

bool CKeychainPasswordStore::Write(const std::string& key, const std::string& scrambled) {
  if (!IsAvailable()) return false;
  QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
  job.setKey(QString::fromStdString(key));
  job.setTextData(QString::fromStdString(scrambled));
  return RunJob(job) == QKeychain::NoError;
}

bool CKeychainPasswordStore::Remove(const std::string& key) {
  if (!IsAvailable()) return false;
  QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
  job.setKey(QString::fromStdString(key));
  return RunJob(job) == QKeychain::NoError;
}
