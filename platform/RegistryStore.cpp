/*
 * Keeps the two hives in text files and offers key handles on top of them. Reads go through Load,
 * which reads the file and takes the parsed hive from a cache when the text is the same. Changes
 * go through Modify, which edits a copy under the exclusive lock and replaces the file by a
 * rename. An open CRegistryKey holds just a hive and a path and looks its key up again on each
 * access, so it sees what other processes wrote.
 */
#include "RegistryStore.h"

#include "RegistryHive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kHiveFile[] = "registry.reg";
const char kLockFile[] = "registry.lock";

// One text per thread, so a failure in one thread does not replace the message another is about to
// read.
thread_local std::string t_lastError;

void SetError(const std::string& what, int err = 0) {
  t_lastError = err ? what + ": " + std::strerror(err) : what;
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/tmp";
}

std::string XdgDir(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  // A relative path counts as unset. The fallback is appended to the home folder as it is, so it
  // must begin with a slash.
  if (v && v[0] == '/') return v;
  return HomeDir() + fallback;
}

// mkdir -p; folders made here are private to the user.
bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = dir.find_last_of('/');
  // Parents come first: for /a/b/c the calls go up to the deepest folder that exists and create
  // the rest on the way back. The slash > 0 test ends the climb below the root folder.
  if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
  // Another process may create the folder between the stat and this call, so EEXIST is no failure.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    SetError("cannot create folder " + dir, errno);
    return false;
  }
  return true;
}

// Holds an advisory lock for the lifetime of the object. It uses a file of its own because
// ReplaceFile puts a new file in the hive's place: a lock on the old one would not keep out a
// process that opens the new one.
class FileLock {
 public:
  FileLock(const std::string& dir, bool exclusive, bool create) {
    if (create && !MakeDirs(dir)) return;
    const std::string path = dir + "/" + kLockFile;
    m_fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    // A shared or exclusive flock does not depend on write access, so a lock file that cannot be
    // opened for writing is tried read-only.
    if (m_fd < 0) m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
      // A reader does not create the lock file, so its absence is no error, and Load reads on
      // without a lock.
      if (create || errno != ENOENT) SetError("cannot open " + path, errno);
      return;
    }
    while (flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      // A signal can interrupt the wait for the lock; only that case is tried again.
      if (errno != EINTR) {
        SetError("cannot lock " + path, errno);
        close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (m_fd >= 0) close(m_fd);  // closing drops the lock
  }
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// Reads the whole file; a missing file is an empty hive.
bool ReadFile(const std::string& path, std::string& out, bool& exists) {
  out.clear();
  // Lets Modify tell a missing file from an empty one, as both give an empty text.
  exists = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    SetError("cannot read " + path, errno);
    return false;
  }
  exists = true;
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetError("cannot read " + path, errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // write may take just part of the data, so each turn continues at done.
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Temp file in the same folder, flushed to disk, then renamed over the hive.
bool ReplaceFile(const std::string& dir, const std::string& path, const std::string& data) {
  // A rename within one folder stays on one file system and is atomic, so a reader opens either
  // the old hive or the complete new one.
  std::string tmpl = dir + "/." + kHiveFile + ".XXXXXX";
  // Fills in the XXXXXX inside tmpl itself, so from here on tmpl is the real file name.
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    SetError("cannot create a file in " + dir, errno);
    return false;
  }
  // The flush must precede the rename; otherwise a crash could leave the hive's name on a file
  // whose data never reached the disk.
  if (!WriteAll(fd, data) || fsync(fd) != 0) {
    SetError("cannot write " + tmpl, errno);
    close(fd);
    unlink(tmpl.c_str());
    return false;
  }
  close(fd);
  if (rename(tmpl.c_str(), path.c_str()) != 0) {
    SetError("cannot replace " + path, errno);
    unlink(tmpl.c_str());
    return false;
  }
  return true;
}

// The last parsed text of each hive; parsing again is skipped while the file is unchanged.
struct HiveCache {
  // Guards text and hive, which must change together: hive is the parsed form of text.
  std::mutex mutex;
  std::string text;
  std::shared_ptr<const CRegistryHive> hive;
};

HiveCache& CacheFor(RegHive hive) {
  static HiveCache caches[2];
  return caches[hive == RegHive::LocalMachine ? 0 : 1];
}

// Compares the whole text instead of a time stamp, so a hit means identical contents. The result
// is shared between callers, hence const; one that still holds an older hive keeps it alive after
// the cache moves on.
std::shared_ptr<const CRegistryHive> Parsed(RegHive which, const std::string& text) {
  HiveCache& cache = CacheFor(which);
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.hive && cache.text == text) return cache.hive;
  }
  // Parsing runs outside the mutex, so other threads are not held up. Two of them may parse the
  // same text, and the later result stays in the cache.
  auto hive = std::make_shared<CRegistryHive>();
  hive->Parse(text);
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.text = text;
  cache.hive = hive;
  return hive;
}

