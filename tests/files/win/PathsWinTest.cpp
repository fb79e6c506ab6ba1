// Windows paths: rendering of the element list in styles 0, 3 and 4, the
// volume list behind it, validity of locations and the system's error texts.
#include <windows.h>

#include "core/UniStringList.h"
#include "tests/files/win/WinFileTestSupport.h"

namespace zqvwin {
namespace {

class PathsWin : public WinFileTest {};

// One path and its expected renderings; an empty windows text marks a case checked only in style
// 0.
struct stcRenderCase {
  const char* path;      // parsed
  const char* internal;  // style 0, full
  const char* windows;   // style 3, full
  const char* parent;    // style 3, without the last name
  const char* host;      // style 4, full
};

TEST_F(PathsWin, RendersTheStylesOfALocation) {
  // In the fixture's table C: is "Local Disk" and Z: has no label, so Z renders as "Z"; X: and the
  // "Archive" volume are absent yet keep their names; a slash inside a name becomes %2F internally
  // and "-" in Windows style; a bare root renders as "C:" in full but "C:\" as a parent.
  const stcRenderCase cases[] = {
      {"C:\\Data\\a.txt", "/Volumes/Local Disk/Data/a.txt", "C:\\Data\\a.txt", "C:\\Data", "/C:/Data/a.txt"},
      {"C:\\Data", "/Volumes/Local Disk/Data", "C:\\Data", "C:\\", "/C:/Data"},
      {"C:\\", "/Volumes/Local Disk", "C:", "C:\\", "/C:"},
      {"\\\\srv\\pub\\x.txt", "/Network/srv/pub/x.txt", "\\\\srv\\pub\\x.txt", "\\\\srv\\pub", "//srv/pub/x.txt"},
      {"\\\\srv\\pub", "/Network/srv/pub", "\\\\srv\\pub", "\\\\srv", "//srv/pub"},
      {"\\\\srv", "/Network/srv", "\\\\srv", "\\\\srv", "//srv"},
      {"/Volumes/Archive/Data", "/Volumes/Archive/Data", "Archive:\\Data", "Archive:\\", "/Archive:/Data"},
      {"Z:\\tmp\\50%.txt", "/Volumes/Z/tmp/50%25.txt", "Z:\\tmp\\50%.txt", "Z:\\tmp", "/Z:/tmp/50%25.txt"},
      {"X:\\a\\b", "/Volumes/X/a/b", "X:\\a\\b", "X:\\a", "/X:/a/b"},  // a drive that is not there
      {"filewin:/C:/Data/a.txt", "/Volumes/Local Disk/Data/a.txt", "C:\\Data\\a.txt", "C:\\Data", "/C:/Data/a.txt"},
      {"C:\\a/b", "/Volumes/Local Disk/a%2Fb", "C:\\a-b", "C:\\", "/C:/a%2Fb"},
      {"~\\Docs\\..\\x.txt", "~/Docs/../x.txt", "", "", ""},  // rendered against the test's home below
  };
  for (const stcRenderCase& c : cases) {
    SCOPED_TRACE(c.path);
    // A new location, so the internal rendering sees no cached state.
    XFileSpec fresh = At(Wide(c.path));
    EXPECT_EQ(Utf8(fresh.GetPath(psInternal, true)), c.internal);
    // The home case needs the fixture's root, so the next test checks it.
    if (c.windows[0] == 0) continue;
    // The parent rendered first, then the full path, then the parent from the cache.
    XFileSpec spec = At(Wide(c.path));
    EXPECT_EQ(Utf8(spec.GetPath(psWindows, false)), c.parent);
    EXPECT_EQ(Utf8(spec.GetPath(psWindows, true)), c.windows);
    EXPECT_EQ(Utf8(spec.GetPath(psWindows, false)), c.parent);
    EXPECT_EQ(Utf8(spec.GetPath(psHost, true)), c.host);
  }
}

TEST_F(PathsWin, HomeIsTheParentOfTheDesktop) {
  XFileSpec spec = At(L"~\\Docs\\..\\x.txt");
  // The resolver puts the desktop at m_root\Users\me\Desktop, so home is m_root\Users\me, and
  // "Docs\.." cancels out.
  const std::string home = Utf8(FilePlatform::FromWide(m_root)) + "\\Users\\me";
  EXPECT_EQ(Utf8(spec.GetPath(psWindows, true)), home + "\\x.txt");
  EXPECT_EQ(Utf8(spec.GetPath(psWindows, false)), home);

  // Without a desktop a home location has no path: it never lands on a drive's root.
  FilePlatform::SetFolderResolver([](int, std::wstring*) { return false; });
  XFileSpec lost = At(L"~\\x.txt");
  // Empty rather than a drive root, with the reason in ErrorString.
  EXPECT_EQ(Utf8(lost.GetPath(psWindows, true)), "");
  EXPECT_EQ(Utf8(lost.ErrorString()), "Could not get User's Desktop Folder.");
  EXPECT_FALSE(lost.IsValid(nullptr, nullptr, false));
}

TEST_F(PathsWin, RefusesTheStylesOfOtherPlatforms) {
  XFileSpec spec = At(L"C:\\Data");
  EXPECT_EQ(Utf8(spec.GetPath(psPosix, true)), "");
  EXPECT_EQ(Utf8(spec.ErrorString()), "Cannot return Mac OS X style paths on Windows.");
  EXPECT_EQ(Utf8(spec.GetPath(psMacOS9, true)), "");
  EXPECT_EQ(Utf8(spec.ErrorString()), "Cannot return Mac OS 9 style paths on Windows.");
  // An unknown style gives an empty path and leaves the error text empty.
  EXPECT_EQ(Utf8(spec.GetPath(static_cast<enumPathStyle>(5), true)), "");
  EXPECT_EQ(Utf8(spec.ErrorString()), "");
  // A spec never Set has no path to render.
  XFileSpec none;
  EXPECT_EQ(Utf8(none.GetPath(psWindows, true)), "");
  EXPECT_EQ(Utf8(none.ErrorString()), "A Path has not been defined.");
}

// ------------------------------------------------------------------ volumes

TEST_F(PathsWin, VolumeListFromTheDriveTable) {
  // One drive table and the expected list, each item "label=letter".
  struct stcCase {
    const char* name;
    std::vector<FilePlatform::stcDrive> drives;
    const char* list;  // items joined by ","
  };
  using FilePlatform::dtCdRom;
  using FilePlatform::dtFixed;
  using FilePlatform::dtNoRootDir;
  using FilePlatform::dtRemote;
  using FilePlatform::dtRemovable;
  // The first item is the root volume: C's label, or "C" when there is no C:. An empty label falls
  // back to the letter. The empty CD (size -1) is left out while removable A:, with the same size,
  // is listed. Repeated labels, matched regardless of case and drive type, get " (2)", " (3)", "
  // (4)". B: and the drive without a root are left out. A non-ASCII label comes back in UTF-8.
  const stcCase cases[] = {
      {"floppy, system, empty CD",
       {Drive('A', dtRemovable, L"", -1), Drive('C', dtFixed, L"System"), Drive('D', dtCdRom, L"", -1)},
       "System=C,A=A,System=C"},
      {"same labels",
       {Drive('C', dtFixed, L"Sys"), Drive('D', dtFixed, L"Data"), Drive('E', dtFixed, L"Data"),
        Drive('F', dtRemote, L"Data"), Drive('G', dtFixed, L"data")},
       "Sys=C,Sys=C,Data=D,Data (2)=E,Data (3)=F,data (4)=G"},
      {"no C:, a B: drive, a drive without a root, a CD with a disc, a fixed drive without a label",
       {Drive('B', dtRemovable, L"B"), Drive('D', dtNoRootDir, L"Gone"), Drive('E', dtCdRom, L"Disc"),
        Drive('F', dtFixed, L"")},
       "C=C,Disc=E,F=F"},
      {"labels beyond ASCII", {Drive('C', dtFixed, L"Disque \u00e9t\u00e9 \u65e5\u672c")},
       "Disque \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac=C,Disque \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac=C"},
  };
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseDrives(c.drives);
    UniStringList list;
    // The count returned must be positive, not only the list filled.
    EXPECT_GT(XFileSpec::GetVolumeNames(&list), 0);
    std::string joined;
    // Joined with commas in the order returned.
    for (unsigned i = 0; i < list.Count(); ++i) joined += (i ? "," : "") + Utf8(list.At(i));
    EXPECT_EQ(joined, c.list);
  }
}

TEST_F(PathsWin, VolumeListAndRootNameLiveFifteenSeconds) {
  UniStringList list;
  XFileSpec::GetVolumeNames(&list);
  EXPECT_EQ(Utf8(XFileSpec::GetRootVolumeName()), "Local Disk");
  // Drive-source calls so far; the cached answer must add none.
  const int reads = m_driveReads;
  // Changed in place, not through UseDrives, so only the cache decides when the new label is seen.
  m_drives = {Drive('C', FilePlatform::dtFixed, L"Renamed")};
  // 14 seconds on, the cached list and root name still stand.
  m_now += 14;
  XFileSpec::GetVolumeNames(&list);
  EXPECT_EQ(m_driveReads, reads);
  EXPECT_EQ(Utf8(list.At(0)), "Local Disk=C");
  EXPECT_EQ(Utf8(XFileSpec::GetRootVolumeName()), "Local Disk");
  // At 15 seconds the table is read again and the new label shows.
  m_now += 1;
  XFileSpec::GetVolumeNames(&list);
  EXPECT_EQ(Utf8(list.At(0)), "Renamed=C");
  EXPECT_EQ(Utf8(XFileSpec::GetRootVolumeName()), "Renamed");
  // Without a label the root volume is "C".
  UseDrives({Drive('C', FilePlatform::dtFixed, L"")});
  EXPECT_EQ(Utf8(XFileSpec::GetRootVolumeName()), "C");
}

TEST_F(PathsWin, LiveDrivesOfThisMachine) {
  // The machine's real drives; the loop starts at 1 to skip the root item, and both C and Z must
  // be present.
  FilePlatform::SetDriveSource(nullptr);
  UniStringList list;
  ASSERT_GT(XFileSpec::GetVolumeNames(&list), 0);
  bool c = false, z = false;
  for (unsigned i = 1; i < list.Count(); ++i) {
    const std::string item = Utf8(list.At(i));
    c = c || item.substr(item.size() - 2) == "=C";
    z = z || item.substr(item.size() - 2) == "=Z";
  }
  EXPECT_TRUE(c);
  EXPECT_TRUE(z);
  // A path on drive C: goes through its label and back.
  XFileSpec spec = At(m_root);
  // m_root's path goes through C's label and back unchanged.
  EXPECT_EQ(Utf8(spec.GetPath(psWindows, true)), Utf8(FilePlatform::FromWide(m_root)));
  EXPECT_TRUE(spec.XDirExists(UniString()));
}

TEST_F(PathsWin, SystemFolders) {
  FilePlatform::SetFolderResolver(nullptr);
  XFileSpec temp, items;
  ASSERT_TRUE(temp.FindSysFolder(sfTemporary));
  ASSERT_TRUE(items.FindSysFolder(sfTemporaryItems));
  // sfTemporaryItems resolves to the same folder as sfTemporary.
  EXPECT_EQ(Utf8(temp.GetPath(psWindows, true)), Utf8(items.GetPath(psWindows, true)));
  XFileSpec unknown = At(L"C:\\Data");
  // An unknown folder type fails and leaves the earlier path in place.
  EXPECT_FALSE(unknown.FindSysFolder(static_cast<enumSysFolder>(10)));
  EXPECT_EQ(Utf8(unknown.ErrorString()), "Unknown System Folder Type or Could not get System Folder.");
  EXPECT_EQ(Utf8(unknown.GetPath(psWindows, true)), "C:\\Data");  // kept
  FilePlatform::SetFolderResolver([](int, std::wstring*) { return false; });
  XFileSpec failing;
  EXPECT_FALSE(failing.FindSysFolder(sfDesktop));
  EXPECT_EQ(Utf8(failing.ErrorString()), "Unknown System Folder Type or Could not get System Folder.");
}

// ------------------------------------------------------------------ validity

TEST_F(PathsWin, ValidityOfLocationsAndTheirParents) {
  MakeFolder(L"dir");
  MakeFile(L"f.txt");
  struct stcCase {
    std::wstring path;
    bool exact;
    bool valid, isDir, isFile;
    const char* error;
  };
  // With exact false, a missing last element under an existing folder is valid and neither folder
  // nor file; with exact true it is invalid. An error names where the chain breaks: the file
  // standing as a parent, the topmost missing folder, or on the absent X: drive its first folder
  // "a".
  const stcCase cases[] = {
      {In(L"dir"), true, true, true, false, ""},
      {In(L"f.txt"), true, true, false, true, ""},
      {In(L"dir\\new.txt"), false, true, false, false, ""},
      {In(L"dir\\new.txt"), true, false, false, false, ""},
      {In(L"f.txt\\x\\y"), false, false, false, false, "One of the Parent Folders is not a Folder (it's a File): f.txt"},
      {In(L"f.txt\\x"), false, false, false, false, "Parent Folder is not a Folder (it's a File): f.txt"},
      {In(L"missing\\a\\b"), false, false, false, false, "One of the Parent Folders does not exist: missing"},
      {L"X:\\a\\b\\c", false, false, false, false, "One of the Parent Folders does not exist: a"},
  };
  for (const stcCase& c : cases) {
    SCOPED_TRACE(Utf8(FilePlatform::FromWide(c.path)));
    XFileSpec spec = At(c.path);
    // Both start true, so the test sees IsValid set them false where it should.
    bool isDir = true, isFile = true;
    EXPECT_EQ(spec.IsValid(&isDir, &isFile, c.exact), c.valid);
    EXPECT_EQ(isDir, c.isDir);
    EXPECT_EQ(isFile, c.isFile);
    EXPECT_EQ(Utf8(spec.ErrorString()), c.error);
  }
}

TEST_F(PathsWin, ShareIsConnectedOnceThenTestedWithoutConnecting) {
  std::vector<std::wstring> calls;
  unsigned long answer = ERROR_BAD_NET_NAME;
  // Records each share asked for and answers with the current value of answer.
  FilePlatform::SetShareConnector([&](const std::wstring& remote) {
    calls.push_back(remote);
    return answer;
  });
  XFileSpec spec = At(L"\\\\nosuchserver\\p\u00e9b\\x.txt");
  // The connector is asked once, with the server and share only, not the file.
  EXPECT_FALSE(spec.IsValid(nullptr, nullptr, true));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], L"\\\\nosuchserver\\p\u00e9b");  // the share in full Unicode
  answer = 0;  // the connection works, the path is still not there: one retry only
  EXPECT_FALSE(spec.IsValid(nullptr, nullptr, true));
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_FALSE(spec.IsValid(nullptr, nullptr, true, true));  // no connection asked for
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PathsWin, WinErrorTexts) {
  // Code 0 has its own fixed text.
  EXPECT_EQ(Utf8(XFileSpec::GetWinError(0)), "No Error");
  const std::string notFound = Utf8(XFileSpec::GetWinError(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(notFound.empty());
  EXPECT_EQ(notFound.find("Could not get Win Error"), std::string::npos);
  // The system's text comes without a trailing line end.
  EXPECT_NE(notFound.back(), '\n');
  // A code with no system text gets a fallback that names it in hex.
  EXPECT_EQ(Utf8(XFileSpec::GetWinError(0x2000FFFFu)),
            "Could not get Win Error or Unknown Win Error; ErrorCode: 0x2000FFFF");
  // A code is read when the text is made, whatever a later call left behind.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(Utf8(XFileSpec::GetWinError(ERROR_FILE_NOT_FOUND)), notFound);
}

}  // namespace
}  // namespace zqvwin
