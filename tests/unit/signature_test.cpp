// The installer's own signature: the words for every verdict, the gate's
// policy (unattended or asked; to run or only to extract; a broken chain or
// another fault), and the signer's details as the log shows them.
#include <gtest/gtest.h>

#include "checks/signature_gate.h"
#include "checks/signature_verification.h"
#include "res/string_table.h"
#include "tests/unit/check_fakes.h"
#include "tests/unit/fakes.h"
#include "tests/unit/stub_texts.h"

namespace varnox::checks {
namespace {

// No test hands this path to SignatureGate, yet the gate is expected to verify exactly this file,
// so it has to agree with the program path the fakes report.
const std::wstring kPath = L"C:\\dist\\VarnoxInstaller.exe";

TEST(TrustDescriptionTest, EveryVerdictHasItsWords) {
  struct Case {
    std::uint32_t result;
    std::uint32_t lastError;
    std::wstring expected;
  };
  const Case cases[] = {
      {0, 0, L"The file \"" + kPath + L"\" is signed and the signature was verified.\n"},
      {0x800B0100, 0x800B0100, L"The file \"" + kPath + L"\" is not signed. Error 0x800b0100\n"},
      {0x800B0100, 0x800B0003, L"The file \"" + kPath + L"\" is not signed. Error 0x800b0003\n"},
      {0x800B0100, 0x800B0001, L"The file \"" + kPath + L"\" is not signed. Error 0x800b0001\n"},
      {0x800B0100, 5,
       L"An unknown error occurred trying to verify the signature of the \"" + kPath + L"\" file. Error 0x5\n"},
      {0x800B0111, 0, L"The signature is present, but specifically disallowed.\n"},
      {0x800B0004, 0, L"The signature is present, but not trusted.\n"},
      {0x80092026, 0,
       L"The subject or the publisher wasn't explicitly trusted by the admin and admin policy has disabled user trust. "
       L"No signature, publisher or timestamp errors.\n"},
      {0x800B010A, 0, L"The certificate in the signature cannot be verified.\n"},
      {0x80096010, 0x80096010, L"Error is: 0x80096010.\n"},
  };
  testing::FakeStrings strings;
  const cmdline::BuildConfiguration english(strings);
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeTrustResult({static_cast<std::int32_t>(c.result), c.lastError}, kPath, english), c.expected)
        << std::hex << c.result << " " << c.lastError;
  }
}

class SignatureGateTest : public ::testing::Test, protected testing::FakeAppPlatform {
 protected:
  SignatureGateTest() { strings.entries[IDS_MSG_VERIFY_QUESTION] = testing::StubText(IDS_MSG_VERIFY_QUESTION); }
  ResultCode Gate(bool silent, bool run) {
    cmdline::RunSettings settings;
    settings.m_bSilent = silent;
    settings.m_bRun = run;
    return SignatureGate({process, trust, ui, threading, shown, config, log}, settings);
  }
  std::wstring Log() const { return log.PendingText(); }

  testing::FakeTrust trust;
  cmdline::BuildConfiguration config{strings};
  // The windows' table, in the run's language (English unless a test
  // chooses another).
  cmdline::BuildConfiguration shown{texts};
};

TEST_F(SignatureGateTest, AGoodSignatureGoesOnUnasked) {
  // An interactive run, the kind that would be asked about a bad signature. The fake's verdict is
  // left at its default, which is a good one.
  EXPECT_EQ(Gate(false, true), kOk);
  EXPECT_EQ(trust.verified, std::vector<std::wstring>{kPath});
  EXPECT_EQ(Log(), L"Digital verification: 'The file \"" + kPath + L"\" is signed and the signature was verified.\n'\n");
  EXPECT_TRUE(ui.questions.empty());
}

