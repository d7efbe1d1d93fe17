// The translation library binding, the language files the setup reads, the language list and the names the
// language download accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "TestSupport.h"
#include "app/SetupApp.h"
#include "localization/DownloadNames.h"
#include "localization/DownloadServer.h"
#include "localization/FormatCheck.h"
#include "localization/InstalledLanguage.h"
#include "localization/LanguageDownload.h"
#include "localization/LanguageFiles.h"
#include "localization/LanguageList.h"
#include "localization/Localization.h"
#include "localization/PluralForm.h"
#include "localization/Translation.h"
#include "components/ProgramGroupContent.h"
#include "localization/Translator.h"
#include "resources/resource.h"
#include "ui/PageRunner.h"
#include "ui/WizardPages.h"
#include "app/StartUp.h"
#include "Robot.h"
#include "ui/ResourceStrings.h"

namespace {

std::wstring SampleLanguage(const wchar_t* language) {
  return BuiltDistribution() + L"Translation\\Quellsafe\\" + language + L"\\setup.exe.txt";
}

std::wstring LibraryFolder() { return BuiltDistribution() + L"Program Files\\"; }

// A language file in UTF-8 with the given lines.
void WriteLanguage(const std::wstring& path, const std::string& lines) {
  // The path's folders may not exist yet. The three bytes put in front of the lines are the UTF-8
  // byte order mark. A failed ASSERT leaves this helper but not the test that called it.
  MakeFolders(path);
  ASSERT_TRUE(WriteTextFile(path, "\xEF\xBB\xBF" + lines));
}

// Sources with printf specifiers need the same ones in the same order, since the arguments are
// taken off in turn; with positional marks the order is free. "Error in %1 %2" with "Fehler %1 %3"
// fails because 2 is lacking, and "%2 %1 %3" passes because 1 to 3 are all there.
TEST(TranslationFormatCheck, KeepsThePlaceholdersOfTheEnglishText) {
  struct Case {
    const char* source;
    const wchar_t* translation;
    bool passes;
  } cases[] = {
      {"Copy %s of %d", L"%d von %s", false},                    // same specifiers in another order
      {"Copy %s of %d", L"Kopie %s von %d", true},
      {"Error in %1 %2 of %3", L"%2 %1 %3", true},              // positional, any order
      {"Error in %1 %2", L"Fehler %1", false},                   // one missing
      {"Error in %1 %2", L"Fehler %1 %3", false},                // a gap counts as none
      {"Rate 50%", L"anything %s %d", true},                      // a source ending in % always passes
      {"No placeholder", L"Kein %s", false},
      {"Value %s", L"Wert", false},
      {"No placeholder", L"Kein Platzhalter", true},
      {"100%% done %s", L"%s zu 100%% fertig", true},            // %% is no specifier
      {"File %s", L"Datei %s und %s", false},                     // the translation asks for more
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranslationFormatsMatch(c.source, c.translation), c.passes) << c.source << " / " << std::string(
        c.translation, c.translation + lstrlenW(c.translation));
}

// 1049 is Russian, with three forms: 1 and 21 give form 0, 3 gives 1, and 0, 5, 11 and 25 give 2,
// so 11 does not follow its last digit. With the flag set the table expects 0 for count 0 and 1
// for counts 1 and 20, in place of the locale's rule: Russian 1 moves from form 0 to form 1.
TEST(TranslationPluralForm, FollowsTheLanguagesRule) {
  struct Case {
    unsigned locale;
    int count;
    bool flag;
    int form;
  } cases[] = {
      {0, 0, false, 1},    {0, 1, false, 0},    {0, 2, false, 1},    {0, 1, true, 1},     {0, 0, true, 0},
      {1031, 5, false, 1}, {1049, 1, false, 0}, {1049, 3, false, 1}, {1049, 5, false, 2}, {1049, 21, false, 0},
      {1049, 25, false, 2}, {1049, 0, false, 2}, {1049, 1, true, 1},  {1049, 20, true, 1}, {1049, 11, false, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PluralFormFor(c.locale, c.count, c.flag), c.form) << c.locale << " " << c.count << " " << c.flag;
}

TEST(LanguageFiles, ReadTheLocaleNumberInHexAndDecimalForm) {
  struct Case {
    const wchar_t* rest;
    unsigned number;
  } cases[] = {{L" = \"0x0407\"", 0x407}, {L"=\"0x407\"", 0x407}, {L" = \"1031\"", 1031}, {L"=1031", 1031},
               {L" = 0x040D", 0x40D}};
  // The parser gets the rest of the line after the key, so the equals sign, blanks and optional
  // quotes are its own work. 0x407 is 4 * 256 + 7 = 1031, so the first four cases name the same
  // locale in both notations.
  for (const Case& c : cases) {
    unsigned number = 0;
    EXPECT_TRUE(ParseLocaleNumber(c.rest, &number));
    EXPECT_EQ(number, c.number);
  }
  unsigned number = 0;
  EXPECT_FALSE(ParseLocaleNumber(L" = \"German\"", &number));
}

TEST(LanguageFiles, TakeTheNativeNameBeforeTheKeys) {
  ScratchFolder folder;
  wchar_t name[kLanguageNameChars + 1];
  // The comment line is written after the key here, so taking it shows that it wins by its kind
  // and not by its place in the file.
  WriteLanguage(folder.Path() + L"a.txt", "\"LANGUAGE_NAME_NEUTRAL\" = \"German\"\r\n// NativeName = Deutsch\r\n");
  ASSERT_TRUE(ReadLanguageDisplayName((folder.Path() + L"a.txt").c_str(), name));
  EXPECT_STREQ(name, L"Deutsch");
  WriteLanguage(folder.Path() + L"b.txt", "\"LANGUAGE_NAME_NATIVE\" = \"Deutsch\"\r\n\"LANGUAGE_NAME_NEUTRAL\" = \"German\"\r\n");
  ASSERT_TRUE(ReadLanguageDisplayName((folder.Path() + L"b.txt").c_str(), name));
  EXPECT_STREQ(name, L"German");
  WriteLanguage(folder.Path() + L"c.txt", "\"Cancel\" = \"Abbrechen\"\r\n");
  EXPECT_FALSE(ReadLanguageDisplayName((folder.Path() + L"c.txt").c_str(), name));
  // A name of more than 256 characters is refused.
  WriteLanguage(folder.Path() + L"d.txt", "\"LANGUAGE_NAME_NEUTRAL\" = \"" + std::string(257, 'x') + "\"\r\n");
  EXPECT_FALSE(ReadLanguageDisplayName((folder.Path() + L"d.txt").c_str(), name));
  WriteLanguage(folder.Path() + L"e.txt", "\"LANGUAGE_NAME_NEUTRAL\" = \"" + std::string(256, 'x') + "\"\r\n");
  EXPECT_TRUE(ReadLanguageDisplayName((folder.Path() + L"e.txt").c_str(), name));
}

TEST(LanguageList, ListsEachFolderOnceFromTheSetupsOwnFile) {
  ScratchFolder root;
  WriteLanguage(root.Path() + L"German\\setup.exe.txt", "// NativeName = Deutsch\r\n");
  WriteLanguage(root.Path() + L"German\\langFile.txt", "// NativeName = Deutsch (Programme)\r\n");
  // The literal is split after \xA7 because a hex escape takes in every hex digit that follows,
  // and the a of "ais" is one.
  WriteLanguage(root.Path() + L"Europe\\French\\langFile.txt", "// NativeName = Fran\xC3\xA7" "ais\r\n");
  // A file without a display name is left out of the list. German holds two files but counts once,
  // through setup.exe.txt, and French is found one folder deeper by its langFile.txt, which makes
  // two entries.
  WriteLanguage(root.Path() + L"Broken\\setup.exe.txt", "\"Cancel\" = \"Annuler\"\r\n");
  LanguageList list;
  ASSERT_TRUE(ScanLanguageFolder(list, root.Path().c_str(), L"setup.exe"));
  ASSERT_EQ(list.Count(), 2);
  for (int i = 0; i < list.Count(); ++i) {
    const std::wstring name = list.At(i).name;
    if (name == L"Deutsch") {
      EXPECT_EQ(std::wstring(list.At(i).path), root.Path() + L"German\\setup.exe.txt");
      EXPECT_STREQ(list.At(i).relativeFolder, L"German\\");
    } else {
      EXPECT_EQ(name, L"Fran\u00E7ais");
      EXPECT_STREQ(list.At(i).relativeFolder, L"Europe\\French\\");
    }
  }
}

TEST(LanguageList, HoldsAtMostAHundredLanguages) {
  ScratchFolder root;
  for (int i = 0; i < 120; ++i)
    WriteLanguage(root.Path() + L"L" + std::to_wstring(i) + L"\\langFile.txt",
                  "// NativeName = Language " + std::to_string(i) + "\r\n");
  LanguageList list;
  ScanLanguageFolder(list, root.Path().c_str(), L"setup.exe");
  EXPECT_EQ(list.Count(), 100);
}

TEST(LanguageList, DefaultLanguageFollowsTheLocaleInEitherForm) {
  const std::string hex = "// NativeName = Hex\r\n\"LANGUAGE_LOCALE_NUMBER\" = \"0x0407\"\r\n";
  const std::string dec = "// NativeName = Dec\r\n\"LANGUAGE_LOCALE_NUMBER\" = \"1031\"\r\n";
  // Two German files, each form once first and once last: only a search from the last entry that reads both
  // forms picks the later one both times.
  for (const bool hexFirst : {true, false}) {
    ScratchFolder root;
    WriteLanguage(root.Path() + L"A\\langFile.txt", hexFirst ? hex : dec);
    WriteLanguage(root.Path() + L"B\\langFile.txt", "// NativeName = Hebrew\r\n\"LANGUAGE_LOCALE_NUMBER\" = \"1037\"\r\n");
    WriteLanguage(root.Path() + L"C\\langFile.txt", hexFirst ? dec : hex);
    LanguageList list;
    ScanLanguageFolder(list, root.Path().c_str(), L"setup.exe");
    ASSERT_EQ(list.Count(), 3);
    // Language indexes count from 1, because 0 stands for English: entry i of the list has index i
    // + 1. The last German one is worked out from the list as scanned, so the test does not rely
    // on folder order.
    int lastGerman = 0;
    for (int i = 0; i < list.Count(); ++i)
      if (std::wstring(list.At(i).name) != L"Hebrew") lastGerman = i + 1;
    EXPECT_EQ(LanguageIndexForLocale(list, 0x407), lastGerman) << "hex first: " << hexFirst;
    EXPECT_STREQ(list.At(LanguageIndexForLocale(list, 1037) - 1).name, L"Hebrew");
    EXPECT_EQ(LanguageIndexForLocale(list, 0x409), 0);
    EXPECT_EQ(LanguageIndexForName(list, L"Hebrew"), LanguageIndexForLocale(list, 1037));
  }
}

// The Welcome page's language box as the distribution and the system allow it: on NT without "Translation" only
// English and the download entry; on Windows 98 no box at all, whatever the distribution holds, and English texts.
TEST(WelcomeLanguages, FollowTheDistributionAndTheSystem) {
  ScratchFolder bare;
  ASSERT_TRUE(MakeDistribution(bare.Path(), true, false));
  struct Case {
    const char* label;
    std::wstring source;
    bool win98;
    const wchar_t* box;  // the language box as shown; nullptr: not shown
  };
  const Case cases[] = {
      {"NT, no Translation folder", bare.Path(), false, L"1028{English,Download list...}@0"},
      {"Windows 98, with translations", BuiltDistribution(), true, nullptr},
  };
  for (const Case& c : cases) {
    CSetupApp app((c.source + L"setup.exe").c_str());
    if (c.win98) {
      // The system flags are set by hand after construction and before PrepareApplication, so that
      // the start-up and the page act as on Windows 98 whatever system runs the test.
      app.isNT = app.isWin2000OrLater = app.isWinXPOrLater = app.isVistaOrLater = false;
      app.isWin9x = true;
    }
    g_setup = SetupState{};
    g_setup.app = &app;
    g_setup.languageInstance = GetModuleHandleW(nullptr);
    PrepareApplication(app);
    Robot robot;
    // The robot answers the page with Next, which is why RunWelcomePage returns IDC_NEXT. It is
    // set up before the page opens, because the page holds this thread until it closes.
    robot.Then(Step::Dialog(IDC_NEXT).Press(IDC_NEXT));
    robot.StartInProcess();
    EXPECT_EQ(RunWelcomePage(app), IDC_NEXT) << c.label;
    robot.Stop();
    // g_setup points to the local app, so the language is released and the state cleared before
    // app ends with this turn.
    ReleaseLocalization();
    g_setup = SetupState{};
    ASSERT_FALSE(robot.Shown().empty()) << c.label;
    const std::wstring& page = robot.Shown()[0].text;
    if (c.box) {
      EXPECT_NE(page.find(c.box), std::wstring::npos) << c.label << ": " << std::string(page.begin(), page.end());
    } else {
      // 1028 is the id of the language box, so its absence from the page text means that the box
      // is not shown. The index of -1 says that no language was chosen.
      EXPECT_EQ(page.find(L"1028"), std::wstring::npos) << c.label << ": " << std::string(page.begin(), page.end());
      EXPECT_EQ(app.languageIndex, -1) << c.label;
    }
    EXPECT_NE(page.find(L"1=&Next >"), std::wstring::npos) << c.label;  // the built-in English texts
    EXPECT_EQ(robot.Shown()[0].title.find(L"Quellsafe Setup"), 0u) << c.label;
  }
}

TEST(DownloadNames, AcceptOnlyPlainNames) {
  for (const wchar_t* name : {L"German", L"setup.exe.txt", L"Portugu\u00EAs", L"a b", L"v1.2", L"COM10", L"COMx"})
    EXPECT_TRUE(IsPlainDownloadName(name)) << name;
  // Beside paths, this covers names that Windows reads as something else: device names keep their
  // meaning with an extension, as in con.txt, or with a superscript digit, trailing dots and
  // blanks are dropped, C:x is relative to a drive, and x:stream is a second stream of file x.
  for (const wchar_t* name : {L"", L".", L"..", L"../x", L"..\\x", L"a\\b", L"a/b", L"C:x", L"C:", L"x..y",
                              L"CON", L"con.txt", L"NUL", L"COM1", L"lpt9.log", L"AUX", L"a\tb", L"a\x7F",
                              L"name.", L"name ", L"a*b", L"a?b", L"x:stream", L"COM\u00B9", L"lpt\u00B3.txt"})
    EXPECT_FALSE(IsPlainDownloadName(name)) << name;
}

// Downloaded language files are copied into the install folder: a list that names anything but a text file in the
// chosen language's block gets nothing fetched.
TEST(DownloadList, TakesOnlyLanguageFileNames) {
  struct Case {
    const char* block;
    bool taken;
  };
  const Case cases[] = {
      {"setup.exe.txt\nlangFile.txt\n", true}, {"QSWipe.TXT\n", true},     {"setup.exe.txt\nevil.dll\n", false},
      {"QSUnInstall.exe\n", false},            {"readme.txt.exe\n", false}, {".txt\n", false},
      {"notes\n", false},                      {"sub\\x.txt\n", false},
  };
  for (const Case& c : cases) {
    const std::string list = std::string("./German:\n") + c.block + "./Hebrew:\nsetup.exe.txt\n";
    WString names[8];
    int count = 0;
    WString refused;
    EXPECT_EQ(ReadFolderFileNames(reinterpret_cast<const BYTE*>(list.data()), list.size(), L"German", names, 8,
                                  &count, &refused),
              c.taken)
        << c.block;
    EXPECT_EQ(refused.Empty(), c.taken) << c.block;
  }
}

TEST(DownloadServer, ReadsHostAndPort) {
  wchar_t host[kServerHostChars];
  WORD port = 0;
  ASSERT_TRUE(ParseServerAddress(L"127.0.0.1:8123", host, &port));
  EXPECT_STREQ(host, L"127.0.0.1");
  EXPECT_EQ(port, 8123);
  ASSERT_TRUE(ParseServerAddress(kDefaultLanguageServer, host, &port));
  EXPECT_EQ(port, 80);
  // The port has to fit a WORD and not be 0: 65536 would wrap to 0 if it were cut to 16 bits. The
  // last case has a digit followed by a letter.
  for (const wchar_t* bad : {L"", L":80", L"host:0", L"host:65536", L"host:", L"ho st", L"host/path", L"h:1x"})
    EXPECT_FALSE(ParseServerAddress(bad, host, &port)) << bad;
}

TEST(DownloadList, OffersOnlyPlainFolderNames) {
  // Folder lines have the form "./name:" and the lines under them are files. Of the five folder
  // lines three are refused: ../Escape and C:\Windows are paths and CON is a device name, which
  // leaves German and Hebrew.
  const std::string list =
      "./German:\nsetup.exe.txt\nlangFile.txt\n./../Escape:\nsetup.exe.txt\n./C:\\Windows:\nx\n"
      "./Hebrew:\nsetup.exe.txt\nnot a folder line\n./CON:\n";
  DownloadList downloads;
  ReadLanguageFolders(reinterpret_cast<const BYTE*>(list.data()), list.size(), downloads);
  ASSERT_EQ(downloads.count, 2);
  EXPECT_STREQ(downloads.names[0].c_str(), L"German");
  EXPECT_STREQ(downloads.names[1].c_str(), L"Hebrew");
}

// The real library of the distribution, bound by a translator of the test's own.
class TranslatorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(translator_.Bind(LibraryFolder().c_str())); }
  // The default layout belongs to the process. Without this a test that ends with Hebrew active
  // could leave right-to-left windows to the tests after it.
  void TearDown() override {
    translator_.ActivateLanguage(nullptr);
    SetDefaultLayout(false);
  }
  // With check set, a translation whose placeholders differ from those of source is passed over
  // and the source comes back; found then says which of the two it was.
  std::wstring Translate(const char* source, bool check, bool* found = nullptr) {
    wchar_t output[1024];
    translator_.TranslateString(output, 1024, source, 0, check, found);
    return output;
  }
  Translator translator_;
};

