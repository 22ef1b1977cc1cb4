#include "DemoDatabase.h"

#include "NodeKinds.h"
#include "ServerRelations.h"
#include "ServerTableFactory.h"

#include "scrambler/Scrambler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Tables (by id) that hold a row of each node of a kind, keyed by the node's Number.
std::vector<int> DependentTables(int bit) {
  const std::vector<int> h323{49, 50, 53};
  switch (bit) {
    case 0:
      return {3};
    case 2:
      return {75};
    case 5:
    case 6:
      return {77};
    case 7:
      return {74, 49};
    case 8:
      return {49, 72};
    case 9:
      return {49, 50, 53, 103, 118, 33, 34, 27, 26};
    case 10:
    case 12:
    case 51:
      return {49, 50, 53, 103, 118, 120};
    case 13:
      return {49, 50, 53, 57, 56};
    case 16:
      return {49, 50, 53, 57};
    case 15:
      return {49, 53, 101};
    case 17:
    case 33:
    case 36:
    case 37:
    case 46:
      return {59};
    case 24:
      return h323;
    case 27:
      return {49};
    case 29:
      return {49, 52};
    case 30:
    case 35:
      return {49, 53};
    case 31:
      return {49, 51, 53, 45};
    case 32:
      return {49, 50, 53, 42};
    case 38:
      return {2};
    case 39:
      return {1, 49};
    case 43:
      return {96};
    case 47:
      return {49, 102};
    case 53:
      return {16};
    default:
      return {};
  }
}

// The board of the n-th machine of a family: the console tells DeskTop, Orbis and KT90
// machines apart by the board of their ZRTHWGeneral row, so the demo has one of each.
int16_t BoardType(int bit, int n) {
  static const int16_t kDeskTop[] = {1, 4, 5, 9, 11};  // Skiff, Bastion, Castor, MiRO, DeskTop
  static const int16_t kOrbis[] = {9, 11, 12};         // MiRO, Software Only, Orbis Pro
  switch (bit) {
    case 9:
      return kDeskTop[n % 5];
    case 12:
      return kOrbis[n % 3];
    case 13:
      return 13;
    case 51:
      return 12;
    default:
      return 1;
  }
}

// The endpoint families, in the order the endpoints take them.
constexpr int kFamilies[] = {9, 10, 12, 13, 16, 24, 32, 51, 7};

// Machines with a ZRTHWGeneral row.
bool HasHardwareRow(int bit) {
  return bit == 9 || bit == 10 || bit == 12 || bit == 13 || bit == 51;
}

// The text fields a fill writes: not keys, not single-byte.
struct TextPlace {
  uint32_t offset;
  size_t size;
};
std::vector<TextPlace> FillableTextFields(CBaseData* table) {
  std::vector<TextPlace> fields;
  for (int i = 0; i < table->GetFieldCount(); ++i)
    if (table->GetFieldType(i) == FT_TEXT &&
        table->GetKeyComponentOffset(table->GetFieldName(i)) < 0 &&
        table->GetFieldSizeByIndex(i) > 1)
      fields.push_back({table->GetFieldOffset(i), table->GetFieldSizeByIndex(i)});
  return fields;
}

// Fills one table's empty text fields to their full length (the terminator kept) with
// printable characters other than the blank; `random` carries on from table to table.
void FillTableRandomText(CBaseData* table, std::mt19937& random) {
  const std::vector<TextPlace> fields = FillableTextFields(table);
  std::uniform_int_distribution<int> printable('!', '~');
  std::vector<uint8_t> image;
  for (int row = 0; row < table->GetRecordCount(); ++row) {
    const uint8_t* stored = table->GetRecord(row);
    image.assign(stored, stored + table->GetRecordLength());
    bool filled = false;
    for (const TextPlace& field : fields) {
      if (image[field.offset] != 0) continue;
      for (size_t i = 0; i + 1 < field.size; ++i)
        image[field.offset + i] = uint8_t(printable(random));
      filled = true;
    }
    if (filled) table->SetRecordAt(row, image.data());
  }
}

