#include "ClassFilterDriver.h"

#include "foundation/FormatW.h"
#include "foundation/TextLayer.h"
#include "platform/SharedCount.h"

ClassFilterDriver JudgeClassFilterDriver(const wchar_t* name, MissingDriverFile missing,
                                         bool (*fileIsThere)(const wchar_t* path)) {
  ClassFilterDriver driver;
  wchar_t system[MAX_PATH];
  const UINT length = Sys::GetSystemDirectoryW(system, MAX_PATH);
  if (!name || !name[0] || length == 0 || length >= MAX_PATH ||
      !FormatFits(driver.file, MAX_PATH, L"%s\\drivers\\%s.sys", system, name)) {
    driver.file[0] = L'\0';
  }
  DWORD count = driver.file[0] ? GetSharedCount(driver.file) : 0;
  if (count == kSharedCountError) count = 0;
  if (missing == MissingDriverFile::CountsNone) {
    if (driver.file[0] && fileIsThere && fileIsThere(driver.file)) {
      if (count == 0) count = 1;
    } else {
      count = 0;
    }
  }
  driver.count = count;
  driver.countedElsewhere = count >= 2;
  return driver;
}