TEST_F(TranslatorTest, TranslatesThroughTheActiveLanguage) {
  EXPECT_FALSE(translator_.IsActive());
  EXPECT_EQ(Translate("Cancel", true), L"Cancel");
  ASSERT_TRUE(translator_.ActivateLanguage(SampleLanguage(L"German").c_str()));
  ASSERT_TRUE(translator_.IsActive());
  EXPECT_FALSE(translator_.RightToLeft());
  EXPECT_EQ(translator_.LocaleNumber(), 0x407u);
  bool found = false;
  EXPECT_EQ(Translate("Cancel", true, &found), L"Abbrechen");
  EXPECT_TRUE(found);
  // A text without an entry comes back as it is, with found false, so callers can use the output
  // in either case.
  EXPECT_EQ(Translate("Not in the file", true, &found), L"Not in the file");
  EXPECT_FALSE(found);
  // The trimmed form is found when the text carries blanks around it.
  EXPECT_EQ(Translate("  Cancel", false), L"  Abbrechen");
  // English again: no path, or a missing or empty file.
  ASSERT_TRUE(translator_.ActivateLanguage(L""));
  EXPECT_FALSE(translator_.IsActive());
  EXPECT_EQ(Translate("Cancel", true), L"Cancel");
  // A missing file counts as success and turns the translation off, so the return value alone does
  // not say whether a language is active; IsActive does.
  ASSERT_TRUE(translator_.ActivateLanguage((LibraryFolder() + L"no such file.txt").c_str()));
  EXPECT_FALSE(translator_.IsActive());
}