TEST_F(SignatureGateTest, ABadSignatureIsSettledByTheRunsKind) {
  constexpr std::uint32_t kChaining = 0x800B010A;
  constexpr std::uint32_t kUnsigned = 0x800B0100;
  struct Case {
    bool silent;
    bool run;
    std::uint32_t result;
    bool answerYes;
    ResultCode expected;
    const wchar_t* logTail;
  };
  const Case cases[] = {
      {true, true, kUnsigned, false, kNoSignature, L"Certificate error 800b0100\nNot signed correctly so failing now!\n"},
      {true, true, kChaining, false, kOk, L"Certificate error 800b010a\nIgnore chaining error....\n"},
      {true, false, kUnsigned, false, kOk, L"Certificate error 800b0100\nNot running so extract anyway\n"},
      {true, false, kChaining, false, kOk, L"Certificate error 800b010a\nIgnore chaining error....\n"},
      {false, true, kUnsigned, false, kNoSignature, L"Certificate error 800b0100\nNot signed correctly 800b0100\n"},
      {false, true, kChaining, false, kNoSignature, L"Certificate error 800b010a\nNot signed correctly 800b010a\n"},
      {false, false, kUnsigned, false, kNoSignature, L"Certificate error 800b0100\nNot signed correctly 800b0100\n"},
      {false, false, kChaining, true, kOk, L"Certificate error 800b010a\nNot signed correctly 800b010a\n"},
      {false, true, kUnsigned, true, kOk, L"Certificate error 800b0100\nNot signed correctly 800b0100\n"},
  };
  for (const Case& c : cases) {
    trust.verdict = {static_cast<std::int32_t>(c.result), c.result};
    ui.questions.clear();
    ui.answerYes = c.answerYes;
    threading.drains = 0;
    const std::string name = std::string(c.silent ? "silent" : "interactive") + (c.run ? " run " : " dontrun ") +
                             (c.result == kChaining ? "chaining" : "unsigned");
    EXPECT_EQ(Gate(c.silent, c.run), c.expected) << name;
    EXPECT_TRUE(Log().ends_with(c.logTail)) << name << "\n" << testing::Narrow(Log());
    if (c.silent) {
      EXPECT_TRUE(ui.questions.empty()) << name;
    } else {
      ASSERT_EQ(ui.questions.size(), 1u) << name;
      // The bold line names the product; the text below is the verdict's.
      EXPECT_EQ(ui.questions[0], L"Verification of Quelby failed. Do you wish to continue?|" +
                                     DescribeTrustResult(trust.verdict, kPath, config))
          << name;
      // A "Yes" clears what the question's window left in the queue.
      EXPECT_EQ(threading.drains, c.answerYes ? 1 : 0) << name;
    }
  }
}

// A German or Arabic window shows the verdict in its language, with the
// path and the error number kept in order in Arabic; the log keeps the
// English, byte for byte.
TEST_F(SignatureGateTest, TheWindowShowsTheVerdictTranslatedAndTheLogInEnglish) {
  constexpr std::uint16_t kGerman = 0x0407;
  constexpr std::uint16_t kArabic = 0x0401;
  strings.translations[kGerman] = {
      {IDS_MSG_VERIFY_QUESTION, L"Die Überprüfung von %s ist fehlgeschlagen. Möchten Sie fortfahren?"},
      {IDS_MSG_SIGNATURE_NOT_SIGNED, L"Die Datei \"%s\" ist nicht signiert. Fehler 0x%x"},
      {IDS_MSG_SIGNATURE_CHAIN, L"Das Zertifikat der Signatur kann nicht überprüft werden."}};
  strings.translations[kArabic] = {{IDS_MSG_VERIFY_QUESTION, L"فشل التحقق من %s. هل تريد المتابعة؟"},
                                   {IDS_MSG_SIGNATURE_NOT_SIGNED, L"الملف \"%s\" غير موقّع. الخطأ 0x%x"}};
  const std::wstring lrm = L"\u200E";
  struct Case {
    std::uint16_t language;
    bool rightToLeft;
    std::uint32_t result;
    std::wstring window;
    std::wstring logged;
  };
  const Case cases[] = {
      {kGerman, false, 0x800B0100,
       L"Die Überprüfung von Quelby ist fehlgeschlagen. Möchten Sie fortfahren?|Die Datei \"" + kPath +
           L"\" ist nicht signiert. Fehler 0x800b0100\n",
       L"Digital verification: 'The file \"" + kPath + L"\" is not signed. Error 0x800b0100\n'\n"},
      {kGerman, false, 0x800B010A,
       L"Die Überprüfung von Quelby ist fehlgeschlagen. Möchten Sie fortfahren?|Das Zertifikat der Signatur kann nicht "
       L"überprüft werden.\n",
       L"Digital verification: 'The certificate in the signature cannot be verified.\n'\n"},
      {kArabic, true, 0x800B0100,
       L"فشل التحقق من " + lrm + L"Quelby" + lrm + L". هل تريد المتابعة؟|الملف \"" + lrm + kPath + lrm +
           L"\" غير موقّع. الخطأ 0x" + lrm + L"800b0100" + lrm + L"\n",
       L"Digital verification: 'The file \"" + kPath + L"\" is not signed. Error 0x800b0100\n'\n"},
  };
  for (const Case& c : cases) {
    texts.Use(c.language);
    toolkit::FormatStyle style;
    style.rightToLeft = c.rightToLeft;
    texts.UseStyle(style);
    trust.verdict = {static_cast<std::int32_t>(c.result), c.result};
    ui.questions.clear();
    const std::size_t logStart = Log().size();
    EXPECT_EQ(Gate(false, true), kNoSignature);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], c.window);
    EXPECT_TRUE(Log().substr(logStart).starts_with(c.logged)) << testing::Narrow(Log().substr(logStart));
  }
}

