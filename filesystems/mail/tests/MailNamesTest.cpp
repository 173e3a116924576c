// The pieces that names are made of: header fields of RFC 5322 messages,
// the message file names and their keys, and IMAP's folder-name encoding
// (checked against the examples of RFC 3501).
#include "ItemName.h"
#include "MessageHeader.h"
#include "ModifiedUtf7.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace Mail;

// One header text with the fields expected from it; name becomes the suffix of the test's name.
struct HeaderCase {
    const char* name;
    const char* text;
    const char* subject;
    const char* sender;
    const char* date;  // local (UTC here); "" when unreadable
};

class MessageHeaderTest : public testing::TestWithParam<HeaderCase> {
protected:
    // The expected dates are in UTC while LocalTimeText uses the local zone, so the zone is set
    // before each test body runs; tzset makes the C library take it up.
    MessageHeaderTest() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST_P(MessageHeaderTest, ReadsSubjectSenderAndDate) {
    MessageHeader header;
    ASSERT_TRUE(ParseMessageHeader(GetParam().text, header));
    EXPECT_EQ(header.subject, GetParam().subject);
    EXPECT_EQ(header.sender, GetParam().sender);
    // An unreadable or absent date compares as an empty string.
    EXPECT_EQ(header.dateUtc ? LocalTimeText(*header.dateUtc) : "", GetParam().date);
}

// The folded case loses the line break between its two encoded words but keeps the blank before
// "mehr". 23:59 EST is five hours behind UTC and gives 04:59 on the next day; 23:00 at -0130 gives
// 00:30 in the next year. Field names match in any case.
INSTANTIATE_TEST_SUITE_P(
    Headers, MessageHeaderTest,
    testing::Values(
        HeaderCase{"Plain", "From: Ann <ann@x.org>\r\nSubject: Hi\r\nDate: Tue, 2 Jan 2024 10:20:30 +0100\r\n\r\nb",
                   "Hi", "Ann", "2024-01-02 09:20:30"},
        HeaderCase{"FoldedEncodedWords",
                   "Subject: =?iso-8859-1?q?Gr=FC=DFe?=\n =?UTF-8?B?IHVuZA==?= mehr\nFrom: =?UTF-8?B?w4RubmU=?= <a@x>\n",
                   "Grüße und mehr", "Änne", ""},
        HeaderCase{"QuotedNameAndComment",
                   "from: \"Smith, Bob \\\"B\\\"\" <bob@x.org>\nDATE: 1 Feb 99 23:59 EST\nsubject: x\n\n",
                   "x", "Smith, Bob \"B\"", "1999-02-02 04:59:00"},
        HeaderCase{"AddressOnly", "From: carol@x.org\nSubject:\nDate: Sun, 31 Dec 2023 23:00:00 -0130\n", "",
                   "carol@x.org", "2024-01-01 00:30:00"},
        HeaderCase{"AddressWithComment", "From: dan@x.org (Dan D.)\nDate: bogus\n", "", "Dan D.", ""},
        HeaderCase{"FieldsAfterTheBlankLineAreBody", "X-A: 1\n\nSubject: no\nFrom: no\n", "", "", ""}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(MessageHeader, TextWithoutAHeaderBlockIsNoMessage) {
    MessageHeader header;
    // In turn: empty text, a line without a colon, an empty field name, an empty line before the
    // first field, and a blank within the name.
    for (const char* text : {"", "no header here\n", ": empty name\n", "\r\nSubject: late\r\n", "Sub ject: x\n"})
        EXPECT_FALSE(ParseMessageHeader(text, header)) << text;
}

TEST(ItemName, FieldsAreCutAndTheirSeparatorsReplaced) {
    // Within a field ";" becomes a blank and ":" an underscore, so the semicolons left are the
    // separators. The last argument, true, gives "10" for unread.
    EXPECT_EQ(MakeFileName("a;b:c", "d;e", "2024-01-02 03:04:05", 3, true), "a b_c;d e;2024-01-02 03_04_05;3;10;.msg");
    EXPECT_EQ(MakeFileName("s", "f", "", 0, false), "s;f;;0;00;.msg");
    // Subjects are cut at 180 bytes and senders at 40.
    const std::string subject(200, 's');
    EXPECT_EQ(MakeFileName(subject, std::string(50, 'f'), "d", 1, false),
              std::string(180, 's') + ";" + std::string(40, 'f') + ";d;1;00;.msg");
    // 179 ASCII bytes and a two-byte character: the character is not cut in two.
    EXPECT_EQ(MakeFileName(std::string(179, 'x') + "ä", "f", "d", 1, false),
              std::string(179, 'x') + ";f;d;1;00;.msg");
}

TEST(ItemName, KeysCompareSubjectSenderAndDateOnly) {
    EXPECT_EQ(NameKey("Hi;Ann;2024-01-02 03_04_05;7;10;.msg"), "Hi;Ann;2024-01-02 03_04_05");
    EXPECT_EQ(NameKey("Hi;Ann;2024-01-02 03_04_05;7;10;.msg"), NameKey("Hi;Ann;2024-01-02 03_04_05;1;00;.msg"));
    EXPECT_EQ(NameKey("Inbox"), "Inbox");
    EXPECT_NE(NameKey("Inbox"), NameKey("inbox"));
    // The piece after the last ";" does not enter the key of a message name, and missing fields
    // stay empty. A name without ".msg", such as "Inbox", is its own key.
    EXPECT_EQ(NameKey("a.msg"), ";;");
    EXPECT_EQ(NameKey("x;y.msg"), "x;;");
    EXPECT_TRUE(NameSaysRead("Hi;Ann;d;7;00;.msg"));
    EXPECT_FALSE(NameSaysRead("Hi;Ann;d;7;10;.msg"));
    // Each forbidden or control character becomes one blank, the ":" too, unlike in MakeFileName,
    // where it becomes "_".
    EXPECT_EQ(SanitizeName("a?b\"c/d\\e<f>g*h|i:j\rk\nl\tm\bn"), "a b c d e f g h i j k l m n");
}

TEST(FolderNames, EncodeAndDecodeAsImapDoes) {
    // Each pair is checked in both directions. The Taipei case has two stretches parted by "/" and
    // a "," as a base64 digit; the emoji needs a surrogate pair, whose 32 bits fill six digits
    // with four zero bits added.
    const std::pair<const char*, const char*> cases[] = {
        {"Entwürfe", "Entw&APw-rfe"},
        {"~peter/mail/台北/日本語", "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
        {"Tom & Jerry", "Tom &- Jerry"},
        {"plain", "plain"},
        {"😀", "&2D3eAA-"},
    };
    for (const auto& [name, encoded] : cases) {
        EXPECT_EQ(EncodeFolderName(name), encoded) << name;
        EXPECT_EQ(DecodeFolderName(encoded), name) << encoded;
    }
    // "!" is no base64 digit, so the whole stretch stays as written; in the next case the closing
    // "-" is missing.
    EXPECT_EQ(DecodeFolderName("broken&Jjo!-"), "broken&Jjo!-");
    EXPECT_EQ(DecodeFolderName("open&U,BT"), "open&U,BT");
}

}  // namespace
