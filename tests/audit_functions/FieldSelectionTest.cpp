// Which fields a table's "Pattern" choice selects, and which field a name in a
// list finds, for names beyond ASCII: ASCII letters in any case, other
// letters only in the case written, the same in every build (the Windows one
// runs these tests under wine).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/functions/FieldSelection.h"
#include "audit/structure/ModelTree.h"

namespace {

UniString U(const std::string& utf8) { return UniString(utf8.c_str(), 1, -1); }
std::string U8(const UniString& text) { return std::string(text.GetAnsiString(1).c_str()); }

// A table whose field names are accented, Cyrillic, Chinese and plain.
UniStringList FieldTypes() {
  UniStringList lines;
  for (const char* name : {"Prénom", "Nom", "ÉTAT", "Straße", "Имя", "名前", "Other", "Total"})
    lines.Add(U(name) + U(std::string(name) == "Total" ? "=Calculation (Number)" : "=Text"));
  return lines;
}

TEST(FieldSelection, PatternsCompareASCIILettersInAnyCaseAndOthersAsWritten) {
  const struct {
    const char* choice;
    const char* kind;
    const char* pattern;
    std::vector<std::string> selected;
  } cases[] = {
      {"do", "begin with", "pré", {"Prénom"}},
      {"do", "begin with", "PRÉ", {}},
      {"do", "begin with", "othER", {"Other"}},
      {"do", "begin with", "имя", {}},
      {"do", "begin with", "Имя", {"Имя"}},
      {"do", "end with", "NOM", {"Prénom", "Nom"}},
      {"do", "end with", "SSE", {}},
      {"do not", "begin with", "é", {"Prénom", "Nom", "ÉTAT", "Straße", "Имя", "名前", "Other"}},
      {"do not", "begin with", "É", {"Prénom", "Nom", "Straße", "Имя", "名前", "Other"}},
      {"do", "match regex", "prénom", {"Prénom"}},
      {"do", "match regex", "PRÉNOM", {}},
      {"do", "match regex", "pr.nom", {"Prénom"}},
      {"do", "match regex", "état", {}},
      {"do", "match regex", "ÉTat", {"ÉTAT"}},
      {"do", "match regex", "STRAßE", {"Straße"}},
      {"do", "match regex", "имя", {}},
      {"do", "match regex", "Имя", {"Имя"}},
      {"do", "match regex", "名.", {"名前"}},
      {"do", "match regex", "\\w+", {"Nom", "Other"}},
      {"do", "match regex", "[[:alpha:]]+", {"Nom", "Other"}},
      {"do", "match regex", "[[:upper:]].*", {"Prénom", "Nom", "Straße", "Other"}},  // case ignored
      {"do not", "match regex", "[a-z]+", {"Prénom", "ÉTAT", "Straße", "Имя", "名前"}},
  };
  const UniStringList types = FieldTypes();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.choice) + " " + c.kind + " " + c.pattern);
    UniStringList fields;
    UniString reason;
    ASSERT_TRUE(SelectFieldsByPattern(U(c.choice), U(c.kind), U(c.pattern), types, &fields, &reason)) << U8(reason);
    std::vector<std::string> names;
    for (const UniString& field : fields) names.push_back(U8(field));
    EXPECT_EQ(names, c.selected);
  }
}

// A name in a list (the fields "User Defined" names, a layout's fields) finds
// the table's field the same way.
TEST(FieldSelection, NamesFindFieldsInASCIICaseOnly) {
  const UniStringList types = FieldTypes();
  const XModelIndex index(types);
  const struct {
    const char* name;
    const char* found;  // empty: none
  } cases[] = {
      {"prénom", "Prénom"}, {"PRéNOM", "Prénom"}, {"PRÉNOM", ""}, {"état", ""}, {"ÉTat", "ÉTAT"},
      {"STRAßE", "Straße"}, {"имя", ""},          {" Имя ", "Имя"}, {"名前", "名前"},
  };
  for (const auto& c : cases) {
    const int at = index.IndexOfName(U(c.name));
    EXPECT_EQ(at < 0 ? std::string() : U8(ModelLineName(types.At(static_cast<unsigned int>(at)))), c.found)
        << c.name;
  }
}

}  // namespace
