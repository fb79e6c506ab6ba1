// clsSingleVar and clsMultiVar: look-up, the adding and setting families, the
// quote rule, name checks, ownership of arrays and lists, copies.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/NamedValues.h"
#include "tests/core/VarTestUtil.h"

namespace {

// Every invalid-name message ends with this text, after the offending name.
const char kInvalidTail[] = "; Variable Names cannot contain the following: \",',$,{,},;";

// Builds a UniStringList from C strings, keeping their order.
UniStringList Items(std::initializer_list<const char*> items) {
  UniStringList list;
  for (const char* item : items) list.Add(UniString(item));
  return list;
}

TEST(NamedValues, DuplicateNamesActOnTheFirst) {
  clsMultiVar set;
  // Adding does not check for duplicates, so both "a" variables stay. Describe prints
  // name:type:value joined by " | ".
  EXPECT_EQ("", Utf8(set.AddStringVar("a", "1", false)));
  EXPECT_EQ("", Utf8(set.AddStringVar("a", "2", false)));
  EXPECT_EQ(2u, set.Count());

  clsMultiVar::iterator found = set.end();
  // Look-up trims the name and ignores case, so " A " finds "a", and it returns the first match.
  ASSERT_TRUE(set.GetVar(" A ", found));
  EXPECT_EQ(set.begin(), found);

  EXPECT_EQ("", Utf8(set.SetStringVar("  a  ", "x")));
  // Only the first "a" changed, and its stored name stays "a" despite the padded argument.
  EXPECT_EQ("a:1:x | a:1:2", Describe(set));
  set.RemoveVar("A");
  EXPECT_EQ("a:1:2", Describe(set));

  // A failed look-up leaves the iterator exactly as it was passed in.
  clsMultiVar::iterator untouched = set.begin();
  EXPECT_FALSE(set.GetVar("b", untouched));
  EXPECT_EQ(set.begin(), untouched);
  EXPECT_FALSE(clsMultiVar().HasVar(""));
}

TEST(NamedValues, SettingChangesTypeInPlaceOrAppends) {
  clsMultiVar set;
  set.AddStringVar("first", "f", false);
  set.AddStringVar("COUNT", "many", false);
  set.AddStringVar("last", "l", false);
  // Setting an existing variable to another type replaces it in its place between "first" and
  // "last", and the name takes the setter's spelling, "Count" instead of "COUNT".
  EXPECT_EQ("", Utf8(set.SetIntegerVar("Count", 5)));
  EXPECT_EQ("first:1:f | Count:2:5 | last:1:l", Describe(set));

  clsMultiVar other;
  other.AddStringVar("first", "f", false);
  // A name not yet present is appended at the end, stored trimmed.
  other.SetIntegerVar(" Count ", 5);
  EXPECT_EQ("first:1:f | Count:2:5", Describe(other));

  // Every setter refuses a blank name.
  const std::function<UniString(clsMultiVar&)> setters[] = {
      [](clsMultiVar& s) { return s.SetStringVar("  ", "x"); },
      [](clsMultiVar& s) { return s.SetIntegerVar("  ", 1L); },
      [](clsMultiVar& s) { return s.SetIntegerVar("  ", UniString("1")); },
      [](clsMultiVar& s) { return s.SetFloatVar("  ", "1.5"); },
      [](clsMultiVar& s) { return s.SetVariableVar("  ", "x"); },
      [](clsMultiVar& s) { return s.SetListVar("  ", UniString("x")); },
      [](clsMultiVar& s) { return s.SetListVar(" ", nullptr, true); },
      [](clsMultiVar& s) { return s.SetDateTimeVar("\t", clsDateTime()); },
      [](clsMultiVar& s) { return s.SetVar(" ", "1"); },
      [](clsMultiVar& s) { return s.SetArrayVar(" ", "{}"); },
  };
  // Each setter runs on a fresh set, which must still be empty after the refusal.
  for (const auto& set_ : setters) {
    clsMultiVar target;
    EXPECT_EQ("Variable Name was blank.", Utf8(set_(target)));
    EXPECT_TRUE(target.IsEmpty());
  }
}

TEST(NamedValues, QuoteRuleAndNumberTexts) {
  struct Case {
    const char* value;
    const char* stored;
  };
  // A value that, after trimming, is wrapped in one kind of quote loses the quotes and the outer
  // blanks but keeps inner ones. Unquoted values keep their blanks, mismatched quotes stay, and a
  // lone quote becomes empty.
  const Case cases[] = {
      {"  'abc'  ", "abc"},     {"  abc  ", "  abc  "}, {"'abc\"", "'abc\""},
      {"'", ""},                {"\"\"", ""},           {" ' a b ' ", " a b "},
      {"\"it's\"", "it's"},     {"", ""},
  };
  for (const Case& c : cases) {
    clsMultiVar set;
    EXPECT_EQ("", Utf8(set.AddStringVar("v", c.value, false)));
    EXPECT_EQ(c.stored, Utf8(set.begin()->GetStringValue())) << c.value;
    // Setting must apply the same rule as adding.
    set.SetStringVar("v", c.value);
    EXPECT_EQ(c.stored, Utf8(set.begin()->GetStringValue())) << c.value;
  }

  clsMultiVar set;
  // "12abc" keeps its leading digits, giving 12, and " 0x1F " is read as hex, giving 31. Empty
  // texts give 0, and floats print with four decimals.
  set.AddIntegerVar("a", UniString("12abc"), false);
  set.AddIntegerVar("b", UniString(" 0x1F "), false);
  set.AddIntegerVar("c", UniString(""), false);
  set.AddFloatVar("d", UniString(""), false);
  set.AddFloatVar("e", UniString(" 2.5 "), false);
  // AddVariableVar takes no skip argument yet stores the quoted name "'f'", and it trims its value
  // to "x y".
  set.AddVariableVar("'f'", "  x y  ");
  EXPECT_EQ("a:2:12 | b:2:31 | c:2:0 | d:3:0.0000 | e:3:2.5000 | 'f':4:x y", Describe(set));
}

TEST(NamedValues, NameChecks) {
  // Each refused character yields the message with the name and kInvalidTail. Passing true as the
  // last argument skips the check and adds the variable anyway.
  for (const char* name : {"a;b", "a$", "'a", "a\"", "{a", "a}"}) {
    clsMultiVar set;
    EXPECT_EQ(std::string("Invalid Variable Name: ") + name + kInvalidTail,
              Utf8(set.AddStringVar(name, "x", false)));
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ("", Utf8(set.AddStringVar(name, "x", true)));  // skip-name-check adds it
    EXPECT_EQ(1u, set.Count());
  }
  clsMultiVar set;
  EXPECT_EQ("", Utf8(set.AddStringVar(" a b ", "x", false)));  // inner blanks are allowed
  // The stored name is trimmed to "a b"; the inner blank stays.
  EXPECT_EQ("a b", Utf8(set.begin()->GetName()));
  // With true, CheckVarName also looks for a duplicate, ignoring case, and echoes the name
  // untrimmed. With false only characters are checked. An empty name passes both checks.
  EXPECT_EQ("Duplicate Variable Name: A B ", Utf8(set.CheckVarName("A B ", true)));
  EXPECT_EQ("", Utf8(set.CheckVarName("A B ", false)));
  EXPECT_EQ("", Utf8(set.CheckVarName("", true)));
  // Adding does not look for duplicates.
  EXPECT_EQ("", Utf8(set.AddIntegerVar("a b", 1L, false)));

  // A name set directly keeps its blanks. AddVar checks the trimmed name, but it stores the name
  // as it was set.
  clsSingleVar loose;
  loose.SetName(" bad;name ");
  EXPECT_EQ(std::string("Invalid Variable Name: bad;name") + kInvalidTail, Utf8(set.AddVar(&loose, false)));
  // A null variable is refused with its own message.
  EXPECT_EQ("Variable Value is NULL.", Utf8(set.AddVar(static_cast<const clsSingleVar*>(nullptr), false)));
  EXPECT_EQ("", Utf8(set.AddVar(&loose, true)));
  EXPECT_EQ(" bad;name ", Utf8(std::prev(set.end())->GetName()));  // the name as stored
}

TEST(NamedValues, RenameAndRemove) {
  clsMultiVar set;
  set.AddStringVar("abc", "1", false);
  set.AddStringVar("", "unnamed", false);
  // With true, a new name that matches an existing one ignoring case is refused, even when it is
  // the variable being renamed. With false the rename happens and the new name is trimmed.
  EXPECT_EQ("There is already a variable named ABC.", Utf8(set.RenameVar("abc", "ABC", true)));
  EXPECT_EQ("abc", Utf8(set.begin()->GetName()));
  EXPECT_EQ("", Utf8(set.RenameVar("abc", " ABC ", false)));
  EXPECT_EQ("ABC", Utf8(set.begin()->GetName()));
  EXPECT_EQ("A variable named nope was not found.", Utf8(set.RenameVar("nope", "x", true)));

  // Removing by a blank name removes nothing, even though HasVar("") still finds the unnamed
  // variable.
  set.RemoveVar("   ");
  EXPECT_EQ(2u, set.Count());
  EXPECT_TRUE(set.HasVar(""));
  // Removing by iterator returns the element that followed, here the new begin.
  clsMultiVar::iterator after = set.RemoveVar(set.begin());
  EXPECT_EQ(":1:unnamed", Describe(set));
  EXPECT_EQ(set.begin(), after);
}

TEST(NamedValues, NullArraysAndListsAndHandOver) {
  clsMultiVar set;
  // The fourth argument is take. A null array is never added, and neither is a null list with
  // take; a null list without take adds a variable holding an empty list.
  EXPECT_EQ("", Utf8(set.AddArrayVar("a", static_cast<clsMultiVar*>(nullptr), false, false)));
  EXPECT_EQ("", Utf8(set.AddListVar("b", static_cast<UniStringList*>(nullptr), false, true)));
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ("", Utf8(set.AddListVar("c", static_cast<UniStringList*>(nullptr), false, false)));
  ASSERT_EQ(1u, set.Count());
  ASSERT_NE(nullptr, set.begin()->GetListValue());
  EXPECT_EQ(0u, set.begin()->GetListValue()->Count());

  // With take the very objects become the new elements' own.
  auto* array = new clsMultiVar;
  array->AddIntegerVar("x", 1L, false);
  auto* list = new UniStringList(Items({"p", "q"}));
  set.AddArrayVar("arr", array, false, true);
  set.AddListVar("lst", list, false, true);
  clsMultiVar::iterator it;
  ASSERT_TRUE(set.GetVar("arr", it));
  EXPECT_EQ(array, it->GetArrayValue());
  ASSERT_TRUE(set.GetVar("lst", it));
  EXPECT_EQ(list, it->GetListValue());

  // Without take the element holds a copy.
  clsMultiVar source;
  source.AddIntegerVar("y", 2L, false);
  set.AddArrayVar("copy", &source, false, false);
  ASSERT_TRUE(set.GetVar("copy", it));
  EXPECT_NE(&source, it->GetArrayValue());
  // An array prints as braces around name=value pairs.
  EXPECT_EQ("{y=2}", Utf8(it->GetValue_AsString()));

  // A list variable that holds no list, or one empty item, is empty.
  clsMultiVar lists;
  // SetListVar with a null list and take creates a list-typed variable holding no list, which
  // prints as empty text.
  EXPECT_EQ("", Utf8(lists.SetListVar("n", nullptr, true)));
  EXPECT_EQ(pvtList, lists.begin()->GetType());
  EXPECT_EQ(nullptr, lists.begin()->GetListValue());
  EXPECT_EQ("", Utf8(lists.begin()->GetValue_AsString()));
  EXPECT_TRUE(lists.begin()->IsEmpty());
  lists.AddListVar("e", new UniStringList(Items({""})), false, true);
  EXPECT_TRUE(std::next(lists.begin())->IsEmpty());
}

TEST(NamedValues, DetachingAList) {
  clsSingleVar variable;
  variable.SetName("v");
  UniStringList items = Items({"a", "b"});
  variable.SetListValue(&items, false);
  // Detaching hands the list to the caller, who frees it here through unique_ptr. The variable
  // drops to the empty type but keeps its name, and a second detach yields null.
  std::unique_ptr<UniStringList> detached(variable.GetListValue(true));
  ASSERT_TRUE(detached);
  EXPECT_EQ(2u, detached->Count());
  EXPECT_EQ(pvtEmpty, variable.GetType());
  EXPECT_EQ("v", Utf8(variable.GetName()));
  EXPECT_EQ(nullptr, variable.GetListValue(true));
}

TEST(NamedValues, SettingAVariablesOwnListKeepsIt) {
  clsMultiVar set;
  set.AddListVar("l", UniString("a\rb"), false);
  clsMultiVar::iterator it = set.begin();
  UniStringList* own = it->GetListValue();

  // Passing a variable's own list back with take keeps the same pointer, and the name takes the
  // new spelling "L". Describe prints list items joined by an escaped \r.
  EXPECT_EQ("", Utf8(set.SetListVar("L", own, true)));
  EXPECT_EQ(own, set.begin()->GetListValue());
  EXPECT_EQ("L:6:a\\rb", Describe(set));

  // Without take, the contents of its own list must survive the set.
  EXPECT_EQ("", Utf8(set.SetListVar("l", own, false)));
  EXPECT_EQ("l:6:a\\rb", Describe(set));

  clsSingleVar variable;
  variable.SetListValue(new UniStringList(Items({"x"})), true);
  UniStringList* mine = variable.GetListValue();
  variable.SetListValue(mine, true);
  EXPECT_EQ(mine, variable.GetListValue());
  variable.SetListValue(mine, false);
  EXPECT_EQ("x", Utf8(variable.GetValue_AsString()));
}

TEST(NamedValues, SetListVarForms) {
  clsMultiVar set;
  set.AddStringVar("t", "text", false);
  // The text "a\r\nb" gives the same items a and b as "a\rb", with the newline not kept. Setting a
  // list from text, or text from a list, changes each variable in place.
  set.SetListVar("t", UniString("a\r\nb"));
  UniStringList items = Items({"c", "d", "e"});
  set.SetListVar("u", &items, false);
  set.SetListVar("u", UniString("f"));
  set.SetListVar("w", new UniStringList(Items({"g"})), true);
  EXPECT_EQ("t:6:a\\rb | u:6:f | w:6:g", Describe(set));
  set.SetListVar("t", &items, false);
  EXPECT_EQ("t:6:c\\rd\\re | u:6:f | w:6:g", Describe(set));
}

TEST(NamedValues, CopiesAreDeep) {
  clsMultiVar inner;
  inner.AddIntegerVar("x", 1L, false);
  inner.AddListVar("l", UniString("p\rq"), false);
  clsMultiVar set;
  set.AddArrayVar("arr", &inner, false, false);

  // The copy constructor duplicates the nested array and its lists, so removing and adding through
  // the copy leaves the original unchanged.
  clsSingleVar copy(*set.begin());
  copy.GetArrayValue()->RemoveVar("x");
  copy.GetArrayValue()->begin()->GetListValue()->Add("r");
  EXPECT_EQ("{x=1; l=p\rq}", Utf8(set.begin()->GetValue_AsString()));
  EXPECT_EQ("{l=p\rq\rr}", Utf8(copy.GetValue_AsString()));

  clsMultiVar assigned;
  assigned.AddStringVar("old", "gone", false);
  // Assign drops the old contents and copies deeply; clearing the copy's array leaves set intact.
  // Assigning nullptr empties the set.
  assigned.Assign(&set);
  assigned.begin()->GetArrayValue()->Clear();
  EXPECT_EQ("arr:5:{x=1; l=p\\rq}", Describe(set));
  assigned.Assign(nullptr);
  EXPECT_TRUE(assigned.IsEmpty());

  // A variable assigned an element of its own array.
  clsSingleVar nested = *set.begin();
  // The result must equal the inner element, even though that element lives inside the value being
  // replaced.
  nested = *nested.GetArrayValue()->begin();
  EXPECT_EQ("x:2:1", Utf8(nested.GetName()) + ":" + std::to_string(nested.GetType()) + ":" +
                         Utf8(nested.GetValue_AsString()));
  // A set assigned the array of its own first element.
  clsMultiVar outer = set;
  // Likewise, the source array belongs to the set's own first element.
  outer = *outer.begin()->GetArrayValue();
  EXPECT_EQ("x:2:1 | l:6:p\\rq", Describe(outer));
}

TEST(NamedValues, ClearKeepsTheDateTimeAndEmptinessByType) {
  clsSingleVar variable;
  variable.SetName("n");
  clsDateTime when;
  when.SetAsSeconds(1000);
  variable.SetDateTimeValue(&when);
  EXPECT_FALSE(variable.IsEmpty());
  // Clear(false) resets the type to empty but keeps the name and the stored date-time.
  variable.Clear(false);
  EXPECT_EQ(pvtEmpty, variable.GetType());
  EXPECT_EQ(1000UL, variable.GetDateTimeValue().GetAsSeconds());
  EXPECT_EQ("n", Utf8(variable.GetName()));
  variable.SetDateTimeValue(nullptr);  // keeps the field
  EXPECT_EQ(1000UL, variable.GetDateTimeValue().GetAsSeconds());
  // Clear(true) also clears the name.
  variable.Clear(true);
  EXPECT_EQ("", Utf8(variable.GetName()));
  // A fresh variable's date-time equals a default clsDateTime.
  EXPECT_EQ(clsDateTime().GetAsSeconds(), clsSingleVar().GetDateTimeValue().GetAsSeconds());

  struct Case {
    std::function<void(clsSingleVar&)> set;
    bool empty;
  };
  // Empty means an empty or null string, a zero integer or float, or a missing list. A single
  // blank, a negative number, a nonzero float, and any date-time, even a default one, are not
  // empty.
  const Case cases[] = {
      {[](clsSingleVar&) {}, true},
      {[](clsSingleVar& v) { v.SetStringValue(UniString("")); }, true},
      {[](clsSingleVar& v) { v.SetStringValue(static_cast<const UniString*>(nullptr)); }, true},
      {[](clsSingleVar& v) { v.SetStringValue(UniString(" ")); }, false},
      {[](clsSingleVar& v) { v.SetIntegerValue(0); }, true},
      {[](clsSingleVar& v) { v.SetIntegerValue(-1); }, false},
      {[](clsSingleVar& v) { v.SetFloatValue(0.0); }, true},
      {[](clsSingleVar& v) { v.SetFloatValue(0.1); }, false},
      {[](clsSingleVar& v) { v.SetListValue(nullptr, false); }, true},
      {[](clsSingleVar& v) { v.SetListValue(nullptr, true); }, true},  // type 0
      {[](clsSingleVar& v) { v.SetDateTimeValue(clsDateTime()); }, false},
  };
  // A fresh variable for each case; the index is printed on failure.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    clsSingleVar v;
    cases[i].set(v);
    EXPECT_EQ(cases[i].empty, v.IsEmpty()) << "case " << i;
  }
}

}  // namespace
