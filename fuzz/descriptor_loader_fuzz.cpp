// Feeds arbitrary bytes to the update wizard's descriptor loading as the descriptor file:
// after the XML parse come the checks of the required values, of the install file beside
// it and of the version on the server. A descriptor that is taken must have every required
// value, an install file that is a plain name of a real file in the descriptor's own folder,
// and must have been looked up on the server with its own numbers; one that is refused
// must leave the wizard untouched.
#include "CDescriptorLoader.h"
#include "ConsoleStrings.h"
#include "NodeTypeCodes.h"
#include "SUxml.h"

#include "util/UserInteraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Target : public IDescriptorLoadTarget {
 public:
  int FindExistingVersion(int appVersion, int zrtVersion, uint64_t mask) override {
    calls.push_back("Find " + std::to_string(appVersion) + " " + std::to_string(zrtVersion) + " " +
                    std::to_string(mask));
    // Every answer the server can give, picked by the descriptor's own numbers.
    return int((unsigned(appVersion) + unsigned(zrtVersion)) % 3);
  }
  void ShowDescriptorValues(const DescriptorPageValues& values) override {
    calls.push_back("Show");
    shown = values;
  }
  void SetUpdateExisting(bool existing) override { calls.push_back(existing ? "Existing" : "New"); }
  void ApplyTemplateDefaults(bool fromDescriptor, bool checkRequired) override {
    calls.push_back(std::string("Defaults ") + (fromDescriptor ? "1" : "0") +
                    (checkRequired ? "1" : "0"));
  }
  std::vector<std::string> calls;
  DescriptorPageValues shown;
};

// Answers every message box with its default button and keeps quiet.
class QuietUser : public IUserInteraction {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned flags) override {
    return DefaultMessageBoxAnswer(flags);
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void Beep(unsigned) override {}
  bool StartProcess(const std::vector<std::string>&, const std::string&) override { return false; }
};

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    std::abort();
}

// A folder of this process with the install files a descriptor may name: one long enough,
// one too short, and a folder.
const QString& Folder() {
  // Kept to the end, for the clean-up at exit.
  static const QString& folder = *new QString([] {
    RegisterConsoleStrings();
    static QuietUser user;
    SetUserInteraction(&user);
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/descriptor_fuzz.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const QString made = QFileInfo(QString::fromLocal8Bit(pattern)).canonicalFilePath();
    Write(made + "/setup.exe", QByteArray(4096, 'x'));
    Write(made + "/tiny.exe", QByteArray(5, 'x'));
    QDir(made).mkdir("dir");
    std::atexit([] { QDir(Folder()).removeRecursively(); });
    return made;
  }());
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString& folder = Folder();
  const QString path = folder + "/update.xml";
  Write(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  Target target;
  CDescriptorLoader loader(target);
  const bool loaded = loader.LoadDescriptor(path);
  if (loaded != loader.IsLoaded()) std::abort();
  if (!loaded) {
    for (const std::string& call : target.calls)
      if (call.rfind("Find ", 0) != 0) std::abort();
    return 0;
  }

  // Taken: what the wizard was given is what the file says.
  SUxml reader(path);
  if (!reader.CreateDocument() || !reader.Load()) std::abort();
  const DescriptorPageValues& v = loader.Values();
  if (v.name != reader.GetName() || v.nodeType != reader.GetNodeType() ||
      v.zrtVersion != reader.GetZRTVersion() || v.appVersion != reader.GetAppVersion() ||
      v.build != reader.GetBuild() || v.installFile != reader.GetInstallFile())
    std::abort();
  for (const QString* required :
       {&v.name, &v.nodeType, &v.zrtVersion, &v.appVersion, &v.build, &v.installFile})
    if (required->isEmpty()) std::abort();
  // The install file is a file of the descriptor's folder, nothing else.
  if (!CDescriptorLoader::IsPlainFileName(v.installFile) ||
      v.installFilePath != folder + "/" + v.installFile)
    std::abort();
  const QFileInfo install(v.installFilePath);
  if (install.canonicalPath() != folder || !install.isFile() || install.size() < 20) std::abort();

  const int app = DescriptorNumber(v.appVersion), zrt = DescriptorNumber(v.zrtVersion);
  const std::string find = "Find " + std::to_string(app) + " " + std::to_string(zrt) + " " +
                           std::to_string(NodeTypeNameToMask(v.nodeType));
  const int found = int((unsigned(app) + unsigned(zrt)) % 3);
  const bool existing = found == kVersionFound;
  const std::vector<std::string> expected = {find, "Show", existing ? "Existing" : "New",
                                             existing ? "Defaults 11" : "Defaults 10"};
  if (found == kVersionNoData || target.calls != expected || !(target.shown.path == path))
    std::abort();
  return 0;
}
