/*
 * Turns stored values and find criteria into the host's SQL text and assembles one select
 * statement from them. BuildSQLSelectStatment checks its arguments and loads the table's field
 * types into an XSQLFieldTypes. It then builds the where text from the criteria (CriterionKind
 * picks each criterion's kind and XCondition writes its condition), then the column list and the
 * order text, and joins them. A field's class from SQLFieldClass decides how each value is
 * written: as a quoted text, a cast, or a date-time literal. Every step answers an error text,
 * empty on success, and the first error stops the rest.
 */
#include "hostdata/SQLLiterals.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "core/DebugLog.h"
#include "hostdata/HostVersion.h"
#include "hostdata/Quoting.h"
#include "hostdata/SchemaQueries.h"

namespace {

constexpr unsigned short kEquals = '=';

// Error text shared by the criteria and column checks; the column check passes the field as
// listed, before trimming.
UniString FieldMissing(const UniString& field, const UniString& table) {
  return UniString("A Field named \"") + field + UniString("\" does not exist in \"") + table +
         UniString("\".");
}

// The shortest fixed-point text that reads back to the same double.
UniString FloatText(double value) {
  // The longest such text (the smallest subnormal) has 327 characters.
  char text[400];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  // to_chars fails only when the buffer is too small, and then the value goes through UniString's
  // own number constructor instead.
  if (written.ec != std::errc()) return UniString(value);
  // Only the written characters are taken, since to_chars adds no terminating zero.
  return UniString(text, 1, static_cast<int>(written.ptr - text));
}

// Number and text fields, like timestamp fields, take a date-time value as a full timestamp, so
// neither the date nor the time part is lost.
enumSQLDateTimeFormat DateTimeFormatFor(enumSQLFieldClass fieldClass) {
  switch (fieldClass) {
    case sfcDate: return sdfDate;
    case sfcTime: return sdfTime;
    default: return sdfTimestamp;
  }
}

// "cast('E' as type)" for the typed classes, SQLText(text) for texts.
UniString CastLiteral(const UniString& text, enumSQLFieldClass fieldClass) {
  const char* type = nullptr;
  switch (fieldClass) {
    case sfcNumber: type = "numeric"; break;
    case sfcDate: type = "date"; break;
    case sfcTime: type = "time"; break;
    case sfcTimestamp: type = "timestamp"; break;
    case sfcText: return SQLText(text);
  }
  // For example, the text 12.5 for a number field gives cast('12.5' as numeric).
  return UniString("cast(") + SQLText(text) + UniString(" as ") + UniString(type) + UniString(")");
}

// ---- Criteria ----

enum enumCriterionKind { ckEquality, ckRowid, ckContains, ckContainsValue, ckBeginsWith, ckEndsWith };

// The kind of a criterion and the field it names (after its prefix, which
// may be written in any case).
enumCriterionKind CriterionKind(const UniString& name, UniString* field) {
  // The case is folded only for matching; the field handed back keeps the name's own case.
  const UniString upper = name.UpperCase();
  // Only the whole name rowid, in any case, is a rowid criterion; "::contains::rowid" is a
  // contains criterion on a field named rowid.
  if (upper == UniString("ROWID")) {
    *field = name;
    return ckRowid;
  }
  static const struct {
    const char* prefix;
    enumCriterionKind kind;
  } kPrefixes[] = {{"::CONTAINS::", ckContains},
                   {"::CONTAINS-VALUE::", ckContainsValue},
                   {"::BEGINS-WITH::", ckBeginsWith},
                   {"::ENDS-WITH::", ckEndsWith}};
  // No prefix is the start of another ("::CONTAINS::" and "::CONTAINS-VALUE::" differ at the
  // eleventh character), so the order of the table does not matter.
  for (const auto& p : kPrefixes) {
    const UniString prefix(p.prefix);
    if (upper.Left(prefix.Length()) == prefix) {
      *field = name.SubString(prefix.Length() + 1, -1).Trim();
      return p.kind;
    }
  }
  *field = name;
  // Any other name is a plain field compared for equality.
  return ckEquality;
}

// Builds the condition of one criterion. `field` is the field's name,
// `insensitive` whether texts compare upper-cased.
class XCondition {
 public:
  // Case folding applies to text fields only; numbers, dates and times are compared through casts
  // whatever caseSensitive says.
  XCondition(const UniString& field, enumSQLFieldClass fieldClass, bool insensitive)
      : m_ustrField(field), m_intClass(fieldClass), m_blnInsensitive(insensitive && fieldClass == sfcText) {}