TEST_F(TranslatorTest, RefusesATranslationWithOtherPlaceholders) {
  ScratchFolder folder;
  const std::wstring path = folder.Path() + L"setup.exe.txt";
  WriteLanguage(path,
                "// NativeName = Test\r\n"
                "\"Copy %s of %d\" = \"%d von %s\"\r\n"
                "\"Error in %1 %2 of %3\" = \"%3: %2 %1\"\r\n"
                "\"Only %1 and %2\" = \"Nur %1\"\r\n");
  ASSERT_TRUE(translator_.ActivateLanguage(path.c_str()));
  bool found = true;
  EXPECT_EQ(Translate("Copy %s of %d", true, &found), L"Copy %s of %d");
  EXPECT_FALSE(found);
  // Without the check the swapped specifiers get through, so a caller that formats with the result
  // must ask for the check.
  EXPECT_EQ(Translate("Copy %s of %d", false), L"%d von %s");
  EXPECT_EQ(Translate("Error in %1 %2 of %3", true), L"%3: %2 %1");
  EXPECT_EQ(Translate("Only %1 and %2", true), L"Only %1 and %2");
}

TEST_F(TranslatorTest, ReadsTheDirectionFromEitherKey) {
  ScratchFolder folder;
  struct Case {
    const char* lines;
    bool rightToLeft;
  } cases[] = {{"\"RightToLeft\" = \"true\"\r\n", true},
               {"\"LANGUAGE_READ_START\" = \"right\"\r\n", true},
               {"\"LANGUAGE_READ_START\" = \"Left\"\r\n", false},
               {"\"RightToLeft\" = \"FALSE\"\r\n\"LANGUAGE_READ_START\" = \"Right\"\r\n", true},
               {"\"Cancel\" = \"x\"\r\n", false}};
  int n = 0;
  // Either key is enough: in the fourth case RightToLeft says FALSE and LANGUAGE_READ_START still
  // turns the direction. "Right" and "right" count the same, and a file with neither key reads
  // left to right.
  for (const Case& c : cases) {
    const std::wstring path = folder.Path() + std::to_wstring(n++) + L".txt";
    WriteLanguage(path, c.lines);
    ASSERT_TRUE(translator_.ActivateLanguage(path.c_str()));
    EXPECT_EQ(translator_.RightToLeft(), c.rightToLeft) << c.lines;
  }
  ASSERT_TRUE(translator_.ActivateLanguage(SampleLanguage(L"Hebrew").c_str()));
  EXPECT_TRUE(translator_.RightToLeft());
  EXPECT_EQ(translator_.LocaleNumber(), 1037u);
}

