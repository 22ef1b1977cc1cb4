/*
 * Holds the column rules of several table views: what a cell shows, how it is edited, and how an
 * edited text is checked and written into the record buffer. MakeTableViewColumns picks the class
 * by view name. Within a class the field number ties GetCellText, GetCellStyle and StoreCellText
 * together, so a number must mean the same field in all three. Checks run before the write, and a
 * refused text comes back as false with the message in error. Login Status goes further: it judges
 * the row as a whole against the table's keys and can pass a granted request to m_grant in place
 * of the usual update.
 */
#include "TableViewColumns.h"

#include "RecordFields.h"

#include "ItemNames.h"
#include "LoginRequestKey.h"
#include "data/CBaseData.h"
#include "scrambler/ScrambledString.h"
#include "util/StringTable.h"

#include <array>
#include <strings.h>

namespace {

constexpr unsigned kRequiredId = 1048;
constexpr unsigned kRangeId = 51030;
constexpr const char* kDigits = "0123456789";
constexpr const char* kNotAvailable = "N/A";

void MaxLength(GridCellStyle& s, int length) { s.maxLength = length; }

// Sets up a digits-only spin cell from 0 to maximum. StoreDecimal checks the range again when the
// text is stored, so both must be given the same maximum, such as 32767 for a port.
void Spin(GridCellStyle& s, int maximum) {
  s.control = kCellFilterSpin;
  s.hasBounds = true;
  s.minimum = 0;
  s.maximum = maximum;
  s.spinStart = 0;
  s.allowedChars = kDigits;
}

// Only an empty text is refused; blanks count as content. The message names the column by its
// heading in the grid.
bool Required(const std::string& text, int field, const IGridRowTexts& row, std::string& error) {
  if (!text.empty()) return true;
  error = FormatResString(kRequiredId, {row.FieldHeading(field)});
  return false;
}

// A required decimal within [0, maximum]; digits only.
bool StoreDecimal(const CBaseData& table, uint8_t* record, const char* name,
                  const std::string& text, int field, int maximum, const IGridRowTexts& row,
                  std::string& error) {
  if (!Required(text, field, row, error)) return false;
  long value = 0;
  // With at most nine digits, an accepted value stays below 1,000,000,000 and fits an int. Leading
  // zeros are allowed within that length: "0080" is stored as 80.
  bool ok = text.size() <= 9;
  for (char c : text) {
    if (c < '0' || c > '9') ok = false;
    value = value * 10 + (c - '0');
  }
  if (!ok || value > maximum) {
    error = FormatResString(kRangeId, {"0", std::to_string(maximum)});
    return false;
  }
  return RecordFields::SetInt(table, record, name, value);
}

std::string Decimal(const CBaseData& table, const uint8_t* record, const char* name) {
  return std::to_string(RecordFields::Int(table, record, name));
}

// --- Login Status ---
constexpr uint64_t kNtmH323Endpoint = 0x1000000;
constexpr uint64_t kNtmDesktop = 0x200;
constexpr uint64_t kNtmOrbis = 0x1000;
constexpr uint64_t kNtmCS12 = 0x400;
// From bit 32 up a category needs a 64-bit constant, and its bit lands in the second word when the
// mask is split for KindItemType.
constexpr uint64_t kNtmQuill = 1ull << 32;
constexpr uint64_t kNtmKT70 = 0x10000;
constexpr uint64_t kNtmKT90 = 0x2000;
constexpr uint64_t kNtmGateway = 0x80000000;
constexpr uint64_t kNtmMCU = 0x40000000;
constexpr uint64_t kNtmGatekeeper = 0x8000000;
constexpr uint64_t kNtmConferenceBridge = 0x8000;
constexpr uint64_t kNtmSipUserAgent = 1ull << 43;
constexpr uint64_t kNtmOrbisPro = 1ull << 51;
constexpr uint64_t kNtmMitelPhone = 0x80;

// In the order the choice is searched.
constexpr std::array<uint64_t, 14> kLoginCategories = {kNtmH323Endpoint,
                                                       kNtmDesktop,
                                                       kNtmOrbis,
                                                       kNtmCS12,
                                                       kNtmQuill,
                                                       kNtmKT70,
                                                       kNtmKT90,
                                                       kNtmGateway,
                                                       kNtmMCU,
                                                       kNtmGatekeeper,
                                                       kNtmConferenceBridge,
                                                       kNtmSipUserAgent,
                                                       kNtmOrbisPro,
                                                       kNtmMitelPhone};
// For these, a login name or an address is enough; those in kNeedAddress must have an address.
// kNtmSipUserAgent and kNtmMitelPhone are in neither set, so CheckRow asks nothing more of them.
constexpr uint64_t kNeedNameOrAddress =
    kNtmDesktop | kNtmCS12 | kNtmOrbis | kNtmKT90 | kNtmKT70 | kNtmQuill | kNtmOrbisPro;
constexpr uint64_t kNeedAddress =
    kNtmH323Endpoint | kNtmConferenceBridge | kNtmGatekeeper | kNtmMCU | kNtmGateway;

// An empty name or address is stored as "N/A", so a cell showing that text counts as missing just
// like an empty one.
bool Missing(const std::string& text) { return text.empty() || text == kNotAvailable; }

struct StateInfo {
  unsigned textId;
  const char* style;
};
// Indexed by the stored Status minus one, so state 1 is the first entry, "Permission Granted".
// Reordering the entries would change what existing records mean.
constexpr StateInfo kStates[] = {
    {1114, "Permission Granted"},   {1115, "Permission Requested"}, {1116, "PSW (Authorized)"},
    {1117, "PSW (Not Authorized)"}, {1118, "PSW (Open Mode)"},      {1119, "Prev PSW (Close Mode)"},
    {1120, "Prev PSW (Open Mode)"},
};

// Loaded once per program run, as the views keep them.
const std::array<std::string, 7>& StateTexts() {
  // Filled on the first call, so the string table must be ready by then; later changes to it are
  // not picked up.
  static const std::array<std::string, 7> texts = [] {
    std::array<std::string, 7> t;
    // Display, choice list and the comparison on storing all use these cut texts, so a text longer
    // than 91 characters still matches itself.
    for (size_t i = 0; i < t.size(); ++i) t[i] = LoadResString(kStates[i].textId).substr(0, 91);
    return t;
  }();
  return texts;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// LDAP Servers

std::string CLDAPServersColumns::ServerTypeName(int code) {
  // Codes 5 and 9 share a name, so a name cannot be turned back into its code; the view keeps this
  // column read only. Unknown codes, 8 among them, give an empty text.
  switch (code) {
    case 0:
      return "XXX";
    case 1:
      return "Exchange";
    case 2:
      return "ILS";
    case 3:
      return "NDS";
    case 4:
      return "Win2000";
    case 5:
      return "Site Server";
    case 6:
      return "IPlanet";
    case 7:
      return "Netscape";
    case 9:
      return "Site Server";
    case 10:
      return "Web Server";
    default:
      return {};
  }
}

std::string CLDAPServersColumns::GetCellText(const CBaseData& t, const uint8_t* r,
                                             int field) const {
  switch (field) {
    case 0:
      return ServerTypeName(int(RecordFields::Int(t, r, "ServerType")));
    case 1:
      return RecordFields::Text(t, r, "ServerName");
    case 2:
      return RecordFields::Text(t, r, "Host");
    case 3:
      return Decimal(t, r, "Port");
    case 4:
      return Decimal(t, r, "RefreshConnectionTime");
    case 5:
      return RecordFields::Text(t, r, "DefaultBaseDN");
    case 6:
      return RecordFields::Text(t, r, "Domain");
    case 7:
      return RecordFields::Text(t, r, "UserName");
    case 8:
      // The cell tells only whether a password is stored: the mask for any stored text, empty for
      // none.
      return RecordFields::Text(t, r, "UserPwd").empty() ? std::string() : kPasswordMask;
    default:
      return {};
  }
}

void CLDAPServersColumns::GetCellStyle(const CBaseData&, const uint8_t*, int field,
                                       GridCellStyle& s) const {
  switch (field) {
    case 0:
      s.readOnly = true;
      break;
    case 1:
    case 2:
    case 6:
      MaxLength(s, 32);
      break;
    case 3:
      Spin(s, 32767);
      break;
    case 4:
      Spin(s, 3600);
      break;
    case 5:
    case 7:
      MaxLength(s, 64);
      break;
    case 8:
      s.control = kCellPassword;
      MaxLength(s, 255);
      break;
    default:
      break;
  }
}

bool CLDAPServersColumns::StoreCellText(const CBaseData& t, int field, const std::string& text,
                                        uint8_t* r, const IGridRowTexts& row,
                                        std::string& error) const {
  switch (field) {
    case 0:
      // The server type is shown but not edited, so its text is accepted without a write.
      return true;
    case 1:
      // Required comes first, so an empty text sets the message and leaves the buffer as it was.
      return Required(text, field, row, error) && RecordFields::SetText(t, r, "ServerName", text);
    case 2:
      return Required(text, field, row, error) && RecordFields::SetText(t, r, "Host", text);
    case 3:
      return StoreDecimal(t, r, "Port", text, field, 32767, row, error);
    case 4:
      return StoreDecimal(t, r, "RefreshConnectionTime", text, field, 3600, row, error);
    case 5:
      return Required(text, field, row, error) &&
             RecordFields::SetText(t, r, "DefaultBaseDN", text);
    case 6:
      return RecordFields::SetText(t, r, "Domain", text);
    case 7:
      return RecordFields::SetText(t, r, "UserName", text);
    case 8: {
      // Emptying the cell clears the stored password, whereas leaving the mask in place keeps it.
      if (text.empty()) return RecordFields::SetText(t, r, "UserPwd", {});
      // What the cell shows for a stored password keeps it.
      if (text == kPasswordMask) return true;
      ScrambledString scrambled;
      scrambled.AssignPlain(text, 'T');
      // Only the scrambled form goes into the record. The cut to 255 is made on that form, not on
      // the text typed, and SetText then fits it to the field.
      return RecordFields::SetText(t, r, "UserPwd", scrambled.Text().substr(0, 255));
    }
    default:
      return true;
  }
}

bool CLDAPServersColumns::IsRecordShown(const CBaseData& t, const uint8_t* r) const {
  // Rows with server type 0 are left out of the view; the null test has to come before the field
  // is read.
  return r && RecordFields::Int(t, r, "ServerType") != 0;
}

// ---------------------------------------------------------------------------------------
// Login Status

std::string CLoginStatusColumns::StateText(int state) {
  // States 1 to 7 map to entries 0 to 6. Anything else, such as the 0 used for the append row,
  // gives an empty text.
  return state >= 1 && state <= 7 ? StateTexts()[size_t(state - 1)] : std::string();
}

const char* CLoginStatusColumns::StateStyleName(int state) {
  return state >= 1 && state <= 7 ? kStates[state - 1].style : nullptr;
}

std::string CLoginStatusColumns::CategoryName(uint64_t mask) {
  // The whole mask must equal one category: a mask with two of these bits set gets no name.
  for (uint64_t category : kLoginCategories)
    if (category == mask) {
      std::string name;
      // The item type takes the mask as a low and a high word: kNtmQuill, bit 32, is passed as 0
      // and 1.
      GetItemTypeName(KindItemType(uint32_t(mask), uint32_t(mask >> 32)), name);
      return name;
    }
  return {};
}

uint64_t CLoginStatusColumns::CategoryOfName(const std::string& name) {
  // Without this test, a category whose type name came back empty would match an empty cell.
  if (name.empty()) return 0;
  // Goes back from name to bit by comparing the names as shown. If two categories had the same
  // name, the one earlier in kLoginCategories would win.
  for (uint64_t category : kLoginCategories)
    if (CategoryName(category) == name) return category;
  return 0;
}

std::string CLoginStatusColumns::GetCellText(const CBaseData& t, const uint8_t* r,
                                             int field) const {
  switch (field) {
    case 0:
      return CategoryName(uint64_t(RecordFields::Int(t, r, "NodeTypeMask")));
    case 1:
      return RecordFields::Text(t, r, "StrIPAddress");
    case 2:
      return RecordFields::Text(t, r, "H323EndPointAlias");
    case 3:
      return RecordFields::Text(t, r, "LoginName");
    case 4:
      return StateText(int(RecordFields::Int(t, r, "Status")));
    default:
      return {};
  }
}

void CLoginStatusColumns::GetCellStyle(const CBaseData& t, const uint8_t* r, int field,
                                       GridCellStyle& s) const {
  // The append row has no record and counts as state 0, which has no style, so its base style is
  // left alone.
  const int state = r ? int(RecordFields::Int(t, r, "Status")) : 0;
  if (const char* style = StateStyleName(state)) s.baseStyle = style;
  switch (field) {
    case 0: {
      s.control = kCellDropDownList;
      const uint64_t mask = r ? uint64_t(RecordFields::Int(t, r, "NodeTypeMask")) : 0;
      std::string name;
      GetItemTypeName(KindItemType(uint32_t(mask), uint32_t(mask >> 32)), name);
      // The list holds one entry, the name for the row's own mask, so the drop-down offers no
      // other type.
      s.choiceList = name + "\n";
      break;
    }
    case 1:
      MaxLength(s, 16);
      break;
    case 2:
      MaxLength(s, 255);
      break;
    case 3:
      MaxLength(s, 32);
      break;
    case 4:
      s.control = kCellDropDownList;
      // Granted is the one state offered as a change. A row in another state also lists its own:
      // state 3 gives the texts of 1 and 3, while the append row's state 0 adds an empty text.
      s.choiceList = StateText(1) + "\n";
      if (state != 1) s.choiceList += StateText(state);
      break;
    default:
      break;
  }
}

// Judges the row by its current texts, pending edits included, rather than by the record buffer,
// so several edited cells are checked together whatever order they are stored in. An empty result
// means the row is acceptable.
std::string CLoginStatusColumns::CheckRow(const CBaseData& table, const IGridRowTexts& row) const {
  const uint64_t category = CategoryOfName(row.FieldText(0));
  if (category == 0) return FormatResString(kRequiredId, {row.FieldHeading(0)});
  const std::string address = row.FieldText(1);
  const std::string name = row.FieldText(3);
  if (category & kNeedNameOrAddress) {
    // A desktop login with a name and "N/A" as address passes; it is refused only when both are
    // missing.
    if (Missing(name) && Missing(address)) return LoadResString(1055);
  } else if (category & kNeedAddress) {
    if (Missing(address)) return LoadResString(1526);
  } else {
    // Categories outside both sets are accepted here, before the test for a duplicate key.
    return {};
  }
  // The key as it would be stored: category, login name, address as MAC address.
  const std::string key = LoginRequestKey(category, Missing(name) ? kNotAvailable : name,
                                          Missing(address) ? kNotAvailable : address);
  // FindIndexByKey is given a pointer without a length, so the key's size has to match the table's
  // first. A key of another size is taken as not found.
  if (key.size() == table.GetKeyLength() && table.FindIndexByKey(key.data()) >= 0)
    return LoadResString(1056);
  return {};
}

bool CLoginStatusColumns::StoreCellText(const CBaseData& t, int field, const std::string& text,
                                        uint8_t* r, const IGridRowTexts& row,
                                        std::string& error) const {
  // Type, address and login name are the parts of the key CheckRow builds, so only storing one of
  // these runs the check. A good row also clears error.
  if (field == 0 || field == 1 || field == 3) {
    error = CheckRow(t, row);
    if (!error.empty()) return false;
  }
  switch (field) {
    case 0:
      return RecordFields::SetInt(t, r, "NodeTypeMask", int64_t(CategoryOfName(text)));
    case 1: {
      // The typed address goes into both address fields. An empty one becomes "N/A", the same text
      // CheckRow uses when it builds the key.
      const std::string address = text.empty() ? kNotAvailable : text;
      return RecordFields::SetText(t, r, "StrIPAddress", address) &&
             RecordFields::SetText(t, r, "StrMACAddress", address);
    }
    case 2:
      return RecordFields::SetText(t, r, "H323EndPointAlias", text);
    case 3:
      return RecordFields::SetText(t, r, "LoginName", text.empty() ? kNotAvailable : text);
    case 4: {
      if (!Required(text, field, row, error)) return false;
      // A text that matches no state stores 0. The loop runs to the end, so if two states had the
      // same text the higher number would be stored.
      int state = 0;
      for (int s = 1; s <= 7; ++s)
        if (StateText(s) == text) state = s;
      return RecordFields::SetInt(t, r, "Status", state);
    }
    default:
      return true;
  }
}

std::string CLoginStatusColumns::GetNewRecordText(int field) const {
  // A new row starts out as granted; its other cells start empty.
  return field == 4 ? StateText(1) : std::string();
}

bool CLoginStatusColumns::FlushEditedRecord(CKernelData* server, const CBaseData& table,
                                            const uint8_t* original, const uint8_t* edited,
                                            const IGridRowTexts& row, bool readOnly, bool& ok,
                                            std::string& error) const {
  // Only a request turned into "granted" creates a node; every other change is an update.
  if (RecordFields::Int(table, original, "Status") == 1 || row.FieldText(4) != StateText(1))
    return false;
  // Returning true with ok false tells the caller that the record was dealt with and refused, so
  // the base update is not tried.
  if (readOnly) {
    ok = false;
    error = "Update failed because you don't have change permission";
    return true;
  }
  ok = false;
  // With no grant function set, false hands the record back to the base update.
  if (!m_grant) return false;
  // The key of the record as the table holds it.
  std::vector<uint8_t> key;
  // The record is found by its pointer, not its content, so original must be the very pointer the
  // table returned; a copy would find no key.
  for (int i = 0; i < table.GetRecordCount(); ++i)
    if (table.GetRecord(i) == original) {
      key.assign(table.GetKey(i), table.GetKey(i) + table.GetKeyLength());
      break;
    }
  // The edited record carries the new values, while the key still names the record as the table
  // holds it. The key is null when original was not found.
  ok = m_grant(server, table, edited, key.empty() ? nullptr : key.data(), error);
  return true;
}

// ---------------------------------------------------------------------------------------
// Mitel PBX

std::string CMitelPBXColumns::GetCellText(const CBaseData& t, const uint8_t* r, int field) const {
  switch (field) {
    case 0:
      return RecordFields::Text(t, r, "Name");
    case 1:
      return RecordFields::Text(t, r, "IPAddress");
    case 2:
      // Any nonzero value shows as a ticked box.
      return RecordFields::Int(t, r, "Active") ? "1" : "0";
    case 3:
      return RecordFields::Text(t, r, "AccessCode");
    case 4:
      return Decimal(t, r, "Port");
    case 5:
      return Decimal(t, r, "OpenRetry");
    default:
      return {};
  }
}

void CMitelPBXColumns::GetCellStyle(const CBaseData&, const uint8_t*, int field,
                                    GridCellStyle& s) const {
  switch (field) {
    case 0:
      MaxLength(s, 32);
      break;
    case 1:
      MaxLength(s, 16);
      break;
    case 2:
      s.control = kCellCheckBox;
      break;
    case 3:
      s.control = kCellFilterEdit;
      // The access code may hold the phone keys * and # besides digits, so it is kept as text and
      // not as a number.
      s.allowedChars = "0123456789*#";
      MaxLength(s, 16);
      break;
    case 4:
      Spin(s, 32767);
      break;
    case 5:
      Spin(s, 3600);
      break;
    default:
      break;
  }
}

bool CMitelPBXColumns::StoreCellText(const CBaseData& t, int field, const std::string& text,
                                     uint8_t* r, const IGridRowTexts& row,
                                     std::string& error) const {
  switch (field) {
    case 0: {
      if (!Required(text, field, row, error)) return false;
      // Another PBX of that name in any letter case; the edited record (its address as
      // yet unchanged in the buffer) is no clash with itself.
      const std::string own = RecordFields::Text(t, r, "IPAddress");
      for (int i = 0; i < t.GetRecordCount(); ++i) {
        const uint8_t* other = t.GetRecord(i);
        // A new record has no address yet, so nothing is skipped and its name is compared with
        // every row.
        if (!own.empty() && RecordFields::Text(t, other, "IPAddress") == own) continue;
        if (strcasecmp(RecordFields::Text(t, other, "Name").c_str(), text.c_str()) == 0) {
          error = LoadResString(1632);
          return false;
        }
      }
      return RecordFields::SetText(t, r, "Name", text);
    }
    case 1: {
      if (!Required(text, field, row, error)) return false;
      // Addresses are compared as exact text, so two spellings of one address count as different.
      // They need to be unique because the name check above tells the edited record from others by
      // its address.
      for (int i = 0; i < t.GetRecordCount(); ++i)
        if (RecordFields::Text(t, t.GetRecord(i), "IPAddress") == text) {
          error = LoadResString(1633);
          return false;
        }
      return RecordFields::SetText(t, r, "IPAddress", text);
    }
    case 2:
      // Text that does not start with a number, the empty text included, gives 0; any other
      // nonzero number, such as "2", is stored as 1.
      return RecordFields::SetInt(t, r, "Active", std::atoi(text.c_str()) != 0 ? 1 : 0);
    case 3:
      return RecordFields::SetText(t, r, "AccessCode", text);
    case 4:
      return StoreDecimal(t, r, "Port", text, field, 32767, row, error);
    case 5:
      return StoreDecimal(t, r, "OpenRetry", text, field, 3600, row, error);
    default:
      return true;
  }
}

std::string CMitelPBXColumns::GetNewRecordText(int field) const {
  // Both defaults lie within the limits StoreCellText checks, 8000 under 32767 and 90 under 3600,
  // so a new row can keep them. Name and address start empty and must be typed, since storing them
  // empty is refused.
  if (field == 4) return "8000";
  if (field == 5) return "90";
  return {};
}

// ---------------------------------------------------------------------------------------
// Parapet Servers

std::string CParapetServersColumns::GetCellText(const CBaseData& t, const uint8_t* r,
                                                int field) const {
  switch (field) {
    case 0:
      return RecordFields::Text(t, r, "Description");
    case 1:
      return RecordFields::Text(t, r, "IP");
    case 2:
      return Decimal(t, r, "Port");
    case 3:
      return RecordFields::Text(t, r, "URL");
    default:
      return {};
  }
}

void CParapetServersColumns::GetCellStyle(const CBaseData&, const uint8_t*, int field,
                                          GridCellStyle& s) const {
  switch (field) {
    case 0:
      MaxLength(s, 128);
      break;
    case 1:
      MaxLength(s, 16);
      break;
    case 2:
      // The same maximum is passed to StoreDecimal when the port is stored; change both together.
      Spin(s, 32767);
      break;
    case 3:
      MaxLength(s, 1024);
      break;
    default:
      break;
  }
}

bool CParapetServersColumns::StoreCellText(const CBaseData& t, int field, const std::string& text,
                                           uint8_t* r, const IGridRowTexts& row,
                                           std::string& error) const {
  switch (field) {
    case 0:
      return Required(text, field, row, error) && RecordFields::SetText(t, r, "Description", text);
    case 1:
      return Required(text, field, row, error) && RecordFields::SetText(t, r, "IP", text);
    case 2:
      return StoreDecimal(t, r, "Port", text, field, 32767, row, error);
    case 3:
      // The URL is the one optional field of this view, so an empty text is stored and clears it.
      return RecordFields::SetText(t, r, "URL", text);
    default:
      return true;
  }
}

// Names are matched exactly, letter case included. An unknown name gives null, which the caller
// has to test for.
std::unique_ptr<ITableColumns> MakeTableViewColumns(const std::string& name) {
  if (name == "LDAP Servers") return std::make_unique<CLDAPServersColumns>();
  if (name == "Login Status") return std::make_unique<CLoginStatusColumns>();
  // Mitel PBX and Sonora share one class, and with it the same fields, limits and duplicate
  // checks; the constructor's argument is what tells them apart.
  if (name == "Mitel PBX") return std::make_unique<CMitelPBXColumns>(0);
  if (name == "Sonora") return std::make_unique<CMitelPBXColumns>(1);
  if (name == "PARAPET Servers" || name == "Parapet Servers")
    return std::make_unique<CParapetServersColumns>();
  return nullptr;
}