  // The condition for the kind and value, or an error text.
  UniString Make(enumCriterionKind kind, const clsSingleVar& value, UniString* condition) const {
    // Each branch either sets *condition and answers an empty text, or leaves *condition alone and
    // answers the error.
    switch (kind) {
      case ckRowid: return Rowid(value, condition);
      case ckEquality: return Equality(value, condition);
      default: return Like(kind, value, condition);
    }
  }

 private:
  UniString Column() const {
    return m_blnInsensitive ? UniString("upper(") + SQLName(m_ustrField) + UniString(")")
                            : SQLName(m_ustrField);
  }

  // A value to compare with: by class, and folded by the host when texts
  // compare without case.
  UniString Compared(const UniString& text) const {
    // Folded texts are quoted, not cast, because a field that folds is always of class text.
    if (m_blnInsensitive) return UniString("upper(") + SQLText(text) + UniString(")");
    return CastLiteral(text, m_intClass);
  }

  static UniString Rowid(const clsSingleVar& value, UniString* condition) {
    std::int64_t id = 0;
    // A list or array holds no single whole number; any other value goes through its SQL text, so
    // the float 42.0 gives "42" and is accepted, while 42.5 is refused.
    if (value.GetType() == pvtList || value.GetType() == pvtArray ||
        !ParseRecordID(SQLValueText(value), &id))
      return UniString("The rowid Criteria must be a whole number.");
    *condition = UniString("rowid = ") + UniString(std::to_string(id).c_str());
    return UniString();
  }

  // A date-time value is compared on the bare column against a date, time or timestamp literal
  // chosen by the field's class, never wrapped in upper().
  UniString Equality(const clsSingleVar& value, UniString* condition) const {
    // A list matches any of its lines: "a" and "b" on a case-blind text field give upper(F) in
    // (upper('a'), upper('b')).
    if (value.GetType() == pvtList) {
      const UniStringList* lines = value.GetListValue();
      if (!lines) return ListMissing();
      UniString items;
      if (lines->IsNotEmpty()) {
        for (const UniString& line : *lines) {
          if (items.IsNotEmpty()) items += UniString(", ");
          items += Compared(line);
        }
      }
      *condition = Column() + UniString(" in (") + items + UniString(")");
    } else if (value.GetType() == pvtDateTime) {
      *condition = SQLName(m_ustrField) + UniString(" = ") +
                   GetSQLDateTimeString(value.GetDateTimeValue(), DateTimeFormatFor(m_intClass), true);
    } else {
      *condition = Column() + UniString(" = ") + Compared(SQLValueText(value));
    }
    return UniString();
  }

  UniString Like(enumCriterionKind kind, const clsSingleVar& value, UniString* condition) const {
    // Like patterns apply only to texts, so any other class is an error before the value is looked
    // at.
    if (m_intClass != sfcText) {
      return UniString(kind == ckContainsValue
                           ? "You can only use Contains-Value with Text fields."
                           : "You can only use Begins-With, Ends-With, and Contains with Text fields.");
    }
    // A single value, number or date-time included, is matched through its SQL text.
    if (value.GetType() != pvtList) {
      *condition = LikeOne(kind, SQLValueText(value));
      return UniString();
    }
    const UniStringList* lines = value.GetListValue();
    if (!lines) return ListMissing();
    UniString any;
    // The lines are joined with or, and the whole is put in parentheses so that the alternatives
    // stay together when CriteriaCondition joins the criteria with and.
    for (const UniString& line : *lines) {
      if (any.IsNotEmpty()) any += UniString(" or ");
      any += LikeOne(kind, line);
    }
    *condition = UniString("(") + any + UniString(")");
    return UniString();
  }