// Fills one table's empty text fields; `state` carries the word generator from table to table.
void FillTableText(CBaseData* table, uint32_t& state) {
  static const char* const kWords[] = {
      "north", "wing",    "floor",  "room",     "meeting", "board",   "studio", "lab",
      "east",  "office",  "main",   "backup",   "sales",   "support", "video",  "desk",
      "west",  "lobby",   "annex",  "second",   "third",   "remote",  "branch", "site",
      "south", "central", "campus", "training", "hall",    "corner",  "suite",  "level",
      "red",   "blue",    "green",  "amber",    "silver",  "cedar",   "maple",  "harbor",
      "link",  "route",   "trunk",  "primary",  "spare",   "old",     "new",    "temporary"};
  constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];
  struct Place {
    uint32_t offset;
    size_t size;
  };
  std::vector<Place> fields;
  for (int i = 0; i < table->GetFieldCount(); ++i)
    if (table->GetFieldType(i) == FT_TEXT &&
        table->GetKeyComponentOffset(table->GetFieldName(i)) < 0 &&
        table->GetFieldSizeByIndex(i) > 1)
      fields.push_back({table->GetFieldOffset(i), table->GetFieldSizeByIndex(i)});
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::string text;
  std::vector<uint8_t> image;
  for (int row = 0; row < table->GetRecordCount(); ++row) {
    // A row's texts go in as one record image: one write, not one per field.
    const uint8_t* stored = table->GetRecord(row);
    image.assign(stored, stored + table->GetRecordLength());
    bool filled = false;
    for (const Place& field : fields) {
      if (image[field.offset] != 0) continue;
      const size_t size = field.size;
      const size_t length = std::min<size_t>(size - 1, size / 10 + next() % (size / 5 + 1));
      text.clear();
      while (text.size() < length) {
        if (!text.empty()) text += ' ';
        text += kWords[next() % kWordCount];
        if (next() % 4 == 0) text += std::to_string(next() % 1000);
      }
      std::memcpy(image.data() + field.offset, text.data(), length);
      filled = true;
    }
    if (filled) table->SetRecordAt(row, image.data());
  }
}

// Writes rows of one table straight into the table (which grows by remapping, not copying),
// fields found by name once per name; the keys are built when all rows are written.
class TableRows {
 public:
  explicit TableRows(CBaseData* table) : m_table(table) {}

  void Reserve(size_t rows) { m_table->Reserve(int(std::min<size_t>(rows, 65535))); }
  size_t Add() {
    // The keys are built once all rows are written.
    m_noKey.resize(m_table->GetKeyLength());
    m_table->AddRecord(nullptr, m_noKey.empty() ? nullptr : m_noKey.data());
    return size_t(m_table->GetRecordCount() - 1);
  }
  void Text(size_t row, const char* field, const std::string& value) {
    const FieldAt f = Field(field);
    if (f.index >= 0) m_table->SetFieldAt(int(row), f.index, value.data(), value.size());
  }
  template <typename T>
  void Value(size_t row, const char* field, T value) {
    const FieldAt f = Field(field);
    if (f.index >= 0) m_table->SetFieldAt(int(row), f.index, &value, sizeof(T));
  }
  void Store() {
    if (m_table->GetRecordCount() > 0) m_table->BuildKeys(false);
  }

 private:
  struct FieldAt {
    const char* given;
    std::string name;
    int index;
  };
  // The few fields the builder writes, remembered as they are first used; the builder passes
  // the same literal for a name each time, which is found without comparing texts.
  FieldAt Field(const char* name) {
    for (const FieldAt& f : m_fields)
      if (f.given == name) return f;
    for (const FieldAt& f : m_fields)
      if (f.name == name) return f;
    FieldAt f{name, name, m_table->GetFieldIndex(name)};
    m_fields.push_back(f);
    return f;
  }

  CBaseData* m_table;
  std::vector<FieldAt> m_fields;
  std::vector<uint8_t> m_noKey;
};

class Builder {
 public:
  Builder(const ZlmServerOptions& options, CDatabaseMsg& out) : m_options(options), m_out(out) {
    for (const ServerTableInfo& info : GetServerTableCatalogue()) {
      CBaseData* table = m_out.AddTable(CreateServerTable(info.id).release());
      if (table) m_rows.emplace(info.id, std::make_unique<TableRows>(table));
    }
  }

  TableRows& Rows(int tableId) { return *m_rows.at(tableId); }

