/*
 * Turns the text of an event-log query into a list of conditions and picks the stored events that
 * meet them. Lexer cuts the text into tokens, Parser checks them against the grammar with one
 * token in hand and fills a TraceLogSelection, and SelectTraceEvents tests and sorts the rows that
 * ReadTraceEvents copied out of the table. Lexer and Parser write their reason into the same
 * string, which the caller owns. Results are indexes into the rows passed in, and each row keeps
 * its record number, so a caller can go back to the stored bytes.
 */
#include "TraceLogSelect.h"

#include "data/CBaseData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

namespace {

struct Token {
  enum Kind { kWord, kNumber, kString, kSymbol, kEnd } kind = kEnd;
  std::string text;  // words upper-cased; strings with quotes undone
  int64_t number = 0;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : m_text(text) {}

  // False means an error with its reason set. The end of the text is no error: it gives true with
  // a kEnd token, and does so again on each further call.
  bool Next(Token& token, std::string& error) {
    while (m_pos < m_text.size() && std::isspace(uint8_t(m_text[m_pos]))) ++m_pos;
    token = Token();
    if (m_pos >= m_text.size()) return true;
    const char c = m_text[m_pos];
    if (std::isalpha(uint8_t(c))) {
      token.kind = Token::kWord;
      while (m_pos < m_text.size() &&
             (std::isalnum(uint8_t(m_text[m_pos])) || m_text[m_pos] == '_'))
        token.text += char(std::toupper(uint8_t(m_text[m_pos++])));
      return true;
    }
    // A minus belongs to a number only when a digit follows it directly, so "-5" is one token and
    // "- 5" is refused as an unexpected character.
    if (std::isdigit(uint8_t(c)) ||
        (c == '-' && m_pos + 1 < m_text.size() && std::isdigit(uint8_t(m_text[m_pos + 1])))) {
      const size_t start = m_pos++;
      while (m_pos < m_text.size() && std::isdigit(uint8_t(m_text[m_pos]))) ++m_pos;
      token.kind = Token::kNumber;
      const auto [end, ec] =
          std::from_chars(m_text.data() + start, m_text.data() + m_pos, token.number);
      // from_chars reports a value beyond 64 bits here, so a long run of digits is refused and not
      // cut short.
      if (ec != std::errc() || end != m_text.data() + m_pos) {
        error = "number out of range at " + std::to_string(start);
        return false;
      }
      return true;
    }
    if (c == '\'') {
      token.kind = Token::kString;
      for (++m_pos;; ++m_pos) {
        if (m_pos >= m_text.size()) {
          error = "unterminated text";
          return false;
        }
        // A doubled quote stands for one quote inside the text: 'it''s' gives it's. A single quote
        // ends the token.
        if (m_text[m_pos] == '\'') {
          if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
            token.text += '\'';
            ++m_pos;
            continue;
          }
          ++m_pos;
          return true;
        }
        token.text += m_text[m_pos];
      }
    }
    token.kind = Token::kSymbol;
    // Two-character symbols are tried first; otherwise "<=" would come out as "<" followed by "=",
    // and the parser would miss the comparison.
    for (std::string_view two : {"<>", "<=", ">="})
      if (m_text.substr(m_pos, 2) == two) {
        token.text = two;
        m_pos += 2;
        return true;
      }
    if (std::string_view("()*,.=<>[]").find(c) != std::string_view::npos) {
      token.text = std::string(1, c);
      ++m_pos;
      return true;
    }
    error = "unexpected character at " + std::to_string(m_pos);
    return false;
  }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

using Field = TraceLogCondition::Field;
using Op = TraceLogCondition::Op;

enum class ValueKind { kNumber, kTime, kText };

struct FieldInfo {
  const char* name;
  Field field;
  ValueKind kind;
};
// Names are in capitals because Lexer raises words to capitals before they are compared. The kind
// decides how a value is written in the query and whether LIKE or IN is accepted for the field.
constexpr FieldInfo kFields[] = {
    {"UNIQUEID", Field::kUniqueID, ValueKind::kNumber},
    {"TIME", Field::kTime, ValueKind::kTime},
    {"SEVERITY", Field::kSeverity, ValueKind::kNumber},
    {"APPTYPE", Field::kAppType, ValueKind::kNumber},
    {"APPIP", Field::kAppIP, ValueKind::kText},
    {"CODE", Field::kCode, ValueKind::kNumber},
    {"INFO", Field::kInfo, ValueKind::kText},
    {"DESCRIPTION", Field::kDescription, ValueKind::kText},
    {"HANDLED", Field::kHandled, ValueKind::kNumber},
    {"TRACEINDEX", Field::kTraceIndex, ValueKind::kNumber},
};

// A recursive descent parser. m_token holds the next token not yet used: the Is... methods only
// look at it, while the others consume it on success and leave a reason in m_error on failure.
class Parser {
 public:
  Parser(std::string_view text, std::string& error) : m_lexer(text), m_error(error) {}