// Checks the log lines written for the signer's details. Each test fills trust.signature with the
// parts it needs, and a part left out shows how its absence is logged.
class SignerDetailsTest : public ::testing::Test, protected testing::FakeAppPlatform {
 protected:
  // What one reading of the details logs.
  std::wstring Logged() {
    // The log keeps growing and some tests read the details more than once, so the length before
    // the call marks where this reading begins.
    const std::size_t start = log.PendingText().size();
    LogSignerDetails(trust, log, kPath);
    return log.PendingText().substr(start);
  }

  testing::FakeTrust trust;
};

TEST_F(SignerDetailsTest, AFullSignatureLogsEveryDetail) {
  platform::ProgramStatement statement;
  statement.programName = L"Quelby Setup";
  // The number is the link's kind and appears at the end of the "switch" line; 1 is a URL. The
  // publisher's address itself is not logged, unlike the one for more information.
  statement.publisherInfo = platform::SignatureLink{1, L"https://publisher.example/"};
  statement.moreInfo = platform::SignatureLink{1, L"https://quelby.example/info"};
  trust.signature.statement = statement;
  // The serial number is stored with its lowest byte first, so 0F A0 01 is logged as 01A00F.
  trust.signature.certificate = platform::SignerCertificate{{0x0F, 0xA0, 0x01}, L"Varnox Test CA", L"Varnox Test"};
  // The whole text is compared character by character, so order, spacing and spelling all count.
  // The statement's lines come first, the summary after them.
  EXPECT_EQ(Logged(),
            L"GetAuthenticodeInformation \n"
            L"GetProgAndPublisherInfo switch 1 1\n"
            L"GetProgAndPublisherInfo switch MoreInfo 1\n"
            L"GetAuthenticodeInformation Fininshed\n"
            L"Digital verification: SubjectName 'Varnox Test'\n"
            L"Digital verification: ProgramName 'Quelby Setup'\n"
            L"Digital verification: MoreInfo    'https://quelby.example/info'\n"
            L"Digital verification: SerialNumber 01A00F\n"
            L"Digital verification: IssuerName 'Varnox Test CA'\n");
  EXPECT_EQ(trust.read, std::vector<std::wstring>{kPath});
}

TEST_F(SignerDetailsTest, MissingPartsShowAsNullAndOnlyUrlsAndFilesKeepTheirText) {
  platform::ProgramStatement statement;
  statement.publisherInfo = platform::SignatureLink{2, L""};  // a moniker carries no text
  trust.signature.statement = statement;
  const std::wstring text = Logged();
  EXPECT_NE(text.find(L"GetProgAndPublisherInfo failed pwszProgramName\n"
                      L"GetProgAndPublisherInfo switch 1 2\n"
                      L"GetProgAndPublisherInfo pMoreInfo = null\n"),
            std::wstring::npos);
  // There is no certificate here, so subject and issuer read 'null', while the serial number is an
  // empty list of bytes and leaves its line blank.
  EXPECT_TRUE(text.ends_with(L"Digital verification: SubjectName 'null'\n"
                             L"Digital verification: ProgramName 'null'\n"
                             L"Digital verification: MoreInfo    'null'\n"
                             L"Digital verification: SerialNumber \n"
                             L"Digital verification: IssuerName 'null'\n"));

  // The other way round: no publisher link, and a more-information link of kind 3, a file, whose
  // path is kept as text.
  statement.publisherInfo.reset();
  statement.moreInfo = platform::SignatureLink{3, L"\\\\files\\info.txt"};
  trust.signature.statement = statement;
  const std::wstring withFile = Logged();
  EXPECT_NE(withFile.find(L"GetProgAndPublisherInfo pPublisheInfo = null\nGetProgAndPublisherInfo switch MoreInfo 3\n"),
            std::wstring::npos);
  EXPECT_NE(withFile.find(L"MoreInfo    '\\\\files\\info.txt'\n"), std::wstring::npos);
}

