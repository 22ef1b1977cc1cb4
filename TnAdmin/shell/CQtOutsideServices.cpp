/*
 * Connects the console's outside requests to the desktop: opening addresses and files, setting
 * clipboard text and asking questions. The constructor registers the object in three global slots
 * and the destructor takes it out again. Both open methods check their argument first and return
 * false without opening anything if it fails.
 */
#include "CQtOutsideServices.h"

#include "AppMessageBox.h"

#include "net/HostLookup.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

CQtOutsideServices::CQtOutsideServices() {
  outside::SetUrlOpener(this);
  outside::SetTextClipboard(this);
  outside::SetKeptAnswerBox(this);
}

CQtOutsideServices::~CQtOutsideServices() {
  // A slot is cleared only while it still holds this object, so a replacement installed later
  // stays in place.
  if (outside::GetUrlOpener() == this) outside::SetUrlOpener(nullptr);
  if (outside::GetTextClipboard() == this) outside::SetTextClipboard(nullptr);
  if (outside::GetKeptAnswerBox() == this) outside::SetKeptAnswerBox(nullptr);
}

bool CQtOutsideServices::IsDeviceWebUrl(const std::string& url) {
  // StrictMode rejects malformed text that the default mode would try to repair. OpenUrl parses in
  // the same mode, so the address opened is the one checked.
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.scheme() != QLatin1String("http") || !parsed.userInfo().isEmpty())
    return false;
  return IsIPv4Address(parsed.host().toStdString());
}

bool CQtOutsideServices::OpenUrl(const std::string& url) {
  if (!IsDeviceWebUrl(url)) return false;
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

bool CQtOutsideServices::OpenLocalFile(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  // A relative path would depend on the working directory, and folders or missing files are
  // refused as well.
  if (!file.isAbsolute() || !file.isFile()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool CQtOutsideServices::SetText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(QString::fromStdString(text));
  return true;
}

int CQtOutsideServices::Ask(const std::string& text, unsigned flags, const std::string& valueName) {
  return ShowAppMessage(text, flags, MessageBoxValue{valueName});
}