  bool Parse(TraceLogSelection& out) {
    if (!Advance()) return false;
    if (!Word("SELECT") || !Word("TOP")) return false;
    int64_t top = 0;
    if (!Number(top)) return false;
    if (top < 1 || top > 200) return Fail("TOP must be 1 to 200");
    out.top = uint32_t(top);
    if (!Symbol("*") || !Word("FROM") || !Symbol("[") || !Word("TOLVAN") || !Symbol("]") ||
        !Symbol(".") || !Symbol("[") || !Word("TRACELOG") || !Symbol("]"))
      return false;
    if (IsWord("WHERE")) {
      if (!Advance()) return false;
      // The loop goes on only after an AND that was followed by a readable token. A lexer error
      // behind AND also ends it, which is why m_error is checked after the loop.
      do {
        if (out.conditions.size() >= 32) return Fail("too many conditions");
        TraceLogCondition condition;
        if (!Condition(condition)) return false;
        out.conditions.push_back(std::move(condition));
      } while (IsWord("AND") && Advance());
      if (!m_error.empty()) return false;
    }
    if (!Word("ORDER") || !Word("BY") || !Word("TIME") || !Direction(out.descending)) return false;
    if (IsSymbol(",")) {
      bool second = false;
      if (!Advance() || !Word("TRACEINDEX") || !Direction(second)) return false;
      // SelectTraceEvents orders by the pair of time and index with a single direction, so mixed
      // directions could not be honoured.
      if (second != out.descending) return Fail("TraceIndex must follow the order of Time");
    }
    // Without this check a valid statement followed by more text would be accepted and the rest
    // silently ignored.
    if (m_token.kind != Token::kEnd) return Fail("text after the statement");
    return true;
  }

 private:
  // Keeps the first reason, so a precise message from the lexer is not replaced by a general one
  // from the parser.
  bool Fail(const std::string& text) {
    if (m_error.empty()) m_error = text;
    return false;
  }
  bool Advance() { return m_lexer.Next(m_token, m_error); }
  bool IsWord(const char* word) const {
    return m_token.kind == Token::kWord && m_token.text == word;
  }
  bool IsSymbol(const char* symbol) const {
    return m_token.kind == Token::kSymbol && m_token.text == symbol;
  }
  bool Word(const char* word) {
    if (!IsWord(word)) return Fail(std::string("expected ") + word + Near());
    return Advance();
  }
  bool Symbol(const char* symbol) {
    if (!IsSymbol(symbol)) return Fail(std::string("expected ") + symbol + Near());
    return Advance();
  }
  std::string Near() const {
    return m_token.kind == Token::kEnd ? " at the end" : " near '" + m_token.text + "'";
  }
  bool Number(int64_t& value) {
    if (m_token.kind != Token::kNumber) return Fail("expected a number" + Near());
    value = m_token.number;
    return Advance();
  }
  bool Text(std::string& value) {
    if (m_token.kind != Token::kString) return Fail("expected a quoted text" + Near());
    value = m_token.text;
    return Advance();
  }
  // Reads a value in the form its kind demands. A time is written as quoted text and comes back in
  // number as seconds, with the text left filled too; a plain text comes back in text only.
  bool Value(ValueKind kind, int64_t& number, std::string& text) {
    if (kind == ValueKind::kNumber) return Number(number);
    if (!Text(text)) return false;
    if (kind == ValueKind::kTime && !ParseTraceLogTime(text, number))
      return Fail("not a date and time: " + text);
    return true;
  }
  bool Direction(bool& descending) {
    if (IsWord("DESC") || IsWord("ASC")) {
      descending = IsWord("DESC");
      return Advance();
    }
    return Fail("expected ASC or DESC" + Near());
  }
  bool FieldName(const FieldInfo*& info) {
    if (m_token.kind == Token::kWord)
      for (const FieldInfo& f : kFields)
        if (m_token.text == f.name) {
          info = &f;
          return Advance();
        }
    return Fail("expected a field" + Near());
  }
  bool Comparison(Op& op) {
    static const std::pair<const char*, Op> ops[] = {{"=", Op::kEq},  {"<>", Op::kNe},
                                                     {"<", Op::kLt},  {">", Op::kGt},
                                                     {"<=", Op::kLe}, {">=", Op::kGe}};
    for (const auto& [symbol, value] : ops)
      if (IsSymbol(symbol)) {
        op = value;
        return Advance();
      }
    return Fail("expected a comparison" + Near());
  }

