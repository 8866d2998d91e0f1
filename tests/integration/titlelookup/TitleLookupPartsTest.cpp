/*
 * Tests the title-lookup program's parts without a server. These cover title cleaning and cutting,
 * picking a title out of a record by MARC field location or XPath, reading and checking settings
 * from single values, files and the command line, building queries, and cache expiry, size limit
 * and file naming. Most tests are tables of cases checked in a loop under SCOPED_TRACE, so a
 * failure names its case.
 */
#include "titlelookup/CommandLine.h"
#include "titlelookup/LookupSettings.h"
#include "titlelookup/RecordTitle.h"
#include "titlelookup/SettingsFile.h"
#include "titlelookup/TitleCache.h"
#include "titlelookup/TitleLocation.h"
#include "titlelookup/TitleText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Lets the tables hold raw UTF-8 literals that are decoded only when compared.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Field 246 comes before 245, so "first matching field" is decided by tag, not by position. Field
// 245 has three subfields, which lets the tests select some or all of them.
const char* const kMarcXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<collection xmlns="http://www.loc.gov/MARC21/slim"><record>
  <controlfield tag="001">JP0001</controlfield>
  <datafield tag="246" ind1="1" ind2=" "><subfield code="a">Other title</subfield></datafield>
  <datafield tag="245" ind1="1" ind2="0">
    <subfield code="a">吾輩は猫である :</subfield>
    <subfield code="b">第一巻 /</subfield>
    <subfield code="c">夏目漱石.</subfield>
  </datafield>
</record></collection>)";

// The same MARC namespace with a prefix, so extraction cannot rely on unprefixed element names.
const char* const kPrefixedMarcXml = R"(<marc:record xmlns:marc="http://www.loc.gov/MARC21/slim">
  <marc:datafield tag="245" ind1="0" ind2="0"><marc:subfield code="a">Kokoro.</marc:subfield></marc:datafield>
</marc:record>)";

// Not MARC, so only an XPath location can reach its title or its id attribute.
const char* const kPlainXml = R"(<item xmlns="urn:example:items" id="42"><title>こころ</title></item>)";

} // namespace

