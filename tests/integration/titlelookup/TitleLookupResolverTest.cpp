/*
 * Each case starts from a fresh TitleDatabase, optionally holding a stored title, and resolves one
 * item code through a TitleResolver set up with the plug-in. It checks the shown title, the stored
 * title afterwards, and whether the record is marked as coming from the plug-in.
 */
#include "integration/titlelookup/PluginRun.h"
#include "integration/titlelookup/ZtestServer.h"
#include "support/TempFolder.h"
#include "titles/TitleDatabase.h"
#include "titles/TitleResolver.h"
#include "titles/TplCommandRedirect.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The text given to the resolver as its third setting, expected whenever neither the catalogue nor
// the database has a title.
const QString kMissing = QStringLiteral("【書名ファイルにない資料です】");

} // namespace

// The program's own title resolution with "書名取得プラグイン" naming the plug-in and the catalogue
// test server behind it: the title travels as CP932 through the runner into the title database.
TEST(TitleLookupResolver, DetectedItemsGetTheirTitleFromTheCatalogue)
{
    if (PluginRun::program().isEmpty() || ZtestServer::program().isEmpty())
        GTEST_SKIP() << "wardale-titlelookup or yaz-ztest missing (./run setup installs YAZ)";
    ZtestServer server;
    ASSERT_TRUE(server.start());
    TempFolder folder;
    // One settings file serves every case. The target differs per case and is passed on the
    // plug-in's command line instead.
    folder.write(QStringLiteral("lookup.ini"), "syntax=marcxml:ja\ntimeout=2\n");

    const struct
    {
        const char* name;
        QString target;
        std::int64_t code;
        const char* stored; // title in the database before, "" for none
        QString shown;
        QString storedAfter; // empty: still no record
        // A catalogue title replaces any stored one and is marked fromPlugin. When the catalogue
        // has no record or is unreachable (port 1), a stored title is kept and shown; with nothing
        // stored, kMissing is shown and no record is added. Catalogue titles show ? where the
        // record's é has no CP932 form, and no trailing /.
        bool fromPlugin;
    } cases[] = {
        {"new item", server.z3950(), 1, "", QStringLiteral("吾輩は猫である : Caf?版①"),
         QStringLiteral("吾輩は猫である : Caf?版①"), true},
        {"catalogue replaces the stored title", server.z3950(), 1, "猫", QStringLiteral("吾輩は猫である : Caf?版①"),
         QStringLiteral("吾輩は猫である : Caf?版①"), true},
        {"not in the catalogue", server.z3950(), 0, "", kMissing, {}, false},
        {"not in the catalogue, stored title kept", server.z3950(), 0, "こころ", QStringLiteral("こころ"),
         QStringLiteral("こころ"), false},
        {"catalogue down", QStringLiteral("127.0.0.1:1/Default"), 1, "こころ", QStringLiteral("こころ"),
         QStringLiteral("こころ"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TitleDatabase titles;
        if (*c.stored)
            titles.append(c.code, QString::fromUtf8(c.stored), false);
        TplCommandRedirect runner;
        TitleResolver resolver(titles, runner);
        // Program path, argument text with the settings path in quotes, and the text shown for a
        // missing title.
        resolver.setSettings(
            {PluginRun::program(),
             QStringLiteral("--config \"%1\" --target %2").arg(folder.file(QStringLiteral("lookup.ini")), c.target),
             kMissing});

        // The second argument is the code as ten zero-padded digits, so code 1 becomes 0000000001.
        EXPECT_EQ(resolver.ResolveTitle(c.code, QStringLiteral("%1").arg(c.code, 10, 10, QLatin1Char('0'))), c.shown);
        const int i = titles.FindTitle(c.code);
        if (c.storedAfter.isEmpty()) {
            EXPECT_EQ(i, -1);
            continue;
        }
        ASSERT_GE(i, 0);
        EXPECT_EQ(titles.titleOf(i), c.storedAfter);
        EXPECT_EQ(titles.record(i).fromPlugin, c.fromPlugin);
    }
}