// Puts the hive Modify has just written into the cache, so the next Load need not parse it.
void Remember(RegHive which, const std::string& text, std::shared_ptr<const CRegistryHive> hive) {
  HiveCache& cache = CacheFor(which);
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.text = text;
  cache.hive = std::move(hive);
}

// The hive as it is on disk, read under a shared lock; null when it cannot be read.
std::shared_ptr<const CRegistryHive> Load(RegHive which) {
  const std::string dir = RegHiveDirectory(which);
  FileLock lock(dir, false, false);
  std::string text;
  bool exists = false;
  if (!ReadFile(dir + "/" + kHiveFile, text, exists)) return nullptr;
  return Parsed(which, text);
}

// Read-modify-write under the exclusive lock. The change returns false to abandon the
// write (and the call's result is false); an unchanged hive is not written again.
bool Modify(RegHive which, const std::function<bool(CRegistryHive&)>& change) {
  // Cleared first, so that a message found after a failure comes from this call.
  t_lastError.clear();
  const std::string dir = RegHiveDirectory(which);
  FileLock lock(dir, true, true);
  if (!lock.Held()) return false;
  const std::string path = dir + "/" + kHiveFile;
  std::string text;
  bool exists = false;
  if (!ReadFile(path, text, exists)) return false;  // never overwrite what we cannot read
  // A copy, because other threads may be reading the cached hive, and an abandoned change must
  // leave no trace in it.
  auto hive = std::make_shared<CRegistryHive>(*Parsed(which, text));
  if (!change(*hive)) return false;
  std::string updated = hive->Serialize(RegHiveName(which));
  // Compares with the text on disk, so a file edited by hand, with its own comments or spacing, is
  // rewritten in the serialised form even when the change altered no value.
  if (exists && updated == text) return true;
  if (!ReplaceFile(dir, path, updated)) return false;
  // Done after the rename has succeeded, so the cache does not get a hive that failed to reach the
  // file.
  Remember(which, updated, hive);
  return true;
}

}  // namespace

// Gives the value as plain bytes: a text with a closing zero byte, a number with its lowest byte
// first. 0x0a00000b becomes 0b 00 00 0a.
std::vector<uint8_t> RegValue::Raw() const {
  switch (type) {
    case RegValueType::String: {
      std::vector<uint8_t> r(text.begin(), text.end());
      r.push_back(0);
      return r;
    }
    case RegValueType::Dword:
      return {static_cast<uint8_t>(dword), static_cast<uint8_t>(dword >> 8),
              static_cast<uint8_t>(dword >> 16), static_cast<uint8_t>(dword >> 24)};
    case RegValueType::Binary:
      return bytes;
  }
  return {};
}