TEST(TranslatorBinding, FailsWithoutTheLibraryAndAnswersInEnglish) {
  ScratchFolder empty;
  Translator translator;
  // Bind fails here, and the calls after it still have to work on the unbound object: the text
  // comes back in English and TranslateDialog answers -1.
  EXPECT_FALSE(translator.Bind((empty.Path() + L"Program Files\\").c_str()));
  EXPECT_FALSE(translator.ActivateLanguage(SampleLanguage(L"German").c_str()));
  wchar_t output[64];
  translator.TranslateString(output, 64, "Cancel", 0, true, nullptr);
  EXPECT_STREQ(output, L"Cancel");
  EXPECT_EQ(translator.TranslateDialog(GetDesktopWindow(), true), -1);
}

TEST(TranslatorBinding, FindsTheLibraryInTheParentFolder) {
  ScratchFolder root;
  ASSERT_TRUE(CopyFileW((LibraryFolder() + L"langfile2.dll").c_str(), (root.Path() + L"langfile2.dll").c_str(), FALSE));
  Translator translator;
  EXPECT_TRUE(translator.Bind((root.Path() + L"Program Files\\").c_str()));
}

// A whole start-up against a distribution with the sample languages: the dialogs, strings and message boxes
// of the setup in each of them.
class LocalizedSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<CSetupApp>((BuiltDistribution() + L"setup.exe").c_str());
    g_setup = SetupState{};
    g_setup.app = app_.get();
    g_setup.languageInstance = GetModuleHandleW(nullptr);
    lstrcpyW(app_->productName, L"Quellsafe");
    lstrcpyW(app_->makerName, L"Tarvel");
    // Needs the app in g_setup and the names filled in: the language files lie in a folder of
    // Translation that bears the product name.
    CollectTranslations(*app_);
    // InitTranslationSupport may report failure when English is chosen, index 0, which is no error
    // for this set-up.
    ASSERT_TRUE(InitTranslationSupport(*app_) || app_->languageIndex == 0);
  }
  void TearDown() override {
    app_.reset();  // releases the language and the library
    g_setup = SetupState{};
  }
  void Choose(const wchar_t* name) {
    const Localization& state = RunLocalization();
    // An unknown name gives 0, which is also the index of English; the ASSERT below keeps a
    // misspelt name from passing as English.
    const int index = LanguageIndexForName(state.languages, name);
    ASSERT_GT(index, 0) << "no language " << std::string(name, name + lstrlenW(name));
    app_->languageIndex = index;
    ActivateSelectedLanguage(*app_);
  }
  std::unique_ptr<CSetupApp> app_;
};

