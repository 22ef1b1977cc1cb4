// Filling the members page of a hunting group of 1,000 members on the stand-in's demo
// database of 10,000 nodes (logged in as an administrator of level 3): the page's whole
// reload (the members from table 58, the rule, every candidate of the node table checked as
// a hunting group's member, the list filled and sorted), beside filling a QStandardItemModel
// with the same rows (the same texts, state images and order, made before the clock) under a
// QTreeView of the same size. Both lists are shown, both empty their previous rows inside the
// timing, a reference round runs between rounds of ours, huge pages off on both. The
// reference does less (no table reads, candidate choice or sort) and the output says so. The
// target is a ratio within 3.

#include "CBaseWorkGroupPage.h"
#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ConsoleStrings.h"
#include "NodeItemTypes.h"
#include "WorkGroupPages.h"

#include "BenchApp.h"
#include "BenchSupport.h"
#include "DemoServer.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kNodes = 10000;
constexpr int kMembers = 1000;
constexpr const char* kGroup = "6100";
// The kinds a hunting group takes.
constexpr uint32_t kMemberKindsLow = 0x21013750, kMemberKindsHigh = 0x00088841;

QApplication& App() { return bench::OffscreenConsoleApp(RegisterMembershipPages); }

// Only the page itself: the sheet shows the members page alone.
class OnePageSets : public IPropertyPageSets {
 public:
  CPageSet GetPageSet(const CNodeSelection&) override {
    CPageSet set;
    set.categories.push_back({kNoCategory, {"CWorkGroupPage"}});
    return set;
  }
  unsigned GetPageCategoryStringId(int) override { return 0; }
  void GetPageTitles(const std::vector<std::string>&, std::vector<std::string>&) override {}
};

struct Setup {
  std::unique_ptr<CKernelData> server;
  OnePageSets pageSets;
  std::unique_ptr<CMultiPropertySheet> sheet;
  CBaseWorkGroupPage* page = nullptr;
};

Setup& TheSetup() {
  static Setup* setup = [] {
    App();
    auto* s = new Setup;
    s->server = bench::LoadDemoServerAs(kNodes, 3);
    CKernelData& server = *s->server;
    // The group's members: the first 1,000 nodes a hunting group takes, in table order.
    CBaseData* members = server.GetTable(58);
    for (int r = members->GetRecordCount() - 1; r >= 0; --r)
      if (CKernelData::RowText(members, members->GetRecord(r), "HuntingGroupNumber") == kGroup)
        members->DeleteRecord(r);
    CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    for (int i = 0, added = 0; i < nodes->GetRecordCount() && added < kMembers; ++i) {
      const uint8_t* row = nodes->GetRecord(i);
      const std::string number = CKernelData::RowText(nodes, row, "Number");
      unsigned error = 0;
      if (!server.IsDialableNumber(number, &error, kMemberKindsLow, kMemberKindsHigh, false))
        continue;
      members->AddRecord();
      members->SetText("HuntingGroupNumber", kGroup);
      members->SetText("MemberNumber", number);
      members->SetShort("HGOrder", int16_t(added++));
      members->BuildKeys(true);
    }
    CNodeSelection selection;
    selection.Add(NodeItemType(server.FindRecord(kGroup, kNodeBaseTableId), &server), kGroup,
                  &server);
    s->sheet = std::make_unique<CMultiPropertySheet>(nullptr);
    s->sheet->SetPageSets(&s->pageSets);
    s->sheet->LoadPages(selection, s->pageSets.GetPageSet(selection), kNoCategory, false);
    s->sheet->resize(420, 520);
    s->sheet->show();
    QApplication::processEvents();
    s->page = dynamic_cast<CBaseWorkGroupPage*>(s->sheet->FindPage("CWorkGroupPage"));
    if (s->page) s->page->EnsureCreated();
    return s;
  }();
  return *setup;
}

void BM_FillHuntingGroupPage(benchmark::State& state) {
  Setup& setup = TheSetup();
  CBaseWorkGroupPage* page = setup.page;
  if (page == nullptr || page->List() == nullptr) {
    state.SkipWithError("no members page");
    return;
  }
  CCheckListCtrl* list = page->List();
  page->Refresh();
  QApplication::processEvents();

  // The reference's rows: the page's rows as it shows them, made before the clock.
  struct Row {
    QString text, number;
    uint32_t state;
  };
  std::vector<Row> rows;
  int checked = 0;
  for (int i = 0; i < list->GetItemCount(); ++i) {
    rows.push_back({list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1),
                    list->GetItemCheckState(i)});
    checked += rows.back().state == IDI_CHECKED;
  }
  const QIcon images[] = {list->StateImage(IDI_CHECKED), list->StateImage(IDI_UNCHECKED),
                          list->StateImage(IDI_PARTLY_CHECKED)};
  QStandardItemModel model;
  QTreeView view;
  view.setRootIsDecorated(false);
  view.setUniformRowHeights(true);
  view.setModel(&model);
  view.resize(list->size());
  view.show();
  QApplication::processEvents();

  double ours = 0, reference = 0;
  for (auto _ : state) {
    ours += bench::Seconds([&] {
      page->Refresh();
      QApplication::processEvents();
    });
    reference += bench::Seconds([&] {
      model.clear();
      model.setColumnCount(2);
      model.setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Number")});
      for (const Row& row : rows) {
        auto* text = new QStandardItem(row.text);
        text->setIcon(images[row.state == IDI_CHECKED ? 0 : row.state == IDI_UNCHECKED ? 1 : 2]);
        model.appendRow({text, new QStandardItem(row.number)});
      }
      QApplication::processEvents();
    });
  }
  state.counters["candidates"] = double(rows.size());
  state.counters["members"] = checked;
  state.counters["nodes"] = kNodes;
  state.counters["huge_pages"] = 0;
  state.counters["teardown_timed"] = 1;
  // The reference only fills a list with rows made before the clock: it reads no table,
  // picks and sorts no candidate. The ratio holds all of that against us.
  state.counters["fair_reference"] = 0;
  if (state.iterations() > 0) {
    const double n = double(state.iterations());
    state.counters["fill_ms"] = ours / n * 1e3;
    state.counters["model_fill_ms"] = reference / n * 1e3;
    state.counters["x_model_fill"] = reference > 0 ? ours / reference : 0;
  }
}
BENCHMARK(BM_FillHuntingGroupPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf(
      "Members page of a hunting group of %d members on the demo database of %d nodes, filled "
      "whole, against a QStandardItemModel under a QTreeView filled with the same rows in the "
      "same run (x_model_fill; target within 3). The reference is lighter work: it fills the "
      "list with the page's rows made before the clock and reads no table, picks and sorts no "
      "candidate, so x_model_fill overstates the page's cost.\n",
      kMembers, kNodes);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