  // (Time < t OR (Time = t AND TraceIndex < n)), or the same with >.
  bool PageEdge(TraceLogCondition& c) {
    c.field = Field::kTime;
    c.op = Op::kPageEdge;
    std::string first, second;
    int64_t again = 0;
    if (!Word("TIME")) return false;
    if (!IsSymbol("<") && !IsSymbol(">")) return Fail("expected < or > at the page edge");
    c.older = IsSymbol("<");
    // Copied because the next Advance overwrites m_token. The index must be compared in the same
    // direction as the time.
    const std::string direction = m_token.text;
    if (!Advance() || !Value(ValueKind::kTime, c.a, first) || !Word("OR") || !Symbol("(") ||
        !Word("TIME") || !Symbol("=") || !Value(ValueKind::kTime, again, second) || !Word("AND") ||
        !Word("TRACEINDEX") || !Symbol(direction.c_str()) || !Number(c.b) || !Symbol(")") ||
        !Symbol(")"))
      return false;
    // The two times are compared as seconds after parsing, not as written text.
    if (again != c.a) return Fail("the page edge names two times");
    return true;
  }

  // The first token chooses the form: a parenthesis can only open a page edge, anything else must
  // be a field name. The field's kind is known before the operator is read, so an operator that
  // does not suit it is refused at once.
  bool Condition(TraceLogCondition& c) {
    if (IsSymbol("(")) return Advance() && PageEdge(c);
    const FieldInfo* info = nullptr;
    if (!FieldName(info)) return false;
    c.field = info->field;
    if (IsWord("BETWEEN")) {
      c.op = Op::kBetween;
      std::string ignored;
      return Advance() && Value(info->kind, c.a, ignored) && Word("AND") &&
             Value(info->kind, c.b, ignored);
    }
    if (IsWord("NOT") || IsWord("LIKE")) {
      if (info->kind != ValueKind::kText) return Fail("LIKE on a field that holds no text");
      c.op = Op::kLike;
      if (IsWord("NOT")) {
        c.op = Op::kNotLike;
        if (!Advance()) return false;
      }
      return Word("LIKE") && Text(c.text);
    }
    if (IsWord("IN")) {
      if (info->kind != ValueKind::kNumber) return Fail("IN on a field that holds no number");
      c.op = Op::kIn;
      if (!Advance() || !Symbol("(")) return false;
      // Takes at least one number, so an empty list is refused. As with AND, a lexer error behind
      // a comma ends the loop, and the check after it catches that.
      do {
        if (c.list.size() >= kMaxTraceLogInList) return Fail("IN list too long");
        int64_t value = 0;
        if (!Number(value)) return false;
        c.list.push_back(value);
      } while (IsSymbol(",") && Advance());
      return m_error.empty() && Symbol(")");
    }
    return Comparison(c.op) && Value(info->kind, c.a, c.text);
  }

