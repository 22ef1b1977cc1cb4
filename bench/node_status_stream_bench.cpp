// Live node status in the node-status window: the stand-in (in this process, on 127.0.0.12)
// sends node-status changes at a steady rate (control "churn": 10,000 a second for 10 s by
// default) for the 1,000 nodes of one tab, and a console document logged in to it shows them
// in an offscreen node-status view. Printed: every change's delay from its arrival (the
// stand-in handing it to the console's socket, so the console's receiving, any backlog in its
// socket and the queue to the GUI thread all count) to the dataChanged of its status cell
// (worst case and percentiles), that every change was shown, that the model was
// never reset and its rows never changed, and the console's time per change (the GUI
// thread's handling of the message) with ZLM_BENCH_NODES nodes on the server (default
// 10,000 and 60,000; `x_10000` is the per-change time over that of the 10,000-node run of
// the same process, which does the same work on a smaller server).
//
// No reference shows the same changes on the same server, so the delays are absolute
// figures (`fair_reference=0` for them); they depend on the machine's load, printed beside
// them (`load_1min`). Settings: ZLM_BENCH_RATE (changes a second), ZLM_BENCH_SECONDS,
// ZLM_BENCH_TAB_NODES.

#include "CAdminDoc.h"
#include "CCoolTabWnd.h"
#include "CKernelData.h"
#include "CNodeStatusDB.h"
#include "CNodeStatusView.h"
#include "CNodeStatusWindowView.h"
#include "ConsoleViewHostFixture.h"
#include "FakeUserInteraction.h"
#include "ILoginPrompt.h"
#include "IPasswordStore.h"
#include "RunningServer.h"

#include "link/CServerConnection.h"
#include "link/ServerHandOver.h"
#include "net/CXRSockMgr.h"
#include "scrambler/Scrambler.h"

#include "BenchApp.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int Setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::max(1, std::atoi(text)) : fallback;
}

std::string TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/nsbench-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What the run records on the GUI thread.
struct Recording {
  bool active = false;
  std::vector<double> delays;  // seconds, one per change shown
  uint64_t handled = 0;        // messages handled while active
  double handlingSeconds = 0;  // the GUI thread inside their handling
};
Recording g_run;

// When the stand-in sent each change of the current churn (steady-clock nanoseconds, 0: not
// yet), by sequence number from 1; written on the server's thread.
class SendTimes {
 public:
  explicit SendTimes(uint64_t capacity)
      : m_capacity(capacity), m_at(new std::atomic<int64_t>[capacity]) {
    Clear();
  }
  void Clear() {
    for (uint64_t i = 0; i < m_capacity; ++i) m_at[i].store(0, std::memory_order_relaxed);
  }
  void Note(uint64_t seq) {
    if (seq >= 1 && seq <= m_capacity)
      m_at[seq - 1].store(Clock::now().time_since_epoch().count(), std::memory_order_release);
  }
  std::optional<Clock::time_point> At(uint64_t seq) const {
    if (seq < 1 || seq > m_capacity) return std::nullopt;
    const int64_t at = m_at[seq - 1].load(std::memory_order_acquire);
    if (at == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(at));
  }

 private:
  uint64_t m_capacity;
  std::unique_ptr<std::atomic<int64_t>[]> m_at;
};

// The console's hand-over of received messages to the GUI thread (a queued invocation on a
// context object of the GUI thread, as the console's own), which times each message's
// handling on the GUI thread.
class TimingHandOver : public IServerHandOverFactory {
 public:
  std::unique_ptr<IServerMessageWaker> CreateWaker(CServerConnection& connection) override {
    return std::make_unique<Waker>(connection);
  }

 private:
  class Waker : public IServerMessageWaker {
   public:
    explicit Waker(CServerConnection& connection)
        : m_connection(connection), m_context(new QObject) {}
    // Deleting the context drops the wake-ups still queued for it, which name this waker.
    ~Waker() override {
      if (m_context->thread() == QThread::currentThread())
        delete m_context;
      else
        m_context->deleteLater();
    }
    bool Wake() override {
      QPointer<QObject> context(m_context);
      return QMetaObject::invokeMethod(
          m_context,
          [this, context] {
            if (context) Deliver();
          },
          Qt::QueuedConnection);
    }