// A failure in reading the signature ends in "Failed" with no details. A failure in decoding the
// statement costs only what the statement would have told, and the detail lines still follow.
TEST_F(SignerDetailsTest, ReadingFailuresEndInTheirOwnLines) {
  using Reading = platform::EmbeddedSignature::Reading;
  using Decoding = platform::ProgramStatement::Decoding;
  struct Case {
    Reading reading;
    std::optional<Decoding> decoding;
    std::wstring expected;
  };
  constexpr std::uint32_t kInvalidParameter = 0x57;  // where reading stopped, as the fake says
  const std::wstring code = L"System error 0x00000057\n";
  const std::wstring start = L"GetAuthenticodeInformation \n";
  const std::wstring finished = L"GetAuthenticodeInformation Fininshed\n";
  const std::wstring failed = L"Digital verification: Failed\n";
  // The first row has no system error line, as a file without a signature is not a failed call.
  // The rows with kOk stop at the finishing line, because the details after it are not part of the
  // comparison.
  const Case cases[] = {
      {Reading::kNoSignature, std::nullopt, start + finished + failed},
      {Reading::kSignerInfoSizeFailed, std::nullopt,
       start + L"GetAuthenticodeInformation failed CryptMsgGetParam\n" + code + finished + failed},
      {Reading::kSignerInfoAllocationFailed, std::nullopt,
       start + L"GetAuthenticodeInformation failed Allocate 1\n" + code + finished + failed},
      {Reading::kSignerInfoReadFailed, std::nullopt,
       start + L"GetAuthenticodeInformation failed SignerInfo \n" + code + finished + failed},
      {Reading::kOk, Decoding::kSizeFailed,
       start + L"GetProgAndPublisherInfo failed CryptDecodeObject\n" + code + finished},
      {Reading::kOk, Decoding::kAllocationFailed,
       start + L"GetProgAndPublisherInfo failed Allocate1\n" + code + finished},
      {Reading::kOk, Decoding::kDecodeFailed,
       start + L"GetProgAndPublisherInfo failed CryptoDecodeObject\n" + code + finished},
  };
  for (const Case& c : cases) {
    // Drops the statement and error of the row before, which would otherwise carry over into rows
    // that set neither.
    trust.signature = {};
    trust.signature.reading = c.reading;
    if (c.reading != Reading::kOk && c.reading != Reading::kNoSignature) trust.signature.error = kInvalidParameter;
    if (c.decoding) {
      platform::ProgramStatement statement;
      statement.decoding = *c.decoding;
      statement.error = kInvalidParameter;
      // Filled in although decoding failed, to show that the name is ignored: the check at the end
      // of the loop wants 'null' in its place.
      statement.programName = L"not to be used";
      trust.signature.statement = statement;
    }
    const std::wstring text = Logged();
    // Only the beginning is compared, since rows with a decoding failure go on with the detail
    // lines.
    EXPECT_TRUE(text.starts_with(c.expected)) << testing::Narrow(text);
    if (c.decoding) {
      EXPECT_NE(text.find(L"ProgramName 'null'"), std::wstring::npos);
    }
  }
}

TEST_F(SignerDetailsTest, APathBeyondTheBufferIsNotRead) {
  // 3 + 300 + 4 = 307 characters, again more than MAX_PATH.
  const std::wstring longPath = L"C:\\" + std::wstring(300, L'x') + L".exe";
  LogSignerDetails(trust, log, longPath);
  EXPECT_EQ(log.PendingText(), L"GetAuthenticodeInformation \nGetAuthenticodeInformation failed strcpy " + longPath +
                                   L"\nGetAuthenticodeInformation Fininshed\nDigital verification: Failed\n");
  // The length is checked before the signature is touched, so the reader never sees the path.
  EXPECT_TRUE(trust.read.empty());
}

TEST(SerialNumberTest, MostSignificantByteFirstInUpperCaseHex) {
  // The bytes are walked from last to first, two digits each: 01 02 AB gives AB, 02, 01.
  EXPECT_EQ(FormatSerialNumber({0x01, 0x02, 0xAB}), L"AB0201");
  // A zero byte keeps its two digits, so the number's length always shows how many bytes it had.
  EXPECT_EQ(FormatSerialNumber({0x00, 0x7f}), L"7F00");
  EXPECT_EQ(FormatSerialNumber({}), L"");
}

}  // namespace
}  // namespace varnox::checks