  // A node with a row in every table its kind needs. Returns the NodeBase row index.
  size_t Node(int bit, const std::string& number, const std::string& description,
              int32_t parent = -1, const std::string& ip = "") {
    TableRows& nodes = Rows(76);
    size_t row = nodes.Add();
    int32_t uid = m_nextUid++;
    if (m_recordUids) m_uids[number] = uid;
    nodes.Text(row, "Number", number);
    nodes.Text(row, "Description", description);
    nodes.Text(row, "StrIPAddress", ip);
    nodes.Value<int64_t>(row, "NodeTypeMask", int64_t(1) << bit);
    nodes.Value<int32_t>(row, "UniqueID", uid);
    nodes.Value<int32_t>(row, "ParentUniqueID", parent);
    nodes.Value<int32_t>(row, "ALGProxyUniqueID", -1);
    nodes.Value<int16_t>(row, "NoAnswerTimeout", 20);
    nodes.Value<int16_t>(row, "MaxNumberOfCalls", 4);
    nodes.Value<int32_t>(row, "MaxBandwidth", 2048000);
    nodes.Value<int32_t>(row, "MinBandwidth", 64000);
    nodes.Value<int32_t>(row, "BWGroup", -1);
    nodes.Text(row, "BuildNumber", "03000.00100");
    std::vector<int> dependent = DependentTables(bit);
    // Every endpoint has its gateway-service search rules (what its Gateway Services page
    // edits), as the server keeps them for each.
    if (std::find(std::begin(kFamilies), std::end(kFamilies), bit) != std::end(kFamilies))
      dependent.push_back(45);
    for (int tableId : dependent) {
      if (tableId == 3) continue;  // administrators carry their own row
      TableRows& rows = Rows(tableId);
      size_t r = rows.Add();
      const char* key = tableId == 59 ? "HuntingGroupNumber" : "Number";
      rows.Text(r, key, number);
      if (tableId == 49) {
        rows.Text(r, "Alias", number);
        rows.Text(r, "VendorID", "Tolvan");
        rows.Text(r, "ProductID", description);
        rows.Text(r, "VersionID", "3.0");
      }
      if (tableId == 59) rows.Value<uint8_t>(r, "HuntingRule", 1);
      if (tableId == 45) {
        // Equal or higher bandwidth, no limit either way.
        rows.Value<int16_t>(r, "BWSearchRule", 0);
        rows.Value<int16_t>(r, "HigherBWSearchOrder", 0);
        rows.Value<int16_t>(r, "LowerBWSearchOrder", 1);
        rows.Value<int32_t>(r, "HigherBWDeltaLimit", -1);
        rows.Value<int32_t>(r, "LowerBWDeltaLimit", -1);
      }
      if (tableId == 16) {
        rows.Value<int32_t>(r, "InternalBWLimit", 10240000);
        rows.Value<int32_t>(r, "ExternalBWLimit", 2048000);
        rows.Value<uint8_t>(r, "AllowRegistration", 1);
      }
      if (tableId == 103) {
        // The desktop client's own bandwidths: no multicast limit of its own.
        rows.Value<int32_t>(r, "DefaultBW", 768000);
        rows.Value<int32_t>(r, "MaxBandwidthForMC", -1);
        rows.Value<int16_t>(r, "MaxBandwidthWhenOffline", 256);
      }
      if (tableId == 118) rows.Value<int32_t>(r, "Bandwidth", 384);
      if (tableId == 57) {
        // The KT devices' own limits.
        rows.Value<int16_t>(r, "MaxPossibleNumberOfCalls", 4);
        rows.Value<int32_t>(r, "MaxPossibleBandwidth", 2048000);
      }
    }
    return row;
  }

  int32_t Uid(const std::string& number) const {
    auto it = m_uids.find(number);
    return it == m_uids.end() ? -1 : it->second;
  }

  void Admin(const ZlmDemoAdmin& admin, const std::string& number) {
    Node(0, number, admin.name);
    TableRows& rows = Rows(3);
    size_t r = rows.Add();
    rows.Text(r, "AdminName", number);
    char scrambled[256] = {};
    int16_t n = Scramble(admin.password.c_str(), scrambled, sizeof scrambled - 1, 'A');
    rows.Text(r, "AdminPassword", n > 0 ? std::string(scrambled, size_t(n)) : std::string());
    rows.Value<uint8_t>(r, "AdminLevel", admin.level);
  }

