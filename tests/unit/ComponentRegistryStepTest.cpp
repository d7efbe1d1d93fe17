// The component part of the registry step: the current user's product key comes first, and a refusal to make it
// stops the step before any utility's action.
#include <string>

#include "EngineFixture.h"
#include "log/records/LogRecords.h"
#include "components/ComponentRegistryStep.h"
#include "log/UninstallLog.h"

namespace {

constexpr wchar_t kMakerKey[] = L"SOFTWARE\\Tarvel";
constexpr wchar_t kProductKey[] = L"SOFTWARE\\Tarvel\\Quellsafe";

class ComponentRegistryStepTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A lasting key cannot be made under a volatile one: the product key's creation fails as the system's would.
    RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kMakerKey);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kMakerKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kMakerKey);
    EngineTest::TearDown();
  }
};

TEST_F(ComponentRegistryStepTest, AProductKeyThatCannotBeMadeStopsTheStep) {
  for (bool silent : {true, false}) {
    app_->silent = silent;
    g_setup.quietOperations = silent;
    robot_.AnswerWith(L"UIFuncsions", IDNO);
    WatchMessages();
    EXPECT_FALSE(WriteComponentRegistry()) << silent;
    StopWatching();
    if (silent) {
      EXPECT_TRUE(robot_.Shown().empty()) << Transcript();
    } else {
      ASSERT_EQ(robot_.Shown().size(), 1u) << Transcript();
      const std::wstring& text = robot_.Shown()[0].text;
      EXPECT_EQ(text.rfind(L"Setup::CreateKey\nError in creating Registry Key ( ", 0), 0u) << text;
      EXPECT_NE(text.find(L"Root  : 'HKEY_CURRENT_USER'\nKey   : 'SOFTWARE\\Tarvel\\Quellsafe'"), std::wstring::npos)
          << text;
      EXPECT_EQ(robot_.Shown()[0].buttons, L"Yes,No");
    }
    // No action ran after it: the log holds at most the record of the product key itself, written before the
    // attempt (a record of a key that was never made is simply done at removal).
    if (FileExists(LogPath())) {
      LogContents contents;
      const LogReading reading = ReadLogContents(LogPath().c_str(), false, L"Quellsafe", &contents);
      ASSERT_TRUE(reading == LogReading::Read || reading == LogReading::NotInstallation) << silent;
      for (const LogRecord& record : contents.records)
        if (record.kind != kLogKindText)
          EXPECT_TRUE(lstrcmpiW(record.text, kMakerKey) == 0 || lstrcmpiW(record.text, kProductKey) == 0)
              << record.text;
    }
    DeleteFileW(LogPath().c_str());
  }
}

}  // namespace
