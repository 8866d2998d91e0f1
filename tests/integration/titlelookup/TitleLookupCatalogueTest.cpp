/*
 * Runs the title-lookup program against a local yaz-ztest catalogue server over Z39.50 and SRU and
 * checks what it promises its caller. On success it prints the title in CP932 on standard output,
 * exits 0 and writes nothing to standard error. On failure it prints nothing on standard output,
 * exits 1 when a search finds no record and 2 for other failures, and writes one prefixed reason
 * line. The fixture skips when either program is missing, starts a fresh server for each test and
 * passes each settings file from a temporary folder with --config. Further tests cover options
 * overriding the file, the --check report and the title cache while the server is stopped.
 */
#include "integration/titlelookup/PluginRun.h"
#include "integration/titlelookup/ZtestServer.h"
#include "support/TempFolder.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The Japanese record's 245 $a $b: "吾輩は猫である :" + "Café版① /"; "é" has no CP932 form, "①" has.
const QByteArray kJapaneseTitleCp932 = QByteArray::fromHex("8ce1947982cd944c82c582a082e9203a20"
                                                           "436166"
                                                           "3f"
                                                           "94c5"
                                                           "8740");
// The plain XML record's title "こころ." without its full stop.
const QByteArray kPlainTitleCp932 = QByteArray::fromHex("82b182b182eb");

class TitleLookupCatalogue : public ::testing::Test
{
protected:
    // GTEST_SKIP here skips the test body, so no test runs without both programs. The server is
    // created only after both checks pass, and ASSERT_TRUE stops the test if it cannot start.
    void SetUp() override
    {
        if (PluginRun::program().isEmpty())
            GTEST_SKIP() << "wardale-titlelookup is not built (no YAZ; ./run setup installs libyaz-dev)";
        if (ZtestServer::program().isEmpty())
            GTEST_SKIP() << "yaz-ztest is not installed (./run setup installs yaz)";
        m_server = std::make_unique<ZtestServer>();
        ASSERT_TRUE(m_server->start());
    }

    // Every run reads its own settings file, never one left beside the program.
    QStringList withSettings(const QByteArray& file, const QStringList& options = {}) const
    {
        // Every call writes the same file name, so within one test the most recent call's file is
        // the one in force. The returned list puts --config first and the caller's options after
        // it, and PluginRun::run then appends /code= last.
        m_folder.write(QStringLiteral("lookup.ini"), file);
        return QStringList{QStringLiteral("--config"), m_folder.file(QStringLiteral("lookup.ini"))} + options;
    }

    // Lives as long as the test, so the settings file is still there when the runs read it.
    TempFolder m_folder;
    // Held by pointer so the server is only constructed once SetUp has passed the skip checks.
    std::unique_ptr<ZtestServer> m_server;
};

} // namespace

// The target always comes from the settings file and query and syntax come as options. The first
// case adds no options and so uses the default PQF query and USMARC syntax. Titles are compared as
// hex so that a mismatch shows which bytes differ.
TEST_F(TitleLookupCatalogue, AnswersWithTheRecordsTitleInCp932OverZ3950AndSru)
{
    const struct
    {
        const char* name;
        QString target;
        QStringList options;
        QString code;
        QByteArray title;
    } cases[] = {
        {"Z39.50, USMARC, PQF", m_server->z3950(), {}, QStringLiteral("0001234"), "How to program a computer"},
        {"SRU, MARC XML, CQL",
         m_server->sru(),
         {QStringLiteral("--query"), QStringLiteral("dc.identifier={code}"), QStringLiteral("--syntax"),
          QStringLiteral("marcxml")},
         QStringLiteral("0001234"),
         "How to program a computer"},
        {"Z39.50, Japanese MARC XML",
         m_server->z3950(),
         {QStringLiteral("--syntax=marcxml:ja")},
         QStringLiteral("1"),
         kJapaneseTitleCp932},
        {"SRU, Japanese MARC XML",
         m_server->sru(),
         {QStringLiteral("--query={code}"), QStringLiteral("--syntax=marcxml:ja")},
         QStringLiteral("1"),
         kJapaneseTitleCp932},
        {"SRU, plain XML by XPath",
         m_server->sru(),
         {QStringLiteral("--query={code}"), QStringLiteral("--syntax=xml:plain"),
          QStringLiteral("--title=//*[local-name()='title']")},
         QStringLiteral("2"),
         kPlainTitleCp932},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PluginRun run = PluginRun::run(withSettings("target=" + c.target.toUtf8() + "\n", c.options), c.code);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toHex(), c.title.toHex());
        // A successful look-up leaves standard error empty.
        EXPECT_EQ(run.err, QByteArray());
    }
}