  UniString LikeOne(enumCriterionKind kind, const UniString& text) const {
    const UniString percent("%");
    const UniString cr(static_cast<unsigned short>(13));
    // For field lines a and b and the value b, the framed field CR a CR b CR matches %CR b CR%; a
    // value that is only part of a line, such as x in a line xy, is not found.
    if (kind == ckContainsValue) {
      // One line of the field equals the value: the field framed by returns
      // holds the value framed by returns.
      return SQLText(cr) + UniString(" + ") + Column() + UniString(" + ") + SQLText(cr) +
             UniString(" like ") + Pattern(percent + cr + text + cr + percent);
    }
    // Begins-with drops the leading %, ends-with drops the trailing one, and contains keeps both:
    // the value ab gives ab%, %ab and %ab%.
    const UniString before = kind == ckBeginsWith ? UniString() : percent;
    const UniString after = kind == ckEndsWith ? UniString() : percent;
    return Column() + UniString(" like ") + Pattern(before + text + after);
  }

  UniString Pattern(const UniString& pattern) const {
    return m_blnInsensitive ? UniString("upper(") + SQLText(pattern) + UniString(")")
                            : SQLText(pattern);
  }

  UniString ListMissing() const {
    return UniString("Multiple Value Criteria for \"") + m_ustrField + UniString("\" is NULL.");
  }

  UniString m_ustrField;
  enumSQLFieldClass m_intClass;
  bool m_blnInsensitive;
};

// The conditions of every named criterion, joined with " and ".
UniString CriteriaCondition(const clsMultiVar& criteria, const XSQLFieldTypes& types,
                            const UniString& table, bool skipFieldCheck, bool caseSensitive,
                            UniString* where) {
  // Criteria are checked and written in their order; on the first error the partly built where
  // text is returned with it, and the caller then sets no statement.
  for (const clsSingleVar& criterion : criteria) {
    const UniString name = criterion.GetName().Trim();
    // Unnamed variables carry no criterion and are passed over.
    if (name.IsEmpty()) continue;
    UniString field;
    const enumCriterionKind kind = CriterionKind(name, &field);
    // The existence check uses the field after its prefix; with skipFieldCheck an unknown field
    // still gets a condition, with class text.
    if (!skipFieldCheck && !types.Has(field)) return FieldMissing(field, table);
    if (where->IsNotEmpty()) *where += UniString(" and ");
    UniString condition;
    // caseSensitive is inverted into XCondition's insensitive flag, which XCondition further
    // limits to text fields.
    const UniString error =
        XCondition(field, types.ClassOf(field), !caseSensitive).Make(kind, criterion, &condition);
    if (error.IsNotEmpty()) return error;
    *where += condition;
  }
  return UniString();
}

// The column list: every column, or the listed fields in order.
UniString ColumnList(const UniStringList* fields, const XSQLFieldTypes& types,
                     const UniString& table, bool skipFieldCheck, bool includeRowid,
                     UniString* columns) {
  // No list, or an empty one, reads every column; when rowid is asked for, the table-qualified
  // star follows it.
  if (!fields || fields->IsEmpty()) {
    *columns = includeRowid ? UniString("rowid, ") + SQLName(table) + UniString(".*") : UniString("*");
    return UniString();
  }
  *columns = includeRowid ? UniString("rowid") : UniString();
  for (const UniString& listed : *fields) {
    const UniString field = listed.Trim();
    // Fields are checked and written trimmed, but the error names the field as it was listed.
    if (!skipFieldCheck && !types.Has(field)) return FieldMissing(listed, table);
    if (columns->IsNotEmpty()) *columns += UniString(", ");
    *columns += field.UpperCase() == UniString("ROWID") ? UniString("rowid") : SQLName(field);
  }
  // Hosts 8.0v2 and 8.0v3 need a text before the first listed column.
  if (!includeRowid && RunningUnderFM_8_0_2_Or_8_0_3()) *columns = UniString("''+") + *columns;
  return UniString();
}

// The order text: each sort field with its direction.
UniString OrderList(const clsMultiVar& sortOrder) {
  UniString order;
  for (const clsSingleVar& entry : sortOrder) {
    // Entries with an empty value are passed over; the field name is neither trimmed nor checked
    // against the table.
    if (entry.IsEmpty()) continue;
    // Only DESC, in any case, sorts descending; anything else, such as "down", gives ASC.
    const UniString direction = entry.GetValue_AsString().UpperCase();
    if (order.IsNotEmpty()) order += UniString(", ");
    order += SQLName(entry.GetName()) + UniString(" ") +
             (direction == UniString("DESC") ? UniString("DESC") : UniString("ASC"));
  }
  return order;
}

}  // namespace