struct OpenedPage {
  LONG exStyle = 0;
  wchar_t nextCaption[64] = {};
};
OpenedPage g_opened;

// Reads the page on WM_INITDIALOG and ends it at once with 1, the value that RunPage then returns.
// What it reads goes through g_opened, since its own result just tells whether the message was
// handled. The captions expected by the tests require that the page is already translated when
// this message arrives here.
INT_PTR CALLBACK RecordAndClose(HWND page, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  g_opened.exStyle = GetWindowLongW(page, GWL_EXSTYLE);
  GetDlgItemTextW(page, IDC_NEXT, g_opened.nextCaption, 64);
  EndDialog(page, 1);
  return TRUE;
}

TEST_F(LocalizedSetupTest, ListsTheSampleLanguagesAndTranslatesPagesAndStrings) {
  EXPECT_EQ(RunLocalization().languages.Count(), 2);
  Choose(L"Deutsch");
  EXPECT_STREQ(LoadResourceString(g_setup.languageInstance, IDS_ABORT_QUESTION, 0),
               L"M\u00F6chten Sie diese Installation abbrechen?");
  EXPECT_STREQ(FormatResourceString(IDS_FOLDER_NAME, L"C:\\x"), L"Ordnername:\n'C:\\x'\n");
  EXPECT_STREQ(app_->setupTitle, L"Quellsafe-Setup");
  ASSERT_EQ(RunPage(*app_, IDD_READY, RecordAndClose, 0), 1);
  EXPECT_STREQ(g_opened.nextCaption, L"&Starten");
  EXPECT_EQ(g_opened.exStyle & WS_EX_LAYOUTRTL, 0);
  // English again: the built-in texts, left to right.
  app_->languageIndex = 0;
  ActivateSelectedLanguage(*app_);
  EXPECT_FALSE(TranslationActive());
  EXPECT_STREQ(LoadResourceString(g_setup.languageInstance, IDS_ABORT_QUESTION, 0),
               L"Do you want to abort this installation?");
  EXPECT_STREQ(app_->setupTitle, L"Quellsafe Setup");
}

