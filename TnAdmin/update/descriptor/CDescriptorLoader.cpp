/*
 * Takes a descriptor through a chain of checks, where each stop shows a message or follows a
 * declined question. The target's version lookup runs only after the required values and the
 * install file have passed, and the page is filled only once that lookup allows it. A stop leaves
 * the values of an earlier load in place, so IsLoaded() must be asked before Values() is used.
 */
#include "CDescriptorLoader.h"

#include "NodeTypeCodes.h"
#include "SUxml.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr unsigned kTextNotXml = 1194;
constexpr unsigned kTextInstallFileMissing = 1195;
constexpr unsigned kTextVersionExists = 1196;
constexpr unsigned kTextNoServerData = 1197;
constexpr unsigned kTextElementMissing = 1198;
constexpr unsigned kTextBadFolder = 1202;
constexpr unsigned kTextNoReader = 1207;
constexpr unsigned kTextNotAnExe = 1246;
constexpr qint64 kMinInstallFileSize = 20;

int Show(const std::string& text, unsigned flags = MB_OK) { return ShowMessageBox(text, flags); }

void ShowMissing(const char* tag) { Show(std::string(tag) + LoadResString(kTextElementMissing)); }

}  // namespace

bool CDescriptorLoader::IsPlainFileName(const QString& value) {
  if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String("..")) return false;
  // Both separators are refused, so "sub/a.exe" and "..\a.exe" fail alike and the joined path
  // names an entry directly in the descriptor's folder.
  if (value.contains(QLatin1Char('/')) || value.contains(QLatin1Char('\\'))) return false;
  return !QDir::isAbsolutePath(value);
}

bool CDescriptorLoader::CheckInstallFile(const QString& path) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (stat(native.constData(), &st) != 0) {
    std::string text = LoadResString(kTextInstallFileMissing);
    // Plain replacement of the first "%s" keeps percent signs in the path from being read as a
    // format; a text without the placeholder is shown unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path.toStdString());
    Show(text, MB_OK | MB_ICONERROR);
    return false;
  }
  // stat follows symbolic links, so a link to a regular file passes while a folder does not; 19
  // bytes are refused, 20 accepted.
  if (!S_ISREG(st.st_mode) || st.st_size < kMinInstallFileSize) {
    Show(LoadResString(kTextNotAnExe), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

bool CDescriptorLoader::LoadDescriptor(const QString& path) {
  m_loaded = false;
  const QFileInfo info(path);
  if (!info.exists()) {
    Show(LoadResString(kTextBadFolder));
    return false;
  }

  SUxml reader(path);
  if (!reader.CreateDocument()) {
    Show(LoadResString(kTextNoReader));
    return false;
  }
  if (!reader.Load()) {
    Show(LoadResString(kTextNotXml));
    return false;
  }

  // Checked in this order and stopped at the first empty value: with build and file both empty,
  // only "<Build>" is named. The description and default parameters are not listed, so they may be
  // empty.
  const struct {
    QString value;
    const char* tag;
  } required[] = {
      {reader.GetName(), "<Name>"},      {reader.GetNodeType(), "<Node>"},
      {reader.GetZRTVersion(), "<ZRT>"}, {reader.GetAppVersion(), "<App>"},
      {reader.GetBuild(), "<Build>"},    {reader.GetInstallFile(), "<File>"},
  };
  for (const auto& item : required) {
    if (item.value.isEmpty()) {
      ShowMissing(item.tag);
      return false;
    }
  }
  // An outside descriptor must not publish any other local file as its install file.
  if (!IsPlainFileName(reader.GetInstallFile())) {
    ShowMissing("<File>");
    return false;
  }

  const QString installPath = info.absolutePath() + QLatin1Char('/') + reader.GetInstallFile();
  if (!CheckInstallFile(installPath)) return false;

  bool existing = false;
  // An unknown node type does not stop the load here; it reaches the lookup as mask 0.
  switch (m_target.FindExistingVersion(DescriptorNumber(reader.GetAppVersion()),
                                       DescriptorNumber(reader.GetZRTVersion()),
                                       NodeTypeNameToMask(reader.GetNodeType()))) {
    case kVersionNoData:
      Show(LoadResString(kTextNoServerData));
      return false;
    case kVersionFound:
      // Any answer but Yes ends the load before the page or the mode is touched.
      if (Show(LoadResString(kTextVersionExists), MB_YESNO) != IDYES) return false;
      existing = true;
      break;
    default:
      break;
  }

  m_values.path = path;
  m_values.name = reader.GetName();
  m_values.description = reader.GetDescription();
  m_values.nodeType = reader.GetNodeType();
  m_values.zrtVersion = reader.GetZRTVersion();
  m_values.appVersion = reader.GetAppVersion();
  m_values.build = reader.GetBuild();
  m_values.installFile = reader.GetInstallFile();
  m_values.defaultParameters = reader.GetDefaultParameters();
  m_values.installFilePath = installPath;
  m_target.ShowDescriptorValues(m_values);
  m_target.SetUpdateExisting(existing);
  // The re-install flag also serves as checkRequired, so a new version passes false.
  m_target.ApplyTemplateDefaults(true, existing);
  m_loaded = true;
  return true;
}
