/*
 * Produces the links between tables, as entries in the form a database message carries: which
 * field of a parent table is matched by which field of a child. Three passes fill the list in
 * order: tables found by their Number key, a fixed list of node number fields, and a fixed list of
 * links between other tables. Candidates are checked against newly created tables, and one whose
 * table or field does not exist is dropped silently. The list is built on first use and then
 * shared.
 */
#include "ServerRelations.h"

#include "ServerTableFactory.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

DB_RELATION_ENTRY Relation(int table, const char* field, int related, const char* relatedField,
                           bool relatedIsKey) {
  // The entry starts zeroed and at most size - 1 characters are copied, so both names stay
  // NUL-terminated; a longer name is cut.
  DB_RELATION_ENTRY entry{};
  entry.tableId = table;
  std::strncpy(entry.fieldName, field, sizeof entry.fieldName - 1);
  entry.relatedTableId = related;
  std::strncpy(entry.relatedFieldName, relatedField, sizeof entry.relatedFieldName - 1);
  entry.relatedIsKey = relatedIsKey ? 1 : 0;
  return entry;
}

// Tables whose rows belong to a node although they are keyed by a field of another name.
struct NamedLink {
  int table;
  const char* field;
};
// A table has one row here per linked field, so table 4 gets two entries: {4, "MemberNumber"}
// links Number of table 76 to MemberNumber of table 4.
constexpr NamedLink kNodeNumberLinks[] = {
    {3, "AdminName"},     {4, "AdministrativeGroupNumber"},
    {4, "MemberNumber"},  {24, "OwnerNumber"},
    {24, "MemberNumber"}, {35, "ParentNumber"},
    {35, "MemberNumber"}, {36, "ParentNumber"},
    {48, "Number"},       {58, "HuntingGroupNumber"},
    {58, "MemberNumber"}, {59, "HuntingGroupNumber"},
    {83, "OwnerNumber"},  {83, "MemberNumber"},
    {95, "OwnerNumber"},  {18, "TnBNumber"},
};

// Links between tables that are not about nodes: {parent table, field, child table, field}.
struct TableLink {
  int table;
  const char* field;
  int related;
  const char* relatedField;
};
// A child may have several parents: 79 hangs off 78 by GroupNumber and off 81 by RuleTable. The
// two field names may differ, as between 68 and 63.
constexpr TableLink kOtherLinks[] = {
    // Hardware rows of one machine, keyed by its MAC address.
    {126, "HWUniqueID", 122, "HWUniqueID"},
    {126, "HWUniqueID", 123, "HWUniqueID"},
    {126, "HWUniqueID", 124, "HWUniqueID"},
    {126, "HWUniqueID", 125, "HWUniqueID"},
    {126, "HWUniqueID", 127, "HWUniqueID"},
    {126, "HWUniqueID", 128, "HWUniqueID"},
    {126, "HWUniqueID", 129, "HWUniqueID"},
    {126, "HWUniqueID", 130, "HWUniqueID"},
    {126, "HWUniqueID", 131, "HWUniqueID"},
    {39, "HWUniqueID", 37, "HWUniqueID"},
    {39, "HWUniqueID", 38, "HWUniqueID"},
    {39, "HWUniqueID", 40, "HWUniqueID"},
    {39, "HWUniqueID", 41, "HWUniqueID"},
    {39, "HWUniqueID", 43, "HWUniqueID"},
    {105, "HWUniqueID", 104, "HWUniqueID"},
    {105, "HWUniqueID", 106, "HWUniqueID"},
    {105, "HWUniqueID", 107, "HWUniqueID"},
    {105, "HWUniqueID", 108, "HWUniqueID"},
    // Directory servers and what hangs off them.
    {68, "ServerID", 63, "LDAPServerID"},
    {68, "ServerID", 65, "ServerID"},
    {68, "ServerID", 67, "ServerID"},
    {14, "ServerID", 8, "ServerID"},
    {14, "ServerID", 9, "ServerID"},
    {14, "ServerID", 10, "ServerID"},
    {14, "ServerID", 12, "ServerID"},
    {14, "ServerID", 13, "ServerID"},
    // Dial plan.
    {78, "GroupNumber", 79, "GroupNumber"},
    {81, "RuleTable", 79, "RuleTable"},
    {81, "RuleTable", 80, "RuleTable"},
    {89, "RoutingLocationUniqueID", 87, "RoutingLocationUniqueID"},
    {89, "RoutingLocationUniqueID", 88, "RoutingLocationUniqueID"},
    // Conferences and reports.
    {21, "ConferenceID", 22, "ConferenceID"},
    {21, "ConferenceID", 23, "ConferenceID"},
    {21, "ConferenceID", 19, "ConferenceID"},
    {86, "ReportID", 85, "ReportID"},
};

constexpr int kNodeBase = 76;

// 1 when the field is the table's only key field: it then names one row.
bool IsSoleKey(const CBaseData& table, const char* field) {
  // One field of a composite key does not count, since its value alone can repeat across rows.
  return table.GetKeyFieldCount() == 1 && table.GetKeyFieldName(0) != nullptr &&
         std::strcmp(table.GetKeyFieldName(0), field) == 0;
}

std::vector<DB_RELATION_ENTRY> BuildEntries() {
  std::vector<DB_RELATION_ENTRY> entries;
  // Every node table keyed by the node's Number.
  for (const ServerTableInfo& info : GetServerTableCatalogue()) {
    // Without this the node table could be listed as its own child.
    if (info.id == kNodeBase) continue;
    std::unique_ptr<CBaseData> table = CreateServerTable(info.id);
    if (!table || table->GetKeyFieldIndex("Number") < 0) continue;
    // A Number key of any other size is not taken for a node's Number.
    if (table->GetFieldSize("Number") != 33) continue;
    entries.push_back(
        Relation(kNodeBase, "Number", info.id, "Number", IsSoleKey(*table, "Number")));
  }
  for (const NamedLink& link : kNodeNumberLinks) {
    std::unique_ptr<CBaseData> table = CreateServerTable(link.table);
    if (!table || table->GetFieldIndex(link.field) < 0) continue;
    entries.push_back(
        Relation(kNodeBase, "Number", link.table, link.field, IsSoleKey(*table, link.field)));
  }
  for (const TableLink& link : kOtherLinks) {
    // Here the parent varies too, so both ends are checked; the key flag still depends on the
    // child alone.
    std::unique_ptr<CBaseData> parent = CreateServerTable(link.table);
    std::unique_ptr<CBaseData> child = CreateServerTable(link.related);
    if (!parent || !child || parent->GetFieldIndex(link.field) < 0 ||
        child->GetFieldIndex(link.relatedField) < 0)
      continue;
    entries.push_back(Relation(link.table, link.field, link.related, link.relatedField,
                               IsSoleKey(*child, link.relatedField)));
  }
  return entries;
}

}  // namespace

const std::vector<DB_RELATION_ENTRY>& CServerRelations::Entries() {
  // Initialised once even if several threads make the first call; later calls return the same list
  // without creating tables again.
  static const std::vector<DB_RELATION_ENTRY> entries = BuildEntries();
  return entries;
}