// Trailing catalogue punctuation is removed with the spaces before it, repeatedly, so "Title : /"
// loses both marks and "Title. /" also loses the full stop. A final full stop goes even when it
// touches a letter (U.S.A. becomes U.S.A), but a slash or colon touching the text stays (AC/DC/,
// Why?:), as does punctuation inside the title. Runs of spaces, tabs, CR and LF become one space,
// and the ends are trimmed.
TEST(TitleLookupText, RemovesTrailingCataloguePunctuationOnly)
{
    const struct
    {
        const char* raw;
        const char* clean;
    } cases[] = {
        {"How to program a computer /", "How to program a computer"},
        {"吾輩は猫である : 第一巻 ;", "吾輩は猫である : 第一巻"},
        {"Title : /", "Title"},
        {"Title. /", "Title"},
        {"U.S.A.", "U.S.A"},
        {"AC/DC/", "AC/DC/"},
        {"Why?:", "Why?:"},
        {"C/C++ : a primer", "C/C++ : a primer"},
        {"  one\r\n\ttwo   three ", "one two three"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(TitleText::clean(u(c.raw)), u(c.clean));
    }
}

// 2000 copies of one BMP character are cut to kMaxLength. With kMaxLength − 1 letters first, the
// emoji's two UTF-16 units would straddle the limit, so the whole pair and everything after it are
// dropped rather than half the pair kept.
TEST(TitleLookupText, CutsLongTitlesWithoutSplittingACharacter)
{
    EXPECT_EQ(TitleText::clean(QString(2000, QChar(0x3042))), QString(TitleText::kMaxLength, QChar(0x3042)));
    const QString beforePair(TitleText::kMaxLength - 1, QLatin1Char('a'));
    EXPECT_EQ(TitleText::clean(beforePair + u("😀 tail")), beforePair);
}

// extract returns the subfields as they stand in the record, punctuation and all; cleaning is
// TitleText's job. A bare tag joins all of the field's subfields, and a control field such as 001
// gives its text. A missing field or subfield, an XPath without a match, truncated XML and text
// that is not XML all give an empty title.
TEST(TitleLookupRecord, TakesTheNamedSubfieldsOfTheFirstMatchingField)
{
    const struct
    {
        const char* xml;
        const char* location;
        const char* title; // empty: no title, with a reason
    } cases[] = {
        {kMarcXml, "245 $a $b", "吾輩は猫である : 第一巻 /"},
        {kMarcXml, "245$a", "吾輩は猫である :"},
        // Subfields come in record order, whatever order the location names them in.
        {kMarcXml, "245 $b $a", "吾輩は猫である : 第一巻 /"},
        {kMarcXml, "245", "吾輩は猫である : 第一巻 / 夏目漱石."},
        {kMarcXml, "246 $a", "Other title"},
        {kMarcXml, "001", "JP0001"},
        {kMarcXml, "240 $a", ""},
        {kMarcXml, "245 $n", ""},
        {kPrefixedMarcXml, "245 $a", "Kokoro."},
        {kPlainXml, "//*[local-name()='title']", "こころ"},
        {kPlainXml, "/*/@id", "42"},
        {kPlainXml, "//subtitle", ""},
        {"<record><datafield tag=\"245\">", "245 $a", ""},
        {"not xml at all", "//*", ""},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters of the record go into the trace.
        SCOPED_TRACE(std::string(c.location) + " in " + std::string(c.xml).substr(0, 40));
        QString error;
        const auto location = TitleLocation::parse(u(c.location), &error);
        ASSERT_TRUE(location.has_value()) << error.toStdString();
        QString problem;
        EXPECT_EQ(RecordTitle::extract(QByteArray(c.xml), *location, &problem), u(c.title));
        // The expected title is non-empty exactly when problem must stay empty, so every empty
        // result has to carry a reason and no found title may.
        EXPECT_EQ(problem.isEmpty(), *c.title != '\0') << problem.toStdString();
    }
}

// set returns an error text that is empty on success. usmarc, MARC21 and marcxml (optionally
// marcxml:ja) are accepted. xml is accepted only with a schema after the colon. timeout takes
// fractions above 0 up to 60. cache takes whole seconds from 0, where 86401 is already too many.
// title must parse as a location, and unknown keys are refused.
TEST(TitleLookupSettings, AcceptsEachSettingInItsTextFormAndRejectsNonsense)
{
    const struct
    {
        const char* key;
        const char* value;
        bool accepted;
    } cases[] = {
        {"syntax", "usmarc", true},
        {"syntax", "MARC21", true},
        {"syntax", "marcxml", true},
        {"syntax", "marcxml:ja", true},
        {"syntax", "xml:dc", true},
        {"syntax", "xml", false},
        {"syntax", "sutrs", false},
        {"timeout", "1.5", true},
        {"timeout", "60", true},
        {"timeout", "0", false},
        {"timeout", "-1", false},
        {"timeout", "61", false},
        {"timeout", "soon", false},
        {"title", "245 $a $b", true},
        {"title", "//*[local-name()='title']", true},
        {"title", "245 $", false},
        {"title", "//[", false},
        {"title", "", false},
        {"target", "127.0.0.1:210/Default", true},
        {"cache", "0", true},
        {"cache", "600", true},
        {"cache", "-1", false},
        {"cache", "1.5", false},
        {"cache", "86401", false},
        {"colour", "red", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        LookupSettings settings;
        const QString error = settings.set(u(c.key), u(c.value));
        EXPECT_EQ(error.isEmpty(), c.accepted) << error.toStdString();
    }

    LookupSettings settings;
    ASSERT_TRUE(settings.set(QStringLiteral("syntax"), QStringLiteral("marcxml")).isEmpty());
    EXPECT_EQ(settings.syntax, LookupSettings::Syntax::MarcXml);
    EXPECT_EQ(settings.schema, QStringLiteral("marcxml"));
    // The part after xml: becomes the schema, so xml:dc gives the Xml syntax with schema dc.
    ASSERT_TRUE(settings.set(QStringLiteral("syntax"), QStringLiteral("xml:dc")).isEmpty());
    EXPECT_EQ(settings.syntax, LookupSettings::Syntax::Xml);
    EXPECT_EQ(settings.schema, QStringLiteral("dc"));
    ASSERT_TRUE(settings.set(QStringLiteral("timeout"), QStringLiteral("1.5")).isEmpty());
    EXPECT_EQ(settings.timeoutSeconds, 1.5);
}

TEST(TitleLookupSettings, KnowsProtocolAndQueryLanguageAndInsertsTheCode)
{
    LookupSettings settings;
    EXPECT_FALSE(settings.incomplete().isEmpty()) << "no target";
    settings.target = QStringLiteral("127.0.0.1:210/Default");
    EXPECT_TRUE(settings.incomplete().isEmpty());
    EXPECT_FALSE(settings.isSru());
    EXPECT_TRUE(settings.isPqf());
    EXPECT_EQ(settings.queryFor(QStringLiteral("0001234")), QStringLiteral("@attr 1=1007 0001234"));

    settings.target = QStringLiteral("HTTP://127.0.0.1:8080/sru");
    settings.query = QStringLiteral("dc.identifier={code} or rec.id={code}");
    EXPECT_TRUE(settings.isSru());
    EXPECT_FALSE(settings.isPqf());
    EXPECT_EQ(settings.queryFor(QStringLiteral("12")), QStringLiteral("dc.identifier=12 or rec.id=12"));

    settings.query = QStringLiteral("dc.identifier=1234");
    EXPECT_FALSE(settings.incomplete().isEmpty()) << "a query without {code} asks the same thing every time";
}

// The good file has a UTF-8 byte-order mark, CRLF endings, a blank line, comments starting with ;
// or #, spaces around =, and a key in capitals. It splits each line at the first = only, so the
// password keeps a=b.
TEST(TitleLookupSettingsFile, ReadsKeyValueLinesAndKeepsEverythingOnABadLine)
{
    const QByteArray good = "\xEF\xBB\xBF; catalogue of the main library\r\n"
                            "target = 127.0.0.1:210/Default\r\n"
                            "\r\n"
                            "# MARC 21 from the union catalogue\r\n"
                            "query=@attr 1=12 {code}\r\n"
                            "TITLE=245 $a\r\n"
                            "user=図書館\r\n"
                            "password=a=b\r\n";
    LookupSettings settings;
    ASSERT_EQ(SettingsFile::apply(good, settings), QString());
    EXPECT_EQ(settings.target, QStringLiteral("127.0.0.1:210/Default"));
    EXPECT_EQ(settings.query, QStringLiteral("@attr 1=12 {code}"));
    EXPECT_EQ(settings.title.describe(), QStringLiteral("245 $a"));
    EXPECT_EQ(settings.user, u("図書館"));
    EXPECT_EQ(settings.password, QStringLiteral("a=b"));

    // The same user name in CP932 without a byte-order mark.
    LookupSettings cp932;
    // Without a byte-order mark, a value written in CP932 is still decoded to the same text.
    ASSERT_EQ(SettingsFile::apply("user=\x90\x7D\x8F\x91\x8A\xD9\n", cp932), QString());
    EXPECT_EQ(cp932.user, u("図書館"));

    const struct
    {
        const char* file;
        const char* reason;
    } bad[] = {
        {"target=127.0.0.1:99/Other\ntimeout=soon\n", "line 2"},
        {"target=127.0.0.1:99/Other\n[catalogue]\n", "line 2"},
        {"colour=red\n", "line 1"},
        {"=value\n", "line 1"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.file);
        LookupSettings kept = settings;
        const QString error = SettingsFile::apply(QByteArray(c.file), kept);
        EXPECT_TRUE(error.startsWith(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(kept.target, settings.target);
    }
}

// --config takes the next argument as a path, which stays out of the settings pairs. --key value
// and --key=value both become pairs in the order given, and --check is a flag. The /code= argument
// must come last and must hold a readable item code; an empty code and codes such as "1 or 1=1" or
// 1}" are refused.
TEST(TitleLookupCommandLine, TakesSettingsThenTheCodeLast)
{
    QString error;
    const auto line =
        CommandLine::parse({QStringLiteral("--config"), QStringLiteral("/tmp/x.ini"), QStringLiteral("--target"),
                            QStringLiteral("127.0.0.1:210/Default"), QStringLiteral("--query=@attr 1=12 {code}"),
                            QStringLiteral("--check"), QStringLiteral("/code=0001234")},
                           &error);
    ASSERT_TRUE(line.has_value()) << error.toStdString();
    EXPECT_EQ(line->configPath, QStringLiteral("/tmp/x.ini"));
    ASSERT_EQ(line->settings.size(), 2);
    EXPECT_EQ(line->settings.at(0), std::make_pair(QStringLiteral("target"), QStringLiteral("127.0.0.1:210/Default")));
    EXPECT_EQ(line->settings.at(1), std::make_pair(QStringLiteral("query"), QStringLiteral("@attr 1=12 {code}")));
    EXPECT_TRUE(line->check);
    EXPECT_EQ(line->code, QStringLiteral("0001234"));

    const struct
    {
        QStringList arguments;
        const char* reason;
    } bad[] = {
        {{QStringLiteral("/code=12"), QStringLiteral("--target"), QStringLiteral("x")}, "last"},
        {{QStringLiteral("--target")}, "no value"},
        {{QStringLiteral("--colour"), QStringLiteral("red"), QStringLiteral("/code=1")}, "unknown option"},
        {{QStringLiteral("stray"), QStringLiteral("/code=1")}, "unexpected"},
        {{QStringLiteral("--target"), QStringLiteral("x")}, "no /code="},
        {{QStringLiteral("/code=")}, "not an item code"},
        {{QStringLiteral("/code=1 or 1=1")}, "not an item code"},
        {{QStringLiteral("/code=1}\"")}, "not an item code"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QString why;
        EXPECT_FALSE(CommandLine::parse(c.arguments, &why).has_value());
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
}

// A code answers only while its age, now minus the time it was stored, lies between 0 and 60. Code
// 0001, stored at 1000, answers at 1000 and 1060 but not at 1061 (age 61) or 999 (age −1), while
// 0002, stored at 1030, still answers at 1061. The round trip through serialise and parse survives
// the trailing lines that cannot be read.
TEST(TitleLookupCache, AnswersOnlyWhileAnEntryIsYoungEnough)
{
    TitleCache cache;
    cache.put(QStringLiteral("0001"), u("吾輩は猫である"), 1000, 60);
    cache.put(QStringLiteral("0002"), QStringLiteral("Kokoro"), 1030, 60);
    const TitleCache reread = TitleCache::parse(cache.serialise() + "broken line\n\t\t\n");
    const struct
    {
        const char* code;
        qint64 now;
        const char* title; // empty: not answered from the cache
    } cases[] = {
        {"0001", 1000, "吾輩は猫である"},
        {"0001", 1060, "吾輩は猫である"},
        {"0001", 1061, ""},
        {"0001", 999, ""}, // stored "in the future": the clock was set back
        {"0002", 1061, "Kokoro"},
        {"0003", 1000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " at " + std::to_string(c.now));
        EXPECT_EQ(reread.find(QString::fromLatin1(c.code), c.now, 60).value_or(QString()), u(c.title));
    }

    // Storing again replaces the code's entry and drops the expired ones.
    TitleCache later = reread;
    // At 1075, 0001 is 75 s old and expired, so after 0002 is replaced only that one entry is
    // left.
    later.put(QStringLiteral("0002"), QStringLiteral("Kokoro, 2nd ed."), 1075, 60);
    EXPECT_EQ(later.size(), 1);
    EXPECT_EQ(later.find(QStringLiteral("0002"), 1075, 60), std::optional<QString>(QStringLiteral("Kokoro, 2nd ed.")));
}

// All entries share one time, so only insertion order decides. After kMaxEntries + 5 puts, codes 0
// to 4, put first, are gone and 5 onwards remain.
TEST(TitleLookupCache, KeepsTheNewestEntriesAndOneFilePerCatalogueSetUp)
{
    TitleCache cache;
    for (int i = 0; i < TitleCache::kMaxEntries + 5; ++i)
        cache.put(QString::number(i), QStringLiteral("T"), 100, 60);
    EXPECT_EQ(cache.size(), TitleCache::kMaxEntries);
    EXPECT_FALSE(cache.find(QStringLiteral("4"), 100, 60).has_value());
    EXPECT_TRUE(cache.find(QStringLiteral("5"), 100, 60).has_value());

    LookupSettings base;
    base.target = QStringLiteral("127.0.0.1:210/Default");
    const QString name = TitleCache::fileName(base);
    LookupSettings slower = base;
    slower.timeoutSeconds = 10;
    EXPECT_EQ(TitleCache::fileName(slower), name) << "the time-out does not change which title an item gets";
    // Each of these settings can change the title an item gets, so each must give a different
    // cache file name.
    const std::function<void(LookupSettings&)> changes[] = {
        [](LookupSettings& s) { s.target = QStringLiteral("127.0.0.1:210/Other"); },
        [](LookupSettings& s) { s.query = QStringLiteral("@attr 1=12 {code}"); },
        [](LookupSettings& s) { s.syntax = LookupSettings::Syntax::MarcXml; },
        [](LookupSettings& s) { s.title.subfields = QStringLiteral("a"); },
        [](LookupSettings& s) { s.charset = QStringLiteral("marc8"); },
    };
    for (const auto& change : changes) {
        LookupSettings other = base;
        change(other);
        EXPECT_NE(TitleCache::fileName(other), name);
    }
}