  void Build() {
    // The endpoints' rows are known before any is written: the tables they fill are sized
    // once (with room for the templates and infrastructure) instead of regrowing.
    {
      constexpr size_t kFixedRows = 256;
      const size_t nodes = size_t(std::max(m_options.nodes, 0));
      const size_t families = sizeof kFamilies / sizeof kFamilies[0];
      std::map<int, size_t> rows{{76, nodes + kFixedRows}};
      for (size_t f = 0; f < families; ++f) {
        const size_t ofFamily = nodes / families + 1;
        for (int tableId : DependentTables(kFamilies[f])) rows[tableId] += ofFamily;
        if (HasHardwareRow(kFamilies[f])) rows[126] += ofFamily;
      }
      for (const auto& [id, count] : rows)
        if (m_rows.count(id)) Rows(id).Reserve(count + kFixedRows);
    }
    TableRows& system = Rows(97);
    size_t s = system.Add();
    system.Value<int16_t>(s, "SysHoldTimeOut", 30);
    system.Text(s, "SysName", m_options.sysName);
    system.Text(s, "SysBuildNum", "03000.00100");
    system.Value<int32_t>(s, "SysMaxBandwidth", 100000000);
    system.Value<int16_t>(s, "SysMaxNumberOfCalls", 200);
    system.Text(s, "SysFirstNumberInNumberingPlan", "2000");

    Admin(m_options.admin, "9001");
    Admin(m_options.viewer, "9002");
    Admin(m_options.guest, "9003");

    // A template per node kind: Number = the kind's name, Description "Template".
    const std::span<const NodeKind> kinds = NodeKinds();
    for (const NodeKind& kind : kinds) {
      if (kind.bit == 0) continue;
      Node(kind.bit, kind.name, "Template");
    }
    {
      // The administrator template has its Admin row too.
      Node(0, kinds[0].name, "Template");
      TableRows& rows = Rows(3);
      size_t r = rows.Add();
      rows.Text(r, "AdminName", kinds[0].name);
      rows.Value<uint8_t>(r, "AdminLevel", 1);
    }

    // Infrastructure.
    Node(2, "8100", "Zone Main");
    Node(2, "8200", "Zone Branch");
    const int32_t zoneMain = Uid("8100");
    const int32_t zoneBranch = Uid("8200");
    Node(27, "8000", "Gatekeeper", -1, "10.0.0.2");
    Node(31, "7100", "Gateway ISDN", zoneMain, "10.0.1.10");
    Node(29, "7101", "Gateway Service 1", Uid("7100"), "10.0.1.10");
    Node(29, "7102", "Gateway Service 2", Uid("7100"), "10.0.1.10");
    Node(30, "7200", "MCU", zoneMain, "10.0.1.20");
    Node(8, "7201", "MCU Service", Uid("7200"), "10.0.1.20");
    size_t bridge = Node(15, "7300", "Conference Bridge", zoneBranch, "10.0.1.30");
    Rows(76).Text(bridge, "BuildNumber", "TnB410 03000.00100");
    Node(47, "7301", "Bridge Service", Uid("7300"), "10.0.1.30");
    Node(35, "7400", "Accord MCU", zoneMain, "10.0.1.40");
    Node(53, "6300", "Bandwidth Head Office");
    Node(53, "6310", "Bandwidth Branch", Uid("6300"));
    Node(43, "5100", "SIP Phone", zoneBranch, "10.0.3.2");

    // Endpoints of every family, numbered from 2000 up to 4999 and on from 10000, clear of the
    // infrastructure's numbers above: a number held twice would make its rows ambiguous. None is
    // looked up by its number.
    const int32_t bandwidthHead = Uid("6300");
    const int32_t bandwidthBranch = Uid("6310");
    m_recordUids = false;
    const int families = sizeof kFamilies / sizeof kFamilies[0];
    TableRows& hardware = Rows(126);
    for (int i = 0; i < m_options.nodes; ++i) {
      int bit = kFamilies[i % families];
      char number[16], mac[32], ip[20], name[40];
      const int numeric = CDemoDatabase::EndpointNumber(i);
      std::snprintf(number, sizeof number, "%d", numeric);
      std::snprintf(mac, sizeof mac, "00-10-5A-%02X-%02X-%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF,
                    i & 0xFF);
      std::snprintf(ip, sizeof ip, "10.%d.%d.%d", 1 + (i / 62500) % 200, (i / 250) % 250,
                    1 + i % 250);
      std::snprintf(name, sizeof name, "Endpoint %d", numeric);
      size_t row = Node(bit, number, name, i % 2 ? zoneBranch : zoneMain, ip);
      TableRows& nodes = Rows(76);
      nodes.Text(row, "MACAddress", mac);
      nodes.Value<int32_t>(row, "BWGroup", i % 3 == 0 ? bandwidthHead : bandwidthBranch);
      nodes.Value<int32_t>(row, "ZRTVersion", 50000);
      const int16_t board = BoardType(bit, i / families);
      nodes.Value<int16_t>(row, "BoardType", board);
      if (HasHardwareRow(bit)) {
        size_t h = hardware.Add();
        hardware.Text(h, "HWUniqueID", mac);
        hardware.Value<int16_t>(h, "BoardType", board);
        // What the machine reported it can set a call up with, in kbps.
        hardware.Value<int16_t>(h, "MaxSetupBandwidth", 2048);
      }
    }

    m_recordUids = true;

    // Groups: a hunting group and an administrative group with members, group names.
    Node(17, "6100", "Sales Hunting");
    Node(18, "6200", "Engineering");
    TableRows& hunting = Rows(58);
    TableRows& adminGroups = Rows(4);
    for (int i = 0; i < std::min(m_options.nodes, 4); ++i) {
      std::string member = std::to_string(CDemoDatabase::EndpointNumber(i));
      size_t h = hunting.Add();
      hunting.Text(h, "HuntingGroupNumber", "6100");
      hunting.Text(h, "MemberNumber", member);
      hunting.Value<int16_t>(h, "HGOrder", int16_t(i));
      size_t a = adminGroups.Add();
      adminGroups.Text(a, "AdministrativeGroupNumber", "6200");
      adminGroups.Text(a, "MemberNumber", member);
    }
    TableRows& groups = Rows(48);
    size_t g = groups.Add();
    groups.Text(g, "Name", "Sales");
    groups.Text(g, "Number", "6100");
    g = groups.Add();
    groups.Text(g, "Name", "Engineering");
    groups.Text(g, "Number", "6200");
    // The number plan of the kinds numbered by prefix (a new node takes the prefix and the
    // next tail), in the blocks the infrastructure above already uses.
    for (const auto& [kind, prefix] : {std::pair{"H.323 Gateway", "71"},
                                       {"H.323 MCU", "72"},
                                       {"Tolvan Conference Bridge", "73"},
                                       {"Accord MCU", "74"},
                                       {"Hunting Group", "61"},
                                       {"Administrative Group", "62"},
                                       {"BWGroup", "63"}}) {
      g = groups.Add();
      groups.Text(g, "Name", kind);
      groups.Text(g, "Number", prefix);
    }

    // Distribution tabs of the administrator, with members.
    TableRows& tabs = Rows(36);
    TableRows& members = Rows(35);
    static const char* kTabNames[] = {"Endpoints", "Infrastructure"};
    for (int16_t t = 0; t < 2; ++t) {
      size_t r = tabs.Add();
      tabs.Text(r, "ParentNumber", "9001");
      tabs.Value<int16_t>(r, "TabIndex", t);
      tabs.Text(r, "Name", kTabNames[t]);
    }
    for (int i = 0; i < std::min(m_options.nodes, 6); ++i) {
      size_t r = members.Add();
      members.Text(r, "ParentNumber", "9001");
      members.Value<int16_t>(r, "TabIndex", 0);
      members.Text(r, "MemberNumber", std::to_string(CDemoDatabase::EndpointNumber(i)));
      members.Value<int64_t>(r, "Permission", -1);
    }
    for (const char* number : {"7100", "7200", "7300"}) {
      size_t r = members.Add();
      members.Text(r, "ParentNumber", "9001");
      members.Value<int16_t>(r, "TabIndex", 1);
      members.Text(r, "MemberNumber", number);
      members.Value<int64_t>(r, "Permission", -1);
    }

    // Pending logins waiting for an administrator's grant.
    TableRows& logins = Rows(71);
    struct Pending {
      int bit;
      const char *login, *mac, *ip, *alias;
    };
    static const Pending kPending[] = {
        {9, "jdoe", "00-10-5A-FF-00-01", "10.0.9.1", "3001"},
        {24, "lobby", "00-10-5A-FF-00-02", "10.0.9.2", "3002"},
    };
    for (const Pending& p : kPending) {
      size_t r = logins.Add();
      logins.Value<int64_t>(r, "NodeTypeMask", int64_t(1) << p.bit);
      logins.Text(r, "LoginName", p.login);
      logins.Text(r, "StrMACAddress", p.mac);
      logins.Text(r, "StrIPAddress", p.ip);
      logins.Text(r, "H323EndPointAlias", p.alias);
      logins.Value<int32_t>(r, "ZRTVersion", 50000);
    }

    // Registrations of known products.
    TableRows& registrations = Rows(54);
    static const char* kProducts[] = {"DeskTop", "Orbis", "KT90"};
    for (int16_t i = 0; i < 3; ++i) {
      size_t r = registrations.Add();
      registrations.Value<int16_t>(r, "ProductIndex", i);
      registrations.Text(r, "VendorID", "Tolvan");
      registrations.Text(r, "ProductID", kProducts[i]);
      registrations.Text(r, "ProductName", kProducts[i]);
      registrations.Text(r, "VersionID", "3.0");
      registrations.Value<uint8_t>(r, "SupportsWebManagment", 1);
    }

    // The event log.
    struct EventSource {
      const char* number;
      const char* name;
      const char* ip;
      int64_t appType;
    };
    static const EventSource kSources[] = {
        {"7100", "Gateway ISDN", "10.0.1.10", 0x80000000},
        {"7200", "MCU", "10.0.1.20", 0x40000000},
        {"8000", "Gatekeeper", "10.0.0.2", 0x8000000},
        {"8100", "Zone Main", "", 0x4},
        {"5100", "SIP Phone", "10.0.3.2", 0x80000000000},
        {"7300", "Conference Bridge", "10.0.1.30", 0x8000},
    };
    static const int16_t kSeverities[] = {1, 2, 4, 8};
    static const char* kTexts[] = {"Registration accepted", "Bandwidth limit reached",
                                   "Call setup failed", "Link down"};
    TableRows& events = Rows(100);
    for (size_t i = 0; i < m_options.eventTimes.size(); ++i) {
      const EventSource& source = kSources[i % std::size(kSources)];
      size_t r = events.Add();
      events.Value<int32_t>(r, "TraceIndex", int32_t(i + 1));
      events.Value<int64_t>(r, "AppType", source.appType);
      events.Text(r, "AppIP", source.ip);
      events.Text(r, "Description", source.name);
      events.Value<int16_t>(r, "Severity", kSeverities[i % 4]);
      events.Value<int32_t>(r, "Time", m_options.eventTimes[i]);
      events.Value<int32_t>(r, "Code", int32_t(1000 + i % 7));
      events.Text(r, "Info", std::string(kTexts[i % 4]) + " (event " + std::to_string(i + 1) + ")");
      events.Value<int32_t>(r, "UniqueID", Uid(source.number));
    }

    if (m_options.filledText) CDemoDatabase::FillText(m_out);
    if (m_options.randomText) CDemoDatabase::FillRandomText(m_out);
    for (auto& [id, rows] : m_rows) rows->Store();
    m_out.SetRelations(CServerRelations::Entries().data(),
                       static_cast<int>(CServerRelations::Entries().size()));
  }