// A translation (perhaps fetched over plain HTTP) whose shortcut names are not plain file names: such a name gives
// way to the English one, so that no link is written outside the group; a plain translated name is kept.
TEST_F(LocalizedSetupTest, ShortcutNamesOfATranslationAreOnlyPlainFileNames) {
  ScratchFolder dist;
  ASSERT_TRUE(CopyFileW((LibraryFolder() + L"langfile2.dll").c_str(), (dist.Path() + L"langfile2.dll").c_str(), FALSE));
  // Three entries would lead a link astray, each in its own way: a path that climbs out of the
  // group, a device name and a name relative to a drive. Four backslashes in the literal put two
  // into the file.
  WriteLanguage(dist.Path() + L"Translation\\Quellsafe\\Hostile\\setup.exe.txt",
                "// NativeName = Hostile\r\n"
                "\"Quellsafe Help\" = \"..\\\\..\\\\Startup\\\\Quellsafe Help\"\r\n"
                "\"Quellsafe Control Panel\" = \"CON\"\r\n"
                "\"QSWipe Help\" = \"C:Hilfe\"\r\n"
                "\"Automatic Update\" = \"Automatische Aktualisierung\"\r\n");
  // Replaces the app that SetUp made, so g_setup and the product name have to be set again before
  // the languages are collected from dist.
  app_ = std::make_unique<CSetupApp>((dist.Path() + L"setup.exe").c_str());
  g_setup.app = app_.get();
  lstrcpyW(app_->productName, L"Quellsafe");
  CollectTranslations(*app_);
  ASSERT_TRUE(InitTranslationSupport(*app_) || app_->languageIndex == 0);
  Choose(L"Hostile");
  ASSERT_TRUE(TranslationActive());
  const struct {
    UINT id;
    const wchar_t* name;
  } cases[] = {{IDS_HELP_SHORTCUT, L"Quellsafe Help"},
               {IDS_CONTROL_PANEL_SHORTCUT, L"Quellsafe Control Panel"},
               {IDS_WIPE_HELP_SHORTCUT, L"QSWipe Help"},
               {IDS_UPDATE_SHORTCUT, L"Automatische Aktualisierung"}};
  for (const auto& c : cases) {
    wchar_t name[kLoadedStringChars];
    ASSERT_TRUE(ShortcutName(c.id, name)) << c.id;
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(LocalizedSetupTest, MirrorsThePagesOfARightToLeftLanguage) {
  Choose(L"\u05E2\u05D1\u05E8\u05D9\u05EA");
  ASSERT_TRUE(TranslationReadsRightToLeft());
  ASSERT_EQ(RunPage(*app_, IDD_READY, RecordAndClose, 0), 1);
  EXPECT_NE(g_opened.exStyle & WS_EX_LAYOUTRTL, 0);
  EXPECT_STREQ(g_opened.nextCaption, L"\u05D4&\u05EA\u05D7\u05DC");
}

// The extended styles of each control of this process's dialog that has `id`, read while it is on screen.
struct ControlStyles {
  int id;
  LONG dialog = 0;
  LONG control = 0;
};
// EnumWindows hands over the top-level windows of other processes too, so those are skipped before
// the id is tried. FALSE ends the search at the first match. Without a match both styles stay 0,
// and the test for a mirrored dialog then fails instead of passing on unread values.
BOOL CALLBACK ReadControlStyles(HWND window, LPARAM param) {
  auto* styles = reinterpret_cast<ControlStyles*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  HWND control = process == GetCurrentProcessId() ? GetDlgItem(window, styles->id) : nullptr;
  if (!control) return TRUE;
  styles->dialog = GetWindowLongW(window, GWL_EXSTYLE);
  styles->control = GetWindowLongW(control, GWL_EXSTYLE);
  return FALSE;
}

// Paths and names of the file system keep left-to-right reading order inside the mirrored pages, so that
// "C:\Program Files (x86)\..." reads as the path it is.
TEST_F(LocalizedSetupTest, PathsKeepLeftToRightReadingInAMirroredPage) {
  Choose(L"\u05E2\u05D1\u05E8\u05D9\u05EA");
  ScratchFolder programs;
  lstrcpyW(app_->destinationFolder, L"C:\\Program Files (x86)\\Tarvel\\Quellsafe\\");
  lstrcpyW(app_->programsFolder, programs.Path().c_str());
  lstrcpyW(app_->programGroupName, L"Quellsafe");
  struct Case {
    int marker;  // the page is known by it
    int ids[2];
    INT_PTR (*run)(WizardRun&);
  };
  for (const Case& c : {Case{IDC_DESTINATION, {IDC_DESTINATION, IDC_DESTINATION}, RunDestinationPage},
                        Case{IDC_GROUP_NAME, {IDC_GROUP_NAME, IDC_EXISTING_FOLDERS}, RunProgramFolderPage}}) {
    ControlStyles styles[2] = {{c.ids[0]}, {c.ids[1]}};
    Robot robot;
    robot.onShown = [&styles](const ShownWindow& window) {
      if (window.kind != L"DIALOG") return;
      for (ControlStyles& one : styles) EnumWindows(ReadControlStyles, reinterpret_cast<LPARAM>(&one));
    };
    robot.Then(Step::Dialog(c.marker).Press(IDC_BACK));
    robot.StartInProcess();
    EXPECT_EQ(c.run(*app_), IDC_BACK) << c.marker;
    robot.Stop();
    for (const ControlStyles& one : styles) {
      EXPECT_NE(one.dialog & WS_EX_LAYOUTRTL, 0) << one.id;  // the page is mirrored
      EXPECT_EQ(one.control & WS_EX_RTLREADING, 0) << one.id;
      if (one.id != IDC_EXISTING_FOLDERS) EXPECT_EQ(one.control & WS_EX_LAYOUTRTL, 0) << one.id;  // edit boxes
    }
  }
}

// The texts of a utility's description page as it opens, translated or as built: first, second and third.
INT_PTR CALLBACK OpenDescription(HWND page, UINT message, WPARAM, LPARAM translate) {
  if (message == WM_INITDIALOG && translate) TranslateDialog(page);
  return FALSE;
}
std::vector<std::wstring> DescriptionTexts(UINT id, bool translated) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND page = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), owner, OpenDescription, translated);
  std::vector<std::wstring> texts;
  for (int control : {IDC_DESCRIPTION_FIRST, IDC_DESCRIPTION_SECOND, IDC_DESCRIPTION_THIRD}) {
    wchar_t text[2048] = {};
    if (page) GetDlgItemTextW(page, control, text, 2048);
    texts.push_back(text);
  }
  DestroyWindow(owner);
  return texts;
}