   private:
    void Deliver() {
      const Clock::time_point begin = Clock::now();
      if (m_connection.DispatchNextHandedOver() && g_run.active) {
        g_run.handlingSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
        ++g_run.handled;
      }
    }

    CServerConnection& m_connection;
    QObject* m_context;
  };
};

class AnswerLogin : public ILoginPrompt {
 public:
  CLoginPromptResult result;
  bool PromptLogin(CAdminDoc&, CKernelData*, CAdminKernelConnection*, bool wrongPassword,
                   CLoginPromptResult& out) override {
    if (wrongPassword) return false;
    out = result;
    return true;
  }
};

class NoPasswordStore : public IPasswordStore {
 public:
  bool IsAvailable() override { return false; }
  bool Read(const std::string&, std::string&) override { return false; }
  bool Write(const std::string&, const std::string&) override { return false; }
  bool Remove(const std::string&) override { return false; }
};

template <typename Condition>
bool RunUntil(Condition condition, std::chrono::seconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  QTimer tick;  // the wait below always ends within a tick
  tick.start(20);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

double Percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const size_t at = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
  return sorted[at];
}

// Per-change handling time of the 10,000-node run, for the larger runs' ratio.
double g_perChangeAt10000 = 0;

void BM_NodeStatusStream(benchmark::State& state) {
  bench::OffscreenConsoleApp();
  const int nodes = int(state.range(0));
  const int rate = Setting("ZLM_BENCH_RATE", 10000);
  const int seconds = Setting("ZLM_BENCH_SECONDS", 10);
  const int tabNodes = Setting("ZLM_BENCH_TAB_NODES", 1000);
  const std::string folder = TempFolder();
  setenv("ZLM_REGISTRY_ROOT", folder.c_str(), 1);
  setenv("ZLM_FW_AGENT_SOCKET", (folder + "/none.sock").c_str(), 1);

  // Made before the stand-in and gone after it: its thread writes here.
  const uint64_t total = uint64_t(rate) * uint64_t(seconds);
  // A first second at the same rate, not counted: every run starts warm alike (the table's
  // value indexes, the view's images and fonts, the allocator's pools).
  const uint64_t warm = uint64_t(rate);
  SendTimes sent(std::max(total, warm));
  ZlmServerOptions options;
  options.churnSent = [&sent](uint64_t seq) { sent.Note(seq); };
  options.address = "127.0.0.12";
  options.port = 0;
  options.nodes = nodes;
  zlmtest::RunningServer zlm(options);
  if (!zlm.started) return state.SkipWithError(("stand-in: " + zlm.error).c_str());

  TimingHandOver handOver;
  IServerHandOverFactory* previousHandOver = SetServerHandOverFactory(&handOver);
  CXRSockMgr manager(0, "NSBENCH", E_APP_ID_TNADMIN);
  manager.Init(30, 5, "SOFTWARE\\Tolvan\\NodeStatusBench");
  AnswerLogin prompt;
  char scrambled[64] = {};
  const int16_t length = Scramble("admin", scrambled, sizeof scrambled - 1, 'C');
  prompt.result.address = options.address;
  prompt.result.port = zlm.Port();
  prompt.result.userName = "admin";
  prompt.result.scrambledPassword = std::string(scrambled, size_t(std::max<int16_t>(0, length)));
  NoPasswordStore store;
  zlmtest::FakeUserInteraction user;
  CAdminDoc::SetSocketManager(&manager);
  CAdminDoc::SetLoginPrompt(&prompt);
  CAdminDoc::SetPasswordStore(&store);
  std::string failure;
  {
    viewhost::ConsoleViewHostFixture views;
    CAdminDoc doc;
    doc.SetTitle("Console");
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    CKernelData* server = doc.GetServers().empty() ? nullptr : doc.GetServers().back();
    auto loggedIn = [&] {
      return server && server->GetLoginReplyCode() == 1 && server->GetTables() &&
             !server->IsFirstLoadPending() && server->GetTable(kNodeBaseTableId) != nullptr;
    };
    CNodeStatusView* tab = nullptr;
    std::vector<std::pair<CKernelData*, std::string>> members;
    const Clock::time_point setUp = Clock::now();
    auto mark = [&](const char* what) {
      std::fprintf(stderr, "  %s after %.2f s\n", what,
                   std::chrono::duration<double>(Clock::now() - setUp).count());
    };
    if (!RunUntil(loggedIn, std::chrono::seconds(120))) failure = "no login";
    mark("logged in");
    if (failure.empty()) {
      doc.OnViewNodeStatus();
      for (QMdiSubWindow* window : views.area.subWindowList())
        if (auto* frame = dynamic_cast<CBaseChildFrame*>(window))
          if (auto* view = dynamic_cast<CNodeStatusWindowView*>(frame->View())) {
            view->parentWidget()->resize(1200, 700);
            tab = view->Tabs().View(view->Tabs().FindTab("Tab 1"));
          }
      if (tab == nullptr) failure = "no node-status tab";
    }
    // The tab's nodes: the endpoints from 2000 on, as many as asked.
    int64_t last = 0;
    if (failure.empty()) {
      CBaseData* table = server->GetTable(kNodeBaseTableId);
      std::vector<int64_t> numbers;
      for (int i = 0; i < table->GetRecordCount(); ++i) {
        const std::string number = CKernelData::RowText(table, table->GetRecord(i), "Number");
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
            number.size() < 10 && std::stoll(number) >= 2000)
          numbers.push_back(std::stoll(number));
      }
      std::sort(numbers.begin(), numbers.end());
      if (int(numbers.size()) < tabNodes) failure = "too few endpoints";
      for (int i = 0; failure.empty() && i < tabNodes; ++i)
        members.emplace_back(server, std::to_string(numbers[size_t(i)]));
      if (failure.empty()) last = numbers[size_t(tabNodes - 1)];
    }
    if (failure.empty()) {
      tab->Window().Tabs().setCurrentWidget(tab);
      if (!tab->Window().DB().AddNodes(tab, members)) failure = "members not written";
    }
    if (failure.empty() &&
        !RunUntil([&] { return tab->Model().rowCount() == tabNodes; }, std::chrono::seconds(120)))
      failure = "members not shown";
    mark("members shown");

    uint64_t resets = 0, rowChanges = 0, shown = 0;
    std::vector<char> seen;
    if (failure.empty()) {
      CNodeStatusModel& model = tab->Model();
      const int statusColumn = NSC_STATUS_TEXT - 1;
      QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
      QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++rowChanges; });
      QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++rowChanges; });
      const std::string prefix = "Unconditional Forward To ";
      QObject::connect(
          &model, &QAbstractItemModel::dataChanged,
          [&](const QModelIndex& from, const QModelIndex& to) {
            if (!g_run.active) return;
            if (statusColumn < from.column() || statusColumn > to.column()) return;
            const Clock::time_point now = Clock::now();
            for (int row = from.row(); row <= to.row(); ++row) {
              // The cell as the view shows it: the change's sequence number.
              const std::string text = model.data(model.index(row, statusColumn), Qt::DisplayRole)
                                           .toString()
                                           .toStdString();
              if (text.rfind(prefix, 0) != 0) continue;
              const uint64_t seq = std::strtoull(text.c_str() + prefix.size(), nullptr, 10);
              if (seq == 0 || seq > seen.size()) continue;
              const std::optional<Clock::time_point> arrival = sent.At(seq);
              if (seen[seq - 1] || !arrival) continue;
              seen[seq - 1] = 1;
              ++shown;
              g_run.delays.push_back(std::chrono::duration<double>(now - *arrival).count());
            }
          });
      const std::string range = members[0].second + "-" + std::to_string(last);
      seen.assign(warm, 0);
      g_run = Recording();
      g_run.active = true;
      zlm.Control("churn " + std::to_string(rate) + " 1 " + range);
      if (!RunUntil([&] { return shown >= warm; }, std::chrono::seconds(60)))
        failure = "the first second was not shown";
      g_run.active = false;
      zlm.Control("churn stop");
      QCoreApplication::processEvents();
      mark("warmed up");
      sent.Clear();  // the stand-in sends no more: "churn stop" was answered
      shown = 0;
      seen.assign(total, 0);
      g_run = Recording();
      g_run.delays.reserve(total);
      g_run.active = true;
      const double cpuBefore = ThreadCpuSeconds();
      const Clock::time_point begin = Clock::now();
      const std::string answer = zlm.Control("churn " + std::to_string(rate) + " " +
                                             std::to_string(seconds) + " " + range);
      if (failure.empty() && answer.rfind("OK", 0) != 0) failure = "churn: " + answer;
      if (failure.empty() &&
          !RunUntil([&] { return shown >= total; }, std::chrono::seconds(seconds + 60)))
        failure = "only " + std::to_string(shown) + " of " + std::to_string(total) + " shown";
      zlm.Control("churn stop");
      QCoreApplication::processEvents();
      const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
      const double cpu = ThreadCpuSeconds() - cpuBefore;
      g_run.active = false;
      for (auto _ : state) state.SetIterationTime(wall);

      std::vector<double>& d = g_run.delays;
      std::sort(d.begin(), d.end());
      const double perChange = g_run.handled ? g_run.handlingSeconds / double(g_run.handled) : 0;
      state.counters["server_nodes"] = nodes;
      state.counters["tab_nodes"] = tabNodes;
      state.counters["rate_per_s"] = rate;
      state.counters["seconds"] = seconds;
      state.counters["changes"] = double(total);
      state.counters["shown"] = double(shown);
      state.counters["model_resets"] = double(resets);
      state.counters["row_changes"] = double(rowChanges);
      state.counters["worst_ms"] = d.empty() ? 0 : d.back() * 1e3;
      state.counters["p50_ms"] = Percentile(d, 0.50) * 1e3;
      state.counters["p99_ms"] = Percentile(d, 0.99) * 1e3;
      state.counters["p999_ms"] = Percentile(d, 0.999) * 1e3;
      state.counters["over_200ms"] = double(d.end() - std::upper_bound(d.begin(), d.end(), 0.2));
      state.counters["handling_us_per_change"] = perChange * 1e6;
      state.counters["gui_cpu_us_per_change"] = total ? cpu / double(total) * 1e6 : 0;
      state.counters["huge_pages"] = 0;
      // The delays follow the machine's load: its one-minute average at the end of the run.
      double load = 0;
      if (getloadavg(&load, 1) != 1) load = -1;
      state.counters["load_1min"] = load;
      // The delays have no reference; the per-change ratio's reference is the same work.
      state.counters["fair_reference"] = 0;
      if (nodes == 10000) g_perChangeAt10000 = perChange;
      if (nodes != 10000 && g_perChangeAt10000 > 0)
        state.counters["x_10000"] = perChange / g_perChangeAt10000;
      std::fprintf(
          stderr,
          "node status stream, %d nodes on the server, %d in the tab, %d/s for %d s: "
          "%llu of %llu changes shown, delay worst %.2f ms, p50 %.3f ms, p99 %.3f ms, "
          "p99.9 %.3f ms (absolute: no reference; load %.1f), model resets %llu, row changes "
          "%llu, handling %.2f us per change, GUI thread CPU %.2f us per change\n",
          nodes, tabNodes, rate, seconds, (unsigned long long)shown, (unsigned long long)total,
          d.empty() ? 0 : d.back() * 1e3, Percentile(d, 0.5) * 1e3, Percentile(d, 0.99) * 1e3,
          Percentile(d, 0.999) * 1e3, load, (unsigned long long)resets,
          (unsigned long long)rowChanges, perChange * 1e6, total ? cpu / double(total) * 1e6 : 0);
    }
    views.CloseAll();
    for (CKernelData* s : doc.GetServers())
      if (s->GetConnection()) s->GetConnection()->Stop();
    QCoreApplication::processEvents();
  }
  CAdminDoc::SetLoginPrompt(nullptr);
  CAdminDoc::SetPasswordStore(nullptr);
  CAdminDoc::SetSocketManager(nullptr);
  SetServerHandOverFactory(previousHandOver);
  if (!failure.empty()) state.SkipWithError(failure.c_str());
}

}  // namespace

BENCHMARK(BM_NodeStatusStream)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (int n : bench::NodeSizes()) b->Arg(n);
    })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
