// XFileSpec::GenerateFileTypeList: keywords and custom entries of acceptable
// file types turned into the records "description|extensions|type" that the
// open and save dialogs filter and name files with.
#include <vector>

#include "core/DebugLog.h"
#include "files/XFileSpec.h"

namespace {

struct stcFileTypeGroup {
  const char* keywords[7];  // upper case, ended by a null
  const char* record;
};

// Tested in this order; the first group that holds the keyword wins.
const stcFileTypeGroup kFileTypeGroups[] = {
    {{"JPEG", "JPE", "JPG", "JFIF"}, "JPEG Images|.jpg/.jpeg/.jpe/.jfif|JPEG"},
    {{"GIFF", "GIF"}, "GIF Images|.gif|GIFf"},
    {{"PNGF", "PNG"}, "PNG Images|.png|PNGf"},
    {{"BMPF", "BMP"}, "BMP Images|.bmp|BMPf"},
    {{"EPS", "EPI", "EPSF", "EPSI"}, "EPS Files|.eps/.epi/.epsi/.epsf|EPS "},
    {{"PICT", "PICTURE", "PCT"}, "PICT Images|.pct/.pict/.pic|PICT"},
    {{"TIFF", "TIF"}, "TIFF Images|.tif/.tiff|TIFF"},
    {{"8BPS", "PHOTOSHOP", "PSD"}, "Photoshop Images|.psd|8BPS"},
    {{"FPIX", "FLASHPIX", "FPX"}, "FlashPix Images|.fpx|FPix"},
    {{"QTIF", "QUICKTIME", "QUICKTIMEIMAGE", "QT", "QTIMAGE", "QIF"}, "QuickTime Images|.qif/.qtif/.qt/.qti|qtif"},
    {{".SGI", "SGI", "SGIIMAGE"}, "SGI Images|.sgi|.SGI"},
    {{"TPIC", "TARGA", "TARGAIMAGE", "TGA"}, "Targa Images|.tga/.tpic|TPIC"},
    {{"PNTG", "MACPAINT", "MAC"}, "MacPaint Images|.mac|PNTG"},
    {{"PDF", "ACROBAT"}, "Acrobat PDF Files|.pdf|PDF "},
    {{"PICS"}, "PICS Images|.pics|PICS"},
    {{"3DMF", "3DMETAFILE"}, "3DMF Images|.3dmf/.3dm|3DMF"},
    {{"FLC", "FLI", "FLIC"}, "FLIC Animations|.flc/.fli/.flic|FLC "},
    {{"SWFL", "SWF", "SHOCKWAVE"}, "Shockwave Flash|.swf/.swfl|SWFL"},
    {{"QDGX", "QUICKDRAWGX"}, "QuickDraw GX Pictures|.qdgx|qdgx"},
    {{"TXT", "TEXT"}, "Text Files|.txt|TEXT"},
    {{"HTM", "HTML"}, "HTML Files|.htm/.html|MOSS"},
    {{"ALL", "ANY"}, "All Files|.*|"},
};

const char* FindKeywordRecord(const UniString& keyword) {
  for (const stcFileTypeGroup& group : kFileTypeGroups)
    for (const char* const* word = group.keywords; *word; ++word)
      if (keyword == UniString(*word)) return group.record;
  return nullptr;
}

// The extensions of a custom entry: no blanks, "*." as ".", and ",", ";" and
// the backslash as "/". Time in proportion to the length.
UniString CleanExtensions(const UniString& extensions) {
  std::vector<unsigned short> kept;
  kept.reserve(static_cast<size_t>(extensions.Length()));
  const unsigned short* units = extensions.GetBytes();
  for (int i = 0; i < extensions.Length(); ++i)
    if (!UniString::IsBlank(units[i])) kept.push_back(units[i]);
  UniString text;
  if (!kept.empty()) text.Assign(kept.data(), static_cast<int>(kept.size()));
  text = text.StrSub(UniString("*."), UniString("."));
  text = text.StrSub(static_cast<unsigned short>(','), static_cast<unsigned short>('/'));
  text = text.StrSub(static_cast<unsigned short>(';'), static_cast<unsigned short>('/'));
  return text.StrSub(static_cast<unsigned short>('\\'), static_cast<unsigned short>('/'));
}

// A Mac file type of exactly four characters: "????" when none was given,
// otherwise padded with blanks and cut to four.
UniString FourCharType(const UniString& type) {
  if (type.IsEmpty()) return UniString("????");
  return (type + UniString("    ")).Left(4);
}

}  // namespace

// Each entry becomes its record or is dropped. The records are written over
// the list from its start, in order, and what is left behind is cut off at the
// end, so that the list costs time in proportion to its size.
void XFileSpec::GenerateFileTypeList(UniStringList* types) {
  // A list of one empty line is no list of types either: it is emptied below.
  if (!types || types->Count() == 0) return;
  clsFuncDebug trace("XFileSpec::GenerateFileTypeList", dlFull);
  const unsigned short bar = '|';
  unsigned kept = 0;
  for (unsigned index = 0; index < types->Count(); ++index) {
    UniString entry = types->At(index).Trim();
    UniString record;
    if (entry.IsEmpty()) {
      trace.Output(dlWarning, "Removing Empty Type");
      continue;
    }
    const int firstBar = entry.Pos(bar);
    if (firstBar > 0) {
      const UniString description = entry.Left(firstBar - 1).Trim();
      const UniString rest = entry.SubString(firstBar + 1, -1);
      const int secondBar = rest.Pos(bar);
      UniString extensions, type;
      if (secondBar > 0) {
        extensions = rest.Left(secondBar - 1).Trim();
        type = rest.SubString(secondBar + 1, -1).Trim();
      } else {
        extensions = type = rest.Trim();
      }
      if (extensions.IsNotEmpty() || type.IsNotEmpty()) {
        if (extensions.IsNotEmpty()) extensions = CleanExtensions(extensions);
        record = description + "|" + extensions + "|" + FourCharType(type);
      } else {
        entry = description;  // "name||": the description is a keyword
      }
    }
    if (record.IsEmpty()) {
      const UniString keyword = entry.UpperCase();
      if (const char* known = FindKeywordRecord(keyword)) {
        record = UniString(known);
      } else {
        trace.Output(dlWarning, UniString("Unknown File Type: ") + keyword + "; discarding");
        continue;
      }
    }
    *types->IterAt(kept++) = record;
  }
  while (types->Count() > kept) types->Delete(types->Count() - 1);
}
