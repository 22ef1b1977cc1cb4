#pragma once

// The stand-in server's database: every table in one CDatabaseMsg with the relation list,
// change sets applied all or nothing, new UniqueIDs, and the file it is kept in (one
// database message, written atomically).

#include "data/CDatabaseMsg.h"
#include "GroupMembers.h"
#include "ReloadAnswer.h"
#include "ZlmServerOptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ZlmAdminAccount {
  std::string number;     // the administrator's node Number, also its Admin row key
  std::string loginName;  // the node's Description
  int32_t uniqueId = -1;  // the session code of its logins
  uint8_t level = 0;
  std::string scrambledPassword;
};

class CServerDatabase {
 public:
  CServerDatabase();

  void Generate(const ZlmServerOptions& options);
  // False (with the reason) for a file that cannot be read or is not a database message.
  bool Load(const std::string& path, std::string& error);
  // Writes a temporary file beside the target, flushes it and renames it over the target.
  bool Save(const std::string& path, std::string& error) const;

  // Keeps a copy of the database as it stands, for Restore.
  void Checkpoint();
  bool HasCheckpoint() const { return m_kept != nullptr; }
  // Back to the tables, relations and next UniqueID of the last Checkpoint. The tables are
  // copied back only when one of them changed since (their content stamps tell): true then.
  bool Restore();

  CDatabaseMsg& Tables() { return *m_tables; }
  // The whole database as a reload answer (session code and remote id 0). What the builder
  // keeps between answers follows the tables' own content stamps.
  std::vector<uint8_t> ReloadMessage();
  const std::vector<DB_RELATION_ENTRY>& Relations() const { return m_relations; }

  // The administrator whose node Description equals the login name (letter case ignored).
  bool FindAdmin(const std::string& loginName, ZlmAdminAccount& account) const;
  // Number of the NodeBase row with that UniqueID, or empty.
  std::string NodeNumberByUid(int32_t uniqueId) const;
  std::vector<std::string> EndpointNumbers() const;

  // Applies a received change set. On success `result` holds the rows to announce and
  // `resultAction` their action, and `before` (when given) what is announced ahead of them:
  // the rows a replaced list lost, as deletions, and a group's member rows added. On failure
  // the database is unchanged and `error` says why. An addition of SecondaryAliases rows
  // replaces the whole list of each node it names, as update rows of HuntingGroups do for
  // each group (GroupMembers.h).
  bool Apply(CDatabaseMsg& changes, int16_t action, CDatabaseMsg& result, int16_t& resultAction,
             std::string& error, std::vector<ZlmAnnouncement>* before = nullptr);

  // Sets fields of one existing row (field=value texts) and reports the row as an update.
  bool UpdateRow(const std::string& tableName, const std::string& keyText,
                 const std::vector<std::pair<std::string, std::string>>& fields,
                 CDatabaseMsg& result, std::string& error);

 private:
  void EnsureAllTables();
  int32_t NextUniqueId();
  // Each table's id and content stamp, in order.
  std::vector<std::pair<int16_t, uint64_t>> Stamps() const;

  std::unique_ptr<CDatabaseMsg> m_tables;
  std::vector<DB_RELATION_ENTRY> m_relations;
  int32_t m_nextUid = 1;
  std::unique_ptr<IReloadAnswer> m_answer;
  // The checkpoint; its tables' copies carry the stamps of the tables they were made from.
  std::unique_ptr<CDatabaseMsg> m_kept;
  std::vector<std::pair<int16_t, uint64_t>> m_keptStamps;
  std::vector<DB_RELATION_ENTRY> m_keptRelations;
  int32_t m_keptNextUid = 1;
};