// Every text of every description page has its translation in each sample language.
TEST_F(LocalizedSetupTest, SampleLanguagesTranslateEveryDescriptionText) {
  for (const wchar_t* language : {L"Deutsch", L"\u05E2\u05D1\u05E8\u05D9\u05EA"}) {
    Choose(language);
    for (UINT id : {IDD_PRODUCT_DESCRIPTION, IDD_SWAP_DESCRIPTION, IDD_WIPE_DESCRIPTION, IDD_ARCHIVE_DESCRIPTION,
                    IDD_VOLUME_DESCRIPTION}) {
      const std::vector<std::wstring> english = DescriptionTexts(id, false), translated = DescriptionTexts(id, true);
      ASSERT_FALSE(english[0].empty()) << id;
      for (size_t i = 0; i < english.size(); ++i)
        if (!english[i].empty()) EXPECT_NE(translated[i], english[i]) << "page " << id << ", text " << i + 1;
    }
  }
}

TEST_F(LocalizedSetupTest, UsesALicenseFileOnlyBesideTheLanguageFile) {
  ScratchFolder folder;
  const std::wstring language = folder.Path() + L"Lang\\setup.exe.txt";
  WriteLanguage(folder.Path() + L"Lang\\Lizenz.txt", "Lizenz\r\n");
  // Outside.txt really exists, so the names that climb to it are refused for their place and not
  // for a missing file. Missing.txt covers that case.
  WriteLanguage(folder.Path() + L"Outside.txt", "outside\r\n");
  Translator& translator = RunLocalization().translator;
  wchar_t path[MAX_PATH];
  for (const char* name : {"..\\\\Outside.txt", "../Outside.txt", "C:\\\\Windows\\\\win.ini", "Missing.txt"}) {
    // The license name is taken from the active language, so each name needs the file rewritten
    // and activated again.
    WriteLanguage(language, std::string("\"SETUP_LICENSE_FILE\" = \"") + name + "\"\r\n");
    ASSERT_TRUE(translator.ActivateLanguage(language.c_str()));
    g_setup.translator = &translator;
    EXPECT_FALSE(TranslatedLicenseFile(path, MAX_PATH)) << name;
  }
  WriteLanguage(language, "\"SETUP_LICENSE_FILE\" = \"Lizenz.txt\"\r\n");
  ASSERT_TRUE(translator.ActivateLanguage(language.c_str()));
  ASSERT_TRUE(TranslatedLicenseFile(path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), folder.Path() + L"Lang\\Lizenz.txt");
}