  Lexer m_lexer;
  std::string& m_error;
  Token m_token;
};

// The cast matters: tolower is undefined for negative values, which bytes above 127 can be when
// char is signed.
char Lower(char c) { return char(std::tolower(uint8_t(c))); }

// Compares the full length without regard to case; % and _ have no special meaning here, unlike in
// TraceLogLike.
bool EqualText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// Gives the numeric fields one common type for Matches. A flag reads as 1 or 0, so Handled = 1
// selects the handled events.
int64_t NumberOf(const TraceEventRow& row, Field field) {
  switch (field) {
    case Field::kUniqueID:
      return row.uniqueId;
    case Field::kTime:
      return row.time;
    case Field::kSeverity:
      return row.severity;
    case Field::kAppType:
      return row.appType;
    case Field::kCode:
      return row.code;
    case Field::kHandled:
      return row.handled ? 1 : 0;
    case Field::kTraceIndex:
      return row.traceIndex;
    default:
      return 0;
  }
}

// A null result marks a field that holds no text; Matches uses it to choose between text and
// number comparison.
const std::string* TextOf(const TraceEventRow& row, Field field) {
  switch (field) {
    case Field::kAppIP:
      return &row.appIp;
    case Field::kInfo:
      return &row.info;
    case Field::kDescription:
      return &row.description;
    default:
      return nullptr;
  }
}

bool Matches(const TraceLogCondition& c, const TraceEventRow& row) {
  if (const std::string* text = TextOf(row, c.field)) {
    switch (c.op) {
      case Op::kEq:
        return EqualText(*text, c.text);
      case Op::kNe:
        return !EqualText(*text, c.text);
      case Op::kLike:
        return TraceLogLike(*text, c.text);
      case Op::kNotLike:
        return !TraceLogLike(*text, c.text);
      default:
        return false;
    }
  }
  const int64_t v = NumberOf(row, c.field);
  switch (c.op) {
    case Op::kEq:
      return v == c.a;
    case Op::kNe:
      return v != c.a;
    case Op::kLt:
      return v < c.a;
    case Op::kGt:
      return v > c.a;
    case Op::kLe:
      return v <= c.a;
    case Op::kGe:
      return v >= c.a;
    case Op::kBetween:
      // Both ends belong to the range, and a range written backwards matches nothing.
      return v >= c.a && v <= c.b;
    case Op::kIn:
      return std::find(c.list.begin(), c.list.end(), v) != c.list.end();
    // Reads time and index straight from the row, because this one condition tests two fields
    // while v holds just the time.
    case Op::kPageEdge:
      return c.older ? (row.time < c.a || (row.time == c.a && row.traceIndex < c.b))
                     : (row.time > c.a || (row.time == c.a && row.traceIndex > c.b));
    default:
      return false;
  }
}

}  // namespace

bool ParseTraceLogQuery(std::string_view text, TraceLogSelection& out, std::string& error) {
  error.clear();
  out = TraceLogSelection();
  // The length is checked before any parsing, which bounds the work a single query can cause.
  if (text.size() > kMaxTraceLogQuery) {
    error = "query too long";
    return false;
  }
  Parser parser(text, error);
  if (parser.Parse(out)) return true;
  if (error.empty()) error = "not an event-log query";
  // Conditions read before the failure are thrown away, so a caller never gets a half-filled
  // selection.
  out = TraceLogSelection();
  return false;
}

// Conditions are joined by AND. A selection without conditions matches each row.
bool MatchesTraceLogSelection(const TraceLogSelection& selection, const TraceEventRow& row) {
  for (const TraceLogCondition& c : selection.conditions)
    if (!Matches(c, row)) return false;
  return true;
}

std::vector<size_t> SelectTraceEvents(const TraceLogSelection& selection,
                                      std::span<const TraceEventRow> rows) {
  std::vector<size_t> found;
  for (size_t i = 0; i < rows.size(); ++i)
    if (MatchesTraceLogSelection(selection, rows[i])) found.push_back(i);
  const auto order = [&](size_t x, size_t y) {
    const auto kx = std::pair(rows[x].time, rows[x].traceIndex);
    const auto ky = std::pair(rows[y].time, rows[y].traceIndex);
    return selection.descending ? ky < kx : kx < ky;
  };
  // Only the first keep entries need to be in order. With 500 matches and top 50, partial_sort
  // places the 50 leading events in front and resize drops the other 450.
  const size_t keep = std::min<size_t>(found.size(), selection.top);
  std::partial_sort(found.begin(), found.begin() + ptrdiff_t(keep), found.end(), order);
  found.resize(keep);
  return found;
}