const char* RegHiveName(RegHive hive) {
  return hive == RegHive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// ZLM_REGISTRY_ROOT wins over the XDG variables and puts both hives below one folder, in
// subfolders with their full names. Without it the machine hive, too, lies in the user's own data
// folder. The environment is read on each call.
std::string RegHiveDirectory(RegHive hive) {
  const char* root = std::getenv("ZLM_REGISTRY_ROOT");
  if (root && *root) return std::string(root) + "/" + RegHiveName(hive);
  if (hive == RegHive::LocalMachine)
    return XdgDir("XDG_DATA_HOME", "/.local/share") + "/zlmadmin/machine";
  return XdgDir("XDG_CONFIG_HOME", "/.config") + "/zlmadmin/user";
}

std::string RegHiveFilePath(RegHive hive) { return RegHiveDirectory(hive) + "/" + kHiveFile; }

// Takes the short and the long name in any case; hive is left alone on false.
bool RegParseHiveName(const std::string& name, RegHive& hive) {
  const std::string f = CRegistryHive::Fold(name);
  if (f == "hklm" || f == "hkey_local_machine") {
    hive = RegHive::LocalMachine;
    return true;
  }
  if (f == "hkcu" || f == "hkey_current_user") {
    hive = RegHive::CurrentUser;
    return true;
  }
  return false;
}

std::string RegLastError() { return t_lastError; }

bool RegKeyExists(RegHive hive, const std::string& path) {
  auto h = Load(hive);
  return h && h->Find(path);
}

bool RegDeleteKeyTree(RegHive hive, const std::string& path) {
  return Modify(hive, [&](CRegistryHive& h) {
    // DeleteTree also refuses the root, which ends in the same message.
    if (h.DeleteTree(path)) return true;
    SetError("no such key");
    return false;
  });
}

namespace {

// Merges the source key into the target: equal names are overwritten and other values stay. The
// target is created before its values are copied, so keys without values arrive too. A failure may
// leave into half filled, but Modify then drops that copy.
bool CopyTree(const CRegistryHive& tree, const std::string& from, CRegistryHive& into,
              const std::string& to, int depth) {
  if (depth > 64) return true;
  CRegistryHive::Key* target = into.Create(to);
  if (!target) return false;
  if (const CRegistryHive::Key* source = tree.Find(from))
    for (const auto& [name, value] : source->values) CRegistryHive::SetValue(*target, name, value);
  // With an empty base path the target starts with a backslash, which SplitPath drops. Copied to
  // X, the tree's key A\B lands at X\A\B.
  for (const std::string& sub : tree.SubKeys(from))
    if (!CopyTree(tree, from.empty() ? sub : from + "\\" + sub, into, to + "\\" + sub, depth + 1))
      return false;
  return true;
}

}  // namespace

bool RegWriteTree(RegHive hive, const std::string& basePath, const CRegistryHive& tree,
                  bool replace) {
  return Modify(hive, [&](CRegistryHive& h) {
    // The result is ignored, as a base key that does not exist yet is no failure. Both steps run
    // in one Modify, so no reader sees the key deleted but not refilled.
    if (replace) h.DeleteTree(basePath);
    return CopyTree(tree, "", h, basePath, 0);
  });
}

bool RegExportKey(RegHive hive, const std::string& path, std::string& out) {
  out.clear();
  auto h = Load(hive);
  if (!h) return false;
  if (!h->SerializeSubtree(path, out)) {
    SetError("no such key");
    return false;
  }
  return true;
}

bool CRegistryKey::Open(RegHive hive, const std::string& path) {
  // Closing first means a failed open leaves the handle closed, not on its former key.
  Close();
  auto h = Load(hive);
  const CRegistryHive::Key* key = h ? h->Find(path) : nullptr;
  if (!key) return false;
  m_open = true;
  m_hive = hive;
  // Keeps the stored spelling, which may differ in case from what the caller passed.
  m_path = key->path;
  return true;
}

// Also opens a key that already exists. The members are set after Modify has succeeded, so a
// failed write leaves the handle closed.
bool CRegistryKey::Create(RegHive hive, const std::string& path) {
  Close();
  std::string created;
  bool ok = Modify(hive, [&](CRegistryHive& h) {
    CRegistryHive::Key* key = h.Create(path);
    if (!key) {
      SetError("invalid key name");
      return false;
    }
    created = key->path;
    return true;
  });
  if (!ok) return false;
  m_open = true;
  m_hive = hive;
  m_path = created;
  return true;
}

void CRegistryKey::Close() {
  m_open = false;
  m_path.clear();
}

// A closed handle, an unreadable hive, a key deleted since Open and a missing value all give false
// and leave out alone.
bool CRegistryKey::ReadValue(const std::string& name, RegValue& out) const {
  if (!m_open) return false;
  auto h = Load(m_hive);
  const CRegistryHive::Key* key = h ? h->Find(m_path) : nullptr;
  const RegValue* v = key ? CRegistryHive::FindValue(*key, name) : nullptr;
  if (!v) return false;
  // Copied, because v points into a hive that h keeps alive only until this method returns.
  out = *v;
  return true;
}

bool CRegistryKey::ReadString(const std::string& name, std::string& out) const {
  RegValue v;
  // A value of another type is a failure; nothing is converted.
  if (!ReadValue(name, v) || v.type != RegValueType::String) return false;
  out = v.text;
  return true;
}

bool CRegistryKey::ReadDword(const std::string& name, uint32_t& out) const {
  RegValue v;
  if (!ReadValue(name, v) || v.type != RegValueType::Dword) return false;
  out = v.dword;
  return true;
}

bool CRegistryKey::ReadBinary(const std::string& name, std::vector<uint8_t>& out) const {
  RegValue v;
  if (!ReadValue(name, v) || v.type != RegValueType::Binary) return false;
  out = v.bytes;
  return true;
}

bool CRegistryKey::WriteValue(const std::string& name, const RegValue& value) {
  if (!m_open) return false;
  // Only the member of the value's kind is stored.
  RegValue clean;
  clean.type = value.type;
  if (value.type == RegValueType::String)
    clean.text = value.text;
  else if (value.type == RegValueType::Dword)
    clean.dword = value.dword;
  else if (value.type == RegValueType::Binary)
    clean.bytes = value.bytes;
  else
    return false;
  return Modify(m_hive, [&](CRegistryHive& h) {
    // Find and not Create, so a write through an old handle does not bring a deleted key back.
    CRegistryHive::Key* key = h.Find(m_path);
    if (!key) {
      SetError("the key was deleted");
      return false;
    }
    CRegistryHive::SetValue(*key, name, clean);
    return true;
  });
}

// The typed writers set the type and its one member, and leave the open check and the locking to
// WriteValue.
bool CRegistryKey::WriteString(const std::string& name, const std::string& value) {
  RegValue v;
  v.type = RegValueType::String;
  v.text = value;
  return WriteValue(name, v);
}

bool CRegistryKey::WriteDword(const std::string& name, uint32_t value) {
  RegValue v;
  v.type = RegValueType::Dword;
  v.dword = value;
  return WriteValue(name, v);
}

bool CRegistryKey::WriteBinary(const std::string& name, const std::vector<uint8_t>& value) {
  RegValue v;
  v.type = RegValueType::Binary;
  v.bytes = value;
  return WriteValue(name, v);
}

bool CRegistryKey::DeleteValue(const std::string& name) {
  if (!m_open) return false;
  return Modify(m_hive, [&](CRegistryHive& h) {
    CRegistryHive::Key* key = h.Find(m_path);
    // A key deleted meanwhile is reported like a missing value.
    if (key && CRegistryHive::DeleteValue(*key, name)) return true;
    SetError("no such value");
    return false;
  });
}

// An empty result can mean a closed handle, an unreadable hive, a deleted key or simply no
// subkeys.
std::vector<std::string> CRegistryKey::SubKeys() const {
  if (!m_open) return {};
  auto h = Load(m_hive);
  return h ? h->SubKeys(m_path) : std::vector<std::string>{};
}

// Names come in creation order. They are a snapshot, so a value may be gone by the time it is
// read.
std::vector<std::string> CRegistryKey::ValueNames() const {
  std::vector<std::string> names;
  if (!m_open) return names;
  auto h = Load(m_hive);
  const CRegistryHive::Key* key = h ? h->Find(m_path) : nullptr;
  if (key) {
    for (const auto& [name, v] : key->values) names.push_back(name);
  }
  return names;
}