// An upgrade starts in the language the installed programs use: "langfile.txt" of the install folder when no
// folder is recorded, matched by its display name.
TEST_F(LocalizedSetupTest, AnUpgradeTakesTheInstalledLanguage) {
  ScratchFolder installed;
  WriteLanguage(installed.Path() + L"langfile.txt", "// NativeName = \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA\r\n");
  app_->upgrade = true;
  lstrcpyW(app_->destinationFolder, installed.Path().c_str());
  // -1 means not chosen yet, which leaves the choice to CollectTranslations.
  app_->languageIndex = -1;
  wchar_t recorded[MAX_PATH];
  // A recorded folder would be used before langfile.txt of the install folder, so the test cannot
  // say anything on such a machine.
  if (FindInstalledLanguageFile(app_->productName, recorded, MAX_PATH)) GTEST_SKIP() << "a language is recorded here";
  CollectTranslations(*app_);
  ASSERT_GT(app_->languageIndex, 0);
  EXPECT_STREQ(RunLocalization().languages.At(app_->languageIndex - 1).name, L"\u05E2\u05D1\u05E8\u05D9\u05EA");
}

// The installed programs' language is found through "TranslationFolder" of the current user, else the machine.
TEST(InstalledLanguage, FollowsTheRecordedTranslationFolder) {
  ScratchFolder folder;
  CSetupApp app;
  // The state is copied and put back at the end, since g_setup would otherwise keep a pointer to
  // the local app.
  SetupState saved = g_setup;
  g_setup.app = &app;
  lstrcpyW(app.makerName, L"Tarvel");
  lstrcpyW(app.productName, L"Quellsafe");
  const std::wstring key = L"SOFTWARE\\Tarvel\\QSTestProgram";
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  const std::wstring value = folder.Path() + L"German";  // without its backslash
  // The size of a REG_SZ value is in bytes and includes the terminator: a path of 20 characters
  // gives (20 + 1) * 2 = 42.
  RegSetValueExW(handle, L"TranslationFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  wchar_t path[MAX_PATH];
  EXPECT_FALSE(FindInstalledLanguageFile(L"QSTestProgram.exe", path, MAX_PATH));  // no file there yet
  WriteLanguage(folder.Path() + L"German\\langfile.txt", "// NativeName = Deutsch\r\n");
  ASSERT_TRUE(FindInstalledLanguageFile(L"QSTestProgram.exe", path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), folder.Path() + L"German\\langfile.txt");
  // With both files present the one named after the program comes before langfile.txt. The .exe is
  // taken off for the registry key as well as for the file name.
  WriteLanguage(folder.Path() + L"German\\QSTestProgram.txt", "// NativeName = Deutsch\r\n");
  ASSERT_TRUE(FindInstalledLanguageFile(L"QSTestProgram.exe", path, MAX_PATH));
  EXPECT_EQ(std::wstring(path), folder.Path() + L"German\\QSTestProgram.txt");
  RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  g_setup = saved;
}

}  // namespace
