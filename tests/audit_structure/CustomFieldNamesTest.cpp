// Which custom-field lines make a field: one rule for File Setup, the log
// tables and the mover.
#include <gtest/gtest.h>

#include "audit/structure/OwnNames.h"

namespace {

TEST(CustomFieldNames, ALineNamesNoFieldANamelessOneATakenNameOrAField) {
  const struct {
    const char* line;
    enumCustomFieldLine kind;
    const char* name;
  } cases[] = {
      {"Shelf=1", cflField, "Shelf"},
      {" Shelf =a=b", cflField, "Shelf"},  // cut at the first "=", trimmed
      {"Notes2=1", cflField, "Notes2"},
      {"Notes=1", cflTaken, "Notes"},  // the access log's own field: taken in both logs
      {" field VALUE =1", cflTaken, "field VALUE"},
      {"File Name=1", cflTaken, "File Name"},
      {"Machine Address=", cflTaken, "Machine Address"},
      {"=1", cflNameless, ""},
      {"  =1", cflNameless, ""},
      {"No Equals", cflNoField, ""},
      {"", cflNoField, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    UniString name("stale");
    EXPECT_EQ(CustomFieldLineKind(UniString(c.line), &name), c.kind);
    EXPECT_EQ(name, UniString(c.name));
  }
}

}  // namespace
