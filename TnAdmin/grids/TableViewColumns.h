#pragma once

// The four table views of server tables as their columns: LDAP Servers (68), Login Status
// (71), Mitel PBX / Sonora (73) and Parapet Servers (44). Each answers the texts, cell
// styles, checks and storing of its columns; none needs a window.

#include "TableColumns.h"

#include <functional>
#include <memory>
#include <string>

constexpr int16_t kParapetServersTableId = 44;
constexpr int16_t kLDAPServersTableId = 68;
constexpr int16_t kLoginStatusTableId = 71;
constexpr int16_t kMitelPBXTableId = 73;

// The text of a stored LDAP password.
inline constexpr const char* kPasswordMask = "********";

class CLDAPServersColumns : public ITableColumns {
 public:
  const char* ViewName() const override { return "LDAP Servers"; }
  int LayoutResource() const override { return 201; }
  int16_t TableId() const override { return kLDAPServersTableId; }
  unsigned TitleId() const override { return 1534; }
  int32_t LayoutVersion() const override { return 3; }
  int HelpId() const override { return 50; }
  int FieldCount() const override { return 9; }
  std::string GetCellText(const CBaseData& table, const uint8_t* record, int field) const override;
  void GetCellStyle(const CBaseData& table, const uint8_t* record, int field,
                    GridCellStyle& style) const override;
  bool StoreCellText(const CBaseData& table, int field, const std::string& text, uint8_t* record,
                     const IGridRowTexts& row, std::string& error) const override;
  bool IsRecordShown(const CBaseData& table, const uint8_t* record) const override;
  AppendRule Append() const override { return AppendRule::kNever; }
  DeleteRule Delete() const override { return DeleteRule::kNever; }

  // The name of an LDAP server type, empty for an unknown code.
  static std::string ServerTypeName(int code);
};

class CLoginStatusColumns : public ITableColumns {
 public:
  // Creates the node of a granted login request from the edited record (the document's
  // GrantLoginPermission); false with the text to show.
  using GrantFunction =
      std::function<bool(CKernelData* server, const CBaseData& table, const uint8_t* record,
                         const uint8_t* key, std::string& error)>;

  void SetGrant(GrantFunction grant) { m_grant = std::move(grant); }

  const char* ViewName() const override { return "Login Status"; }
  int LayoutResource() const override { return 101; }
  int16_t TableId() const override { return kLoginStatusTableId; }
  unsigned TitleId() const override { return 1053; }
  int32_t LayoutVersion() const override { return 4; }
  int HelpId() const override { return 58; }
  int FieldCount() const override { return 5; }
  std::string GetCellText(const CBaseData& table, const uint8_t* record, int field) const override;
  void GetCellStyle(const CBaseData& table, const uint8_t* record, int field,
                    GridCellStyle& style) const override;
  bool StoreCellText(const CBaseData& table, int field, const std::string& text, uint8_t* record,
                     const IGridRowTexts& row, std::string& error) const override;
  std::string GetNewRecordText(int field) const override;
  AppendRule Append() const override { return AppendRule::kNever; }
  bool FlushEditedRecord(CKernelData* server, const CBaseData& table, const uint8_t* original,
                         const uint8_t* edited, const IGridRowTexts& row, bool readOnly, bool& ok,
                         std::string& error) const override;

  // State texts (1 to 7; empty for others) and the named styles of the rows.
  static std::string StateText(int state);
  static const char* StateStyleName(int state);
  // The login category (NodeTypeMask) of a name, 0 for none; the name of a category.
  static uint64_t CategoryOfName(const std::string& name);
  static std::string CategoryName(uint64_t mask);
  // The row check of fields 0, 1 and 3: empty when the row passes, else the message.
  std::string CheckRow(const CBaseData& table, const IGridRowTexts& row) const;

 private:
  GrantFunction m_grant;
};

class CMitelPBXColumns : public ITableColumns {
 public:
  // kind 0: Mitel, 1: Sonora; both show the same table with one layout.
  explicit CMitelPBXColumns(int kind = 0) : m_kind(kind) {}
  int Kind() const { return m_kind; }
  const char* ViewName() const override { return "Mitel PBX"; }
  int LayoutResource() const override { return 104; }
  int16_t TableId() const override { return kMitelPBXTableId; }
  unsigned TitleId() const override { return 1631; }
  int32_t LayoutVersion() const override { return 2; }
  int FieldCount() const override { return 6; }
  std::string GetCellText(const CBaseData& table, const uint8_t* record, int field) const override;
  void GetCellStyle(const CBaseData& table, const uint8_t* record, int field,
                    GridCellStyle& style) const override;
  bool StoreCellText(const CBaseData& table, int field, const std::string& text, uint8_t* record,
                     const IGridRowTexts& row, std::string& error) const override;
  std::string GetNewRecordText(int field) const override;
  unsigned DeletionQuestion() const override { return 1698; }

 private:
  int m_kind;
};

class CParapetServersColumns : public ITableColumns {
 public:
  const char* ViewName() const override { return "PARAPET Servers"; }
  int LayoutResource() const override { return 204; }
  int16_t TableId() const override { return kParapetServersTableId; }
  unsigned TitleId() const override { return 1713; }
  int32_t LayoutVersion() const override { return 3; }
  int HelpId() const override { return 285; }
  int FieldCount() const override { return 4; }
  std::string GetCellText(const CBaseData& table, const uint8_t* record, int field) const override;
  void GetCellStyle(const CBaseData& table, const uint8_t* record, int field,
                    GridCellStyle& style) const override;
  bool StoreCellText(const CBaseData& table, int field, const std::string& text, uint8_t* record,
                     const IGridRowTexts& row, std::string& error) const override;
  AppendRule Append() const override { return AppendRule::kAlways; }
  DeleteRule Delete() const override { return DeleteRule::kAlways; }
};

// The columns of a view name ("LDAP Servers", "Login Status", "Mitel PBX", "Sonora",
// "PARAPET Servers"/"Parapet Servers"); null for others.
std::unique_ptr<ITableColumns> MakeTableViewColumns(const std::string& name);