UniString GetSQLDateTimeString(const clsDateTime& value, enumSQLDateTimeFormat format, bool wrapped) {
  unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Each part has at most five digits, so the longest text, a timestamp, takes 35 characters and
  // the 64-byte buffer cannot truncate it.
  char text[64];
  const char* keyword = nullptr;
  switch (format) {
    case sdfDate:
      value.DecodeDate(&year, &month, &day);
      std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{year}, unsigned{month}, unsigned{day});
      keyword = "date '";
      break;
    case sdfTime:
      value.DecodeTime(&hour, &minute, &second);
      std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{hour}, unsigned{minute}, unsigned{second});
      keyword = "time '";
      break;
    case sdfTimestamp:
      value.DecodeDateTime(&year, &month, &day, &hour, &minute, &second);
      std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{year}, unsigned{month},
                    unsigned{day}, unsigned{hour}, unsigned{minute}, unsigned{second});
      keyword = "timestamp '";
      break;
    default:
      return UniString();
  }
  if (!wrapped) return UniString(text);
  return UniString(keyword) + UniString(text) + UniString("'");
}

enumSQLFieldClass SQLFieldClass(const UniString& typeText) {
  const UniString upper = typeText.UpperCase();
  static const struct {
    const char* word;
    enumSQLFieldClass fieldClass;
  } kClasses[] = {{"NUMBER", sfcNumber}, {"DATE", sfcDate}, {"TIMESTAMP", sfcTimestamp}, {"TIME", sfcTime}};
  // Words are checked in table order and may appear anywhere in the text; TIMESTAMP comes before
  // TIME because "TIMESTAMP" contains "TIME", so "Global Timestamp" is a time stamp, not a time.
  for (const auto& c : kClasses) {
    if (upper.Pos(UniString(c.word)) > 0) return c.fieldClass;
  }
  return sfcText;
}

UniString SQLValueText(const clsSingleVar& value) {
  if (value.GetType() == pvtFloat) return FloatText(value.GetFloatValue());
  return value.GetValue_AsString();
}

UniString SQLTypedLiteral(const clsSingleVar& value, enumSQLFieldClass fieldClass) {
  // A date-time value bypasses the empty check and is always written as a literal in its class's
  // date-time form.
  if (value.GetType() == pvtDateTime)
    return GetSQLDateTimeString(value.GetDateTimeValue(), DateTimeFormatFor(fieldClass), true);
  const UniString text = SQLValueText(value);
  // An empty number, date, time or time stamp is no value at all, which a
  // cast of an empty text would not say to every host.
  if (text.IsEmpty() && fieldClass != sfcText) return UniString("NULL");
  return CastLiteral(text, fieldClass);
}

