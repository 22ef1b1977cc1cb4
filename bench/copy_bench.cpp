// The copy engines on incompressible install packages of 32 MiB and 256 MiB, generated at
// run time in a temporary folder: a share copy next to a plain copy of the same file in this
// process (open, copy_file_range by chunks of the engine's size with a read/write fallback
// through a buffer of that size, close: what `cp` does, without the process start `cp`
// pays), and an FTP download from our stand-in on 127.0.0.2 next to a plain libcurl download
// of the same file from it. Each pair is timed in the same run, first run and warm; the
// counters are the engine's time as a multiple of its reference.
// For steadier figures run it with --benchmark_min_time=3.
#include "FtpStandIn.h"
#include "SUFtpCopy.h"
#include "SUNetCopy.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;

const char kUser[] = "bench";
const char kPassword[] = "bench-only-secret";

// The temporary folder of this run with the stand-in serving its packages; removed at exit.
struct Workplace {
  std::string folder;
  std::unique_ptr<zlmtest::FtpStandIn> server;
  std::map<int, std::string> packages;  // MiB -> file name below the server's root

  Workplace() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/copy-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    server = std::make_unique<zlmtest::FtpStandIn>(folder + "/ftp", FTP_STANDIN_SCRIPT, kUser,
                                                   kPassword, 1800);
  }
  ~Workplace() {
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // An install package of random bytes: nothing in it compresses or repeats.
  const std::string& Package(int mebibytes) {
    auto found = packages.find(mebibytes);
    if (found != packages.end()) return found->second;
    const std::string name = "package" + std::to_string(mebibytes) + ".exe";
    std::ofstream out(server->Root() + "/" + name, std::ios::binary);
    std::mt19937_64 random(mebibytes);
    std::vector<uint64_t> block(1 << 17);
    for (int i = 0; i < mebibytes; ++i) {
      for (uint64_t& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
    }
    return packages.emplace(mebibytes, name).first->second;
  }
  std::string Fresh(const std::string& prefix) {
    static int counter = 0;
    const std::string dir = folder + "/" + prefix + std::to_string(counter++) + "/";
    std::filesystem::create_directories(dir);
    return dir;
  }
};

Workplace& Place() {
  static Workplace place;
  return place;
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The share copy's transfer size (256 logical blocks of 4096 bytes).
constexpr size_t kChunk = size_t(1) << 20;

double RunPlainCopy(const std::string& from, const std::string& to) {
  const auto start = Clock::now();
  const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return -1;
  struct stat status {};
  const int destination =
      fstat(source, &status) == 0
          ? open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, status.st_mode & 0777)
          : -1;
  bool ok = destination >= 0;
  bool inKernel = true;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  while (ok) {
    ssize_t n = -1;
    if (inKernel) {
      n = copy_file_range(source, nullptr, destination, nullptr, kChunk, 0);
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        inKernel = false;
        continue;
      }
    } else {
      n = read(source, buffer.get(), kChunk);
      for (ssize_t done = 0; n > 0 && done < n;) {
        const ssize_t w = write(destination, buffer.get() + done, size_t(n - done));
        if (w < 0) {
          if (errno == EINTR) continue;
          n = -1;
          break;
        }
        done += w;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0) ok = false;
  }
  if (destination >= 0 && close(destination) != 0) ok = false;
  close(source);
  return ok ? Seconds(start) : -1;
}

double RunShareCopy(const std::string& from, const std::string& toFolder) {
  const auto start = Clock::now();
  SUNetCopy copy;
  copy.SetSource(from);
  copy.SetDestination(toFolder);
  if (!copy.Run()) return -1;
  return Seconds(start);
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// A plain libcurl download: one handle, active mode, the bytes written as they come.
double RunPlainCurl(const std::string& name, const std::string& to) {
  const auto start = Clock::now();
  FILE* file = std::fopen(to.c_str(), "wb");
  if (!file) return -1;
  CURL* curl = curl_easy_init();
  const std::string url = "ftp://127.0.0.2:" + std::to_string(Place().server->Port()) + "/" + name;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERNAME, kUser);
  curl_easy_setopt(curl, CURLOPT_PASSWORD, kPassword);
  curl_easy_setopt(curl, CURLOPT_FTPPORT, "127.0.0.2");
  curl_easy_setopt(curl, CURLOPT_INTERFACE, "127.0.0.2");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  std::fclose(file);
  return result == CURLE_OK ? Seconds(start) : -1;
}

double RunFtpCopy(const std::string& name, const std::string& toFolder) {
  const auto start = Clock::now();
  SUFtpCopy copy(true, "127.0.0.2", kUser, kPassword);
  copy.SetPort(Place().server->Port());
  copy.SetLocalAddress("127.0.0.2");
  copy.SetSource(name);
  copy.SetDestination(toFolder);
  if (!copy.Run()) return -1;
  return Seconds(start);
}

// Runs engine and reference alternately; reports the first pair and the warm pairs.
template <typename Engine, typename Reference>
void Compare(benchmark::State& state, Engine engine, Reference reference, const char* label) {
  const int mebibytes = static_cast<int>(state.range(0));
  Workplace& place = Place();
  if (!place.server->IsRunning()) {
    state.SkipWithError("the FTP stand-in did not start");
    return;
  }
  const std::string& package = place.Package(mebibytes);
  double firstEngine = -1, firstReference = -1, warmEngine = 0, warmReference = 0;
  int warm = 0;
  bool referenceFirst = true;
  for (auto _ : state) {
    // Each side starts with no dirty pages of the other's output waiting to be written, and
    // the two take turns at going first.
    state.PauseTiming();
    double ref = 0;
    const auto runReference = [&] {
      const std::string refFolder = place.Fresh("ref");
      sync();
      ref = reference(package, refFolder + package);
      std::filesystem::remove_all(refFolder);
    };
    if (referenceFirst) runReference();
    const std::string engineFolder = place.Fresh("engine");
    sync();
    state.ResumeTiming();
    const double took = engine(package, engineFolder);
    state.PauseTiming();
    std::filesystem::remove_all(engineFolder);
    if (!referenceFirst) runReference();
    referenceFirst = !referenceFirst;
    state.ResumeTiming();
    if (took < 0 || ref < 0) {
      state.SkipWithError("a copy failed");
      return;
    }
    if (firstEngine < 0) {
      firstEngine = took;
      firstReference = ref;
    } else {
      warmEngine += took;
      warmReference += ref;
      ++warm;
    }
  }
  state.SetBytesProcessed(state.iterations() * (int64_t(mebibytes) << 20));
  state.counters[std::string("first_vs_") + label] = firstEngine / firstReference;
  if (warm > 0) state.counters[std::string("warm_vs_") + label] = warmEngine / warmReference;
  state.counters["first_ms"] = firstEngine * 1e3;
  state.counters[std::string("first_") + label + "_ms"] = firstReference * 1e3;
}

void BM_ShareCopy(benchmark::State& state) {
  const std::string root = Place().server->Root() + "/";
  Compare(
      state,
      [&](const std::string& name, const std::string& to) { return RunShareCopy(root + name, to); },
      [&](const std::string& name, const std::string& to) { return RunPlainCopy(root + name, to); },
      "plain_copy");
}
BENCHMARK(BM_ShareCopy)
    ->Arg(32)
    ->Arg(256)

    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FtpDownload(benchmark::State& state) {
  Compare(state, &RunFtpCopy, &RunPlainCurl, "libcurl");
}
BENCHMARK(BM_FtpDownload)
    ->Arg(32)
    ->Arg(256)

    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
