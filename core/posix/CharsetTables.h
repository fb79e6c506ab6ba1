// The compiled-in charset table resources (generated into CharsetTables.cpp by
// tools/gen_charset_tables.py).
#pragma once

#include <cstddef>

struct stcBuiltinCharsetTable {
  int intResourceID;  // 128 + the charset number
  unsigned char const* bytData;  // big-endian 16-bit words
  size_t intSize;                // in bytes
};

extern const stcBuiltinCharsetTable g_udtBuiltinCharsetTables[];
extern const int g_intBuiltinCharsetTableCount;