bool TraceLogLike(std::string_view text, std::string_view pattern) {
  // Greedy with one step back to the last %: linear in practice, never exponential.
  size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
  // For "abcbd" against "a%bd", the % is noted at star with mark 1. The b at 1 fits but the c at 2
  // does not match d, so the pattern returns to just behind the % and mark moves on by one until b
  // and d fit at 3 and 4.
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '_' || Lower(pattern[p]) == Lower(text[t]))) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '%') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  // The text is used up, so the pattern must be too; % signs at its end are skipped because they
  // may stand for nothing.
  return p == pattern.size();
}

bool ParseTraceLogTime(std::string_view text, int64_t& out) {
  // MM/DD/YYYY HH:MM:SS exactly.
  if (text.size() != 19 || text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return false;
  // Takes the part only if its full width was read. The digit test refuses a minus sign, which
  // from_chars would accept: "-5" has the right width but is no month.
  auto part = [&](size_t at, size_t width, int& value) {
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + width, value);
    return ec == std::errc() && end == text.data() + at + width && std::isdigit(uint8_t(text[at]));
  };
  int month, day, year, hour, minute, second;
  if (!part(0, 2, month) || !part(3, 2, day) || !part(6, 4, year) || !part(11, 2, hour) ||
      !part(14, 2, minute) || !part(17, 2, second))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 100 || hour > 23 || minute > 59 ||
      second > 59)
    return false;
  std::tm fields{};
  // The tm structure counts years from 1900 and months from 0, so 03/15/2024 becomes 124, 2 and
  // 15.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // A negative value lets mktime find out whether daylight saving time applies on that date.
  fields.tm_isdst = -1;
  // mktime also normalizes the fields it is given: 02/30/2023 turns into March 2, and the changed
  // day shows it in the check below.
  const std::time_t local = std::mktime(&fields);
  // A day the month does not have rolls over: refused.
  if (local == std::time_t(-1) || fields.tm_mday != day || fields.tm_mon != month - 1) return false;
  out = int64_t(local);
  return true;
}

std::vector<TraceEventRow> ReadTraceEvents(const CBaseData& table) {
  std::vector<TraceEventRow> rows;
  using Location = CBaseData::FieldLocation;
  const auto at = [&](const char* name) { return table.LocateField(name); };
  // The fields are located once by name, and the offsets then serve for each record.
  const Location fIndex = at("TraceIndex"), fType = at("AppType"), fIp = at("AppIP"),
                 fDesc = at("Description"), fSev = at("Severity"), fTime = at("Time"),
                 fCode = at("Code"), fInfo = at("Info"), fUid = at("UniqueID"),
                 fHandled = at("Handled");
  const auto number = [](const uint8_t* record, const Location& f) -> int64_t {
    // A field the table does not have reads as 0, and a missing text as empty, so the row is still
    // built.
    return f.index < 0 ? 0 : FieldIntValue(record + f.offset, f.size, f.type == FT_BOOL);
  };
  // Texts end by the tables' one rule, so the stand-in matches what the console shows.
  const auto text = [](const uint8_t* record, const Location& f) -> std::string {
    if (f.index < 0) return {};
    const uint8_t* p = record + f.offset;
    return std::string(reinterpret_cast<const char*>(p), FieldTextLength(p, f.size));
  };
  rows.reserve(table.GetRecordCount());
  for (int i = 0; i < table.GetRecordCount(); ++i) {
    const uint8_t* r = table.GetRecord(i);
    TraceEventRow row;
    row.traceIndex = int32_t(number(r, fIndex));
    row.appType = number(r, fType);
    row.appIp = text(r, fIp);
    row.description = text(r, fDesc);
    row.severity = int16_t(number(r, fSev));
    row.time = int32_t(number(r, fTime));
    row.code = int32_t(number(r, fCode));
    row.info = text(r, fInfo);
    row.uniqueId = int32_t(number(r, fUid));
    row.handled = number(r, fHandled) != 0;
    // Lets the caller copy the original record and key once the filter has chosen this row.
    row.record = i;
    rows.push_back(std::move(row));
  }
  return rows;
}