bool ParseRecordID(const UniString& text, std::int64_t* id) {
  const UniString trimmed = text.Trim();
  const unsigned short* units = trimmed.GetBytes();
  const int length = trimmed.Length();
  int i = 0;
  // The sign is read from the first unit after trimming; "+" or "-" alone leaves nothing to parse
  // and is refused.
  const bool negative = length > 0 && units[0] == '-';
  if (length > 0 && (units[0] == '-' || units[0] == '+')) ++i;
  if (i == length) return false;
  // Gathered as a negative number, whose range reaches the smallest value.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (; i < length; ++i) {
    const unsigned short unit = units[i];
    if (unit < '0' || unit > '9') return false;
    const int digit = unit - '0';
    // Overflow is tested before multiplying. For 9223372036854775808, the last step has value
    // -922337203685477580 and digit 8; (kMin + 8) / 10 equals that value, so the step passes and
    // reaches kMin. With digit 9 the bound is -922337203685477579, and the text is refused.
    if (value < (kMin + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The smallest value has no positive counterpart, so 9223372036854775808 without a minus sign
    // is refused here while -9223372036854775808 is accepted.
    if (value == kMin) return false;
    value = -value;
  }
  *id = value;
  return true;
}

UniString XSQLFieldTypes::Load(const fmx::ExprEnv& environment, const UniString& fileName,
                               const UniString& tableName, const UniStringList* given) {
  // A given list is only pointed at; it is not copied and the host is not asked.
  if (given) {
    m_ulstTypes = given;
    return UniString();
  }
  // The pointer is set back to the own list so that a second Load without a given list does not
  // keep pointing at an earlier caller's list.
  m_ulstTypes = &m_ulstOwn;
  return GetFieldTypes(environment, fileName, tableName, &m_ulstOwn, nullptr, true);
}

bool XSQLFieldTypes::Has(const UniString& fieldName) const {
  // rowid is a field of every table even though no type line names it.
  return m_ulstTypes->IndexOfName(fieldName, kEquals, false) >= 0 ||
         fieldName.Trim().UpperCase() == UniString("ROWID");
}

enumSQLFieldClass XSQLFieldTypes::ClassOf(const UniString& fieldName) const {
  const int line = m_ulstTypes->IndexOfName(fieldName, kEquals, false);
  // A field without a line, such as rowid, is treated as text.
  if (line < 0) return sfcText;
  // The type text after the '=' of the field's line decides the class.
  return SQLFieldClass(m_ulstTypes->At(static_cast<unsigned int>(line)).GetValue(kEquals));
}

UniString BuildSQLSelectStatment(const fmx::ExprEnv& environment, const UniString& fileName,
                                 const UniString& tableName, const clsMultiVar* criteria,
                                 UniString* statement, const UniStringList* fields,
                                 const clsMultiVar* sortOrder, bool skipTableCheck,
                                 bool skipFieldCheck, bool includeRowid, bool caseSensitive,
                                 const UniString* whereClause, const UniStringList* fieldTypes) {
  clsFuncDebug trace(UniString("BuildSQLSelectStatment"), dlFull);
  const UniString file = fileName.Trim();
  const UniString table = tableName.Trim();
  UniString error;
  // Arguments are checked in this order and the first failure wins; none of these checks touches
  // *statement.
  if (table.IsEmpty()) {
    error = UniString("You must specify the Name of the Table to Find Records in.");
  } else if (!skipTableCheck && !TableExists(environment, file, table)) {
    error = UniString("A Table named \"") + table + UniString("\" does not exist.");
  } else if (!criteria) {
    error = UniString("The Find Criteria is NULL.");
  } else if (!statement) {
    error = UniString("The Output is NULL.");
  } else {
    // Cleared once the arguments pass, so every later error leaves an empty statement.
    statement->Clear();
    XSQLFieldTypes types;
    // Field types are loaded even when a where clause is given, because the column list still
    // checks the listed fields against them.
    error = types.Load(environment, file, table, fieldTypes);
    UniString where = whereClause ? *whereClause : UniString();
    // A given where clause replaces the criteria entirely; a Load error skips every later step.
    if (error.IsEmpty() && where.IsEmpty())
      error = CriteriaCondition(*criteria, types, table, skipFieldCheck, caseSensitive, &where);
    UniString columns;
    if (error.IsEmpty())
      error = ColumnList(fields, types, table, skipFieldCheck, includeRowid, &columns);
    if (error.IsEmpty()) {
      const UniString order = sortOrder ? OrderList(*sortOrder) : UniString();
      // The pieces join as select, columns, from, table, then where and order by only when their
      // texts are not empty.
      UniString select = UniString("select ") + columns + UniString(" from ") + SQLName(table);
      if (where.IsNotEmpty()) select += UniString(" where ") + where;
      if (order.IsNotEmpty()) select += UniString(" order by ") + order;
      *statement = select;
    }
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}