 private:
  const ZlmServerOptions& m_options;
  CDatabaseMsg& m_out;
  std::map<int, std::unique_ptr<TableRows>> m_rows;
  std::unordered_map<std::string, int32_t> m_uids;
  bool m_recordUids = true;
  int32_t m_nextUid = 1000;
};

}  // namespace

void CDemoDatabase::FillText(CDatabaseMsg& tables) {
  std::vector<CBaseData*> byId;
  for (int t = 0; t < tables.GetTableCount(); ++t) byId.push_back(tables.GetTable(t));
  std::stable_sort(byId.begin(), byId.end(), [](const CBaseData* a, const CBaseData* b) {
    return a->GetTableId() < b->GetTableId();
  });
  uint32_t state = 20261217u;
  for (CBaseData* table : byId) FillTableText(table, state);
}

void CDemoDatabase::FillRandomText(CDatabaseMsg& tables) {
  std::vector<CBaseData*> byId;
  for (int t = 0; t < tables.GetTableCount(); ++t) byId.push_back(tables.GetTable(t));
  std::stable_sort(byId.begin(), byId.end(), [](const CBaseData* a, const CBaseData* b) {
    return a->GetTableId() < b->GetTableId();
  });
  std::mt19937 random(20261217u);
  for (CBaseData* table : byId) FillTableRandomText(table, random);
}

void CDemoDatabase::Build(const ZlmServerOptions& options, CDatabaseMsg& out) {
  out.RemoveAll();
  Builder builder(options, out);
  builder.Build();
}

// 2000 to 4999, then from 10000, so that no endpoint takes the number of a zone, server, group
// or administrator of the demo however many there are.
int CDemoDatabase::EndpointNumber(int i) { return i < 3000 ? 2000 + i : 10000 + (i - 3000); }
