// Owners and access lists of an install folder and of the folders above it, as the setup judges them before it
// installs into a folder that is already there.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include "TestSupport.h"
#include "platform/FolderTrust.h"

namespace {

#define TI L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"

struct FolderCase {
  const wchar_t* descriptor;
  bool installFolder;  // may be installed into
  bool ancestor;       // may lie above an install folder
};

}  // namespace

TEST(FolderTrust, OnlyAdministratorsChangeTheFolderAndWhatItPassesOn) {
  const FolderCase cases[] = {
      // as the setup makes its folders
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", true, true},
      // Program Files (Windows 7): the maker of a file gets full control of it, users read
      {L"O:" TI L"D:P(A;;FA;;;" TI L")(A;CIIO;GA;;;" TI L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)"
       L"(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
       true, true},
      // the drive root: authenticated users add folders, and pass "modify" on to what they make
      {L"O:" TI L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)",
       false, true},
      // a folder an administrator made in the drive root: it inherited "modify" for authenticated users
      {L"O:BAD:AI(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)"
       L"(A;ID;0x1200a9;;;BU)",
       false, false},
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x1200a9;;;BU)(A;OIIO;FW;;;BU)", false, true},  // new files writable by users
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x1200a9;;;BU)(A;;0x4;;;BU)", false, true},     // users add folders
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x40;;;BU)", false, false},                     // users delete what it holds
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;SD;;;IU)", false, false},                       // users rename it
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;WD;;;AU)", false, false},                       // users change its list
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FRFX;;;WD)", true, true},                   // everyone reads
      {L"O:BAD:P(A;OICI;FA;;;BA)(D;OICI;FA;;;WD)", true, true},                     // a denial gives nothing
      {L"O:BUD:P(A;OICI;FA;;;BA)", false, false},                                   // owned by the users group
      {L"O:BA", false, false},  // no access list (a FAT drive): everyone has every right
  };
  for (const FolderCase& c : cases) {
    const DescriptorFromText descriptor(c.descriptor);
    ASSERT_TRUE(descriptor.Parsed()) << c.descriptor;
    EXPECT_EQ(IsInstallFolderSecurity(descriptor.Owner(), descriptor.Access()), c.installFolder) << c.descriptor;
    EXPECT_EQ(IsAncestorFolderSecurity(descriptor.Owner(), descriptor.Access()), c.ancestor) << c.descriptor;
  }
}