// The file names the database Nothing and the syntax usmarc. The options name the server's default
// database and marcxml:ja. The expected bytes are the Japanese title that marcxml:ja gives for
// code 1 in the first test, so they can only come back if both options win over the file.
TEST_F(TitleLookupCatalogue, OptionsOverrideTheSettingsFile)
{
    const QByteArray file = "target=" + m_server->z3950(QStringLiteral("Nothing")).toUtf8() + "\nsyntax=usmarc\n";
    const PluginRun run = PluginRun::run(withSettings(file, {QStringLiteral("--target"), m_server->z3950(),
                                                             QStringLiteral("--syntax"), QStringLiteral("marcxml:ja")}),
                                         QStringLiteral("1"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toHex(), kJapaneseTitleCp932.toHex());
}

TEST_F(TitleLookupCatalogue, GivesNothingOnStandardOutputAndAReasonWhenThereIsNoTitle)
{
    // Accepts connections and never says a word.
    QTcpServer silent;
    // Port 0 lets the system choose a free port.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Listening and then closing again yields a port that was just free, with nothing listening on
    // it, which makes a "target down" address.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 downPort = closed.serverPort();
    closed.close();
    const QByteArray silentZ = "127.0.0.1:" + QByteArray::number(silent.serverPort()) + "/Default";
    const QByteArray downZ = "127.0.0.1:" + QByteArray::number(downPort) + "/Default";

    const struct
    {
        const char* name;
        QByteArray file;
        QStringList options;
        QString code;
        int exitCode;
        const char* reason;
        // The limit on elapsed time before the 800 ms allowance. It is 3 s unless a case sets its
        // own time-out, as the two silent targets do.
        int timeoutMs = 3000;
    } cases[] = {
        {"Z39.50 target down", "target=" + downZ + "\n", {}, QStringLiteral("1"), 2, "cannot reach"},
        {"SRU target down", "target=http://" + downZ + "\nquery={code}\n", {}, QStringLiteral("1"), 2, "cannot reach"},
        {"Z39.50 wrong database",
         "target=" + m_server->z3950(QStringLiteral("Stacks")).toUtf8() + "\n",
         {},
         QStringLiteral("1"),
         2,
         "Database unavailable"},
        {"SRU wrong database",
         "target=" + m_server->sru(QStringLiteral("Stacks")).toUtf8() + "\nquery={code}\n",
         {},
         QStringLiteral("1"),
         2,
         "Stacks"},
        {"Z39.50 zero hits", "target=" + m_server->z3950().toUtf8() + "\n", {}, QStringLiteral("0"), 1, "no record"},
        {"SRU zero hits",
         "target=" + m_server->sru().toUtf8() + "\nquery={code}\n",
         {},
         QStringLiteral("0"),
         1,
         "no record"},
        {"record without that field",
         "target=" + m_server->z3950().toUtf8() + "\ntitle=245 $n\n",
         {},
         QStringLiteral("1"),
         2,
         "no title at 245 $n"},
        {"Z39.50 silent target", "target=" + silentZ + "\ntimeout=1\n", {}, QStringLiteral("1"), 2, "within 1 s", 1000},
        // The catalogue client counts its own time-out in whole seconds (2 s here): only the plug-in's
        // deadline ends this look-up in time.
        {"SRU silent target",
         "target=http://" + silentZ + "\nquery={code}\n",
         {QStringLiteral("--timeout=1.05")},
         QStringLiteral("1"),
         2,
         "within 1.05 s",
         1050},
        {"broken settings file",
         "target=" + m_server->z3950().toUtf8() + "\ntimeout=soon\n",
         {},
         QStringLiteral("1"),
         2,
         "line 2"},
        {"settings file with an unknown key",
         "target=" + m_server->z3950().toUtf8() + "\nserver=x\n",
         {},
         QStringLiteral("1"),
         2,
         "line 2"},
        {"no target anywhere", "timeout=2\n", {}, QStringLiteral("1"), 2, "no target"},
        {"unreadable code",
         "target=" + m_server->z3950().toUtf8() + "\n",
         {},
         QStringLiteral("1 or 1=1"),
         2,
         "not an item code"},
    };
    // Worked bound: for the SRU silent case the run must end within 1050 + 800 = 1850 ms, which is
    // less than the 2 s the catalogue client's whole-second time-out would take.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PluginRun run = PluginRun::run(withSettings(c.file, c.options), c.code);
        // Not crashed means the program ended by itself, well inside PluginRun's 15 s kill limit.
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_TRUE(run.err.startsWith("wardale-titlelookup: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        // Exactly one newline means the reason is a single line.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        // Every answer comes within the time-out, with room for starting a process.
        EXPECT_LT(run.elapsedMs, c.timeoutMs + 800);
    }
}

// A --config path that cannot be read gives exit 2, even though the --target option alone would
// name a usable target.
TEST_F(TitleLookupCatalogue, MissingNamedSettingsFileIsAnError)
{
    const PluginRun run = PluginRun::run({QStringLiteral("--config"), m_folder.file(QStringLiteral("absent.ini")),
                                          QStringLiteral("--target"), m_server->z3950()},
                                         QStringLiteral("1"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_TRUE(run.err.contains("cannot read settings file")) << run.err.toStdString();
}

// --check prints a UTF-8 report on standard output. It names the target with its protocol, shows
// the raw field text under its location and then the cleaned title. Unlike the CP932 title, the
// report keeps é, and the cleaned title has lost the trailing " /".
TEST_F(TitleLookupCatalogue, CheckTellsTheOperatorWhatCameFromWhere)
{
    const PluginRun run =
        PluginRun::run(withSettings("target=" + m_server->sru().toUtf8() + "\nquery={code}\nsyntax=marcxml:ja\n",
                                    {QStringLiteral("--check")}),
                       QStringLiteral("1"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString report = QString::fromUtf8(run.out);
    EXPECT_TRUE(report.contains(m_server->sru() + QStringLiteral(" over SRU"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("245 $a $b = \"吾輩は猫である : Café版① /\""))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("title:  \"吾輩は猫である : Café版①\""))) << report.toStdString();
}

// XDG_CACHE_HOME points the cache into a temporary folder that the four runs share and nothing
// else uses. With cache=60, the first run fills the cache from the live server.
TEST_F(TitleLookupCatalogue, CacheAnswersWhileTheCatalogueIsAwayOnlyWhenAllowed)
{
    TempFolder cacheHome;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome.path());
    const QStringList arguments = withSettings("target=" + m_server->z3950().toUtf8() + "\ncache=60\n");

    const PluginRun first = PluginRun::run(arguments, QStringLiteral("0001"), environment);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // With the server stopped, any title that still arrives must come from the cache.
    m_server->stop();

    const PluginRun cached = PluginRun::run(arguments, QStringLiteral("0001"), environment);
    EXPECT_EQ(cached.exitCode, 0) << cached.err.toStdString();
    EXPECT_EQ(cached.out, first.out);
    // A code that was never looked up has no cache entry, so it fails with exit 2 like any
    // unreachable look-up.
    const PluginRun otherCode = PluginRun::run(arguments, QStringLiteral("0002"), environment);
    EXPECT_EQ(otherCode.exitCode, 2);
    EXPECT_EQ(otherCode.out, QByteArray());
    // --cache=0 on the command line overrides cache=60 in the file and turns the cache off, so
    // even the cached code fails.
    const PluginRun uncached =
        PluginRun::run(arguments + QStringList{QStringLiteral("--cache=0")}, QStringLiteral("0001"), environment);
    EXPECT_EQ(uncached.exitCode, 2);
    EXPECT_EQ(uncached.out, QByteArray());
}
