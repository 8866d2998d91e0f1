/*
 * Tests TitleResolver, which asks a plug-in program for the title of a code through a
 * TplCommandRedirect runner and stores the answer in the TitleDatabase with the plug-in bit set.
 * Shell scripts written into a temp folder play the plug-in, and the fixture starts each test with
 * codes 100 and 300 and reads the database back by code. The cases cover storing answers, falling
 * back to the stored title or kMissing, how arguments are passed, a second ask after an empty
 * answer, the demo plug-in and a database that changes while the plug-in runs.
 */
#include "titles/TitleResolver.h"
#include "titles/TitleDatabase.h"
#include "titles/TplCommandRedirect.h"
#include "unit/titles/PluginScript.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Passed as the third settings field; it is what the resolver returns for a code with neither an
// answer nor a stored record.
const QString kMissing = QStringLiteral("【書名ファイルにない資料です】");

class TitleResolving : public ::testing::Test
{
protected:
    TitleResolving()
    {
        titles.append(100, QStringLiteral("Stored"), false);
        titles.append(300, QStringLiteral("Other"), false);
        titles.sortByCode();
    }

    void usePlugin(const QString& program, const QString& arguments = {})
    {
        resolver.setSettings({program, arguments, kMissing});
    }

    QString titleOfCode(std::int64_t code) const
    {
        const int i = titles.FindTitle(code);
        // "(none)" marks an absent code and differs from kMissing, which only the resolver
        // returns.
        return i < 0 ? QStringLiteral("(none)") : titles.titleOf(i);
    }

    bool fromPlugin(std::int64_t code) const
    {
        const int i = titles.FindTitle(code);
        return i >= 0 && titles.record(i).fromPlugin;
    }

    std::vector<std::int64_t> codes() const
    {
        std::vector<std::int64_t> all;
        for (const TitleRecord& r : titles.records())
            all.push_back(r.code);
        return all;
    }

    TempFolder folder;
    TitleDatabase titles;
    TplCommandRedirect runner;
    // Declared after titles and runner, so both exist before the resolver is constructed with
    // them.
    TitleResolver resolver{titles, runner};
};

TEST_F(TitleResolving, AnAnswerIsShownAndStoredWithThePlugInBit)
{
    usePlugin(writePluginScript(folder, QStringLiteral("plugin.sh"), "printf X"));

    EXPECT_EQ(resolver.ResolveTitle(100, QStringLiteral("0000100")), QStringLiteral("X"));
    EXPECT_EQ(titleOfCode(100), QStringLiteral("X"));
    EXPECT_TRUE(fromPlugin(100));
    EXPECT_FALSE(fromPlugin(300));

    EXPECT_EQ(resolver.ResolveTitle(200, QStringLiteral("0000200")), QStringLiteral("X"));
    // A new code is inserted in code order, between 100 and 300, not appended at the end.
    EXPECT_EQ(codes(), (std::vector<std::int64_t>{100, 200, 300}));
    EXPECT_EQ(titleOfCode(200), QStringLiteral("X"));
    EXPECT_TRUE(fromPlugin(200));
    EXPECT_EQ(titleOfCode(300), QStringLiteral("Other"));

    // Asked again for a code it already answered: the database keeps one record.
    EXPECT_EQ(resolver.ResolveTitle(200, QStringLiteral("0000200")), QStringLiteral("X"));
    EXPECT_EQ(titles.count(), 3);
}

TEST_F(TitleResolving, WithoutAnAnswerTheStoredTitleOrTheMissingTextIsShown)
{
    folder.write(QStringLiteral("not executable.sh"), "#!/bin/sh\nprintf X\n");
    QDir(folder.path()).mkpath(QStringLiteral("a folder"));
    // None of these gives a usable answer: no program, a missing file, a folder, a file without
    // execute permission, a script that prints nothing and one that prints only to stderr. Each
    // time the stored title stays without the plug-in bit and nothing is added.
    const QString plugins[] = {
        QString(),
        folder.file(QStringLiteral("missing.sh")),
        folder.file(QStringLiteral("a folder")),
        folder.file(QStringLiteral("not executable.sh")),
        writePluginScript(folder, QStringLiteral("silent.sh"), "exit 0"),
        writePluginScript(folder, QStringLiteral("error output.sh"), "echo X >&2"),
    };
    for (const QString& program : plugins) {
        SCOPED_TRACE(program.toStdString());
        usePlugin(program);
        EXPECT_EQ(resolver.ResolveTitle(100, QStringLiteral("100")), QStringLiteral("Stored"));
        EXPECT_EQ(resolver.ResolveTitle(200, QStringLiteral("200")), kMissing);
        EXPECT_EQ(codes(), (std::vector<std::int64_t>{100, 300}));
        EXPECT_FALSE(fromPlugin(100));
    }
}

TEST_F(TitleResolving, ThePlugInGetsTheSettingsArgumentsThenTheCodeText)
{
    // The folder name holds a space; the arguments string is split like a shell line, keeping the
    // quoted pair as one argument, and /code= with the code text as given, leading zeros included,
    // comes last.
    usePlugin(writePluginScript(folder, QStringLiteral("plug in/get title.sh"), "printf '%s|' \"$@\""),
              QStringLiteral("-h 127.0.0.1 \"two words\""));
    EXPECT_EQ(resolver.ResolveTitle(100, QStringLiteral("0000100")),
              QStringLiteral("-h|127.0.0.1|two words|/code=0000100|"));
    usePlugin(writePluginScript(folder, QStringLiteral("bare.sh"), "printf '%s|' \"$@\""));
    EXPECT_EQ(resolver.ResolveTitle(7, QStringLiteral("07")), QStringLiteral("/code=07|"));
}

TEST_F(TitleResolving, AnEmptyFirstAnswerIsAskedForASecondTime)
{
    usePlugin(writePluginScript(folder, QStringLiteral("second.sh"),
                                "if [ -f \"$0.seen\" ]; then printf again; else : > \"$0.seen\"; fi"));
    EXPECT_EQ(resolver.ResolveTitle(200, QStringLiteral("200")), QStringLiteral("again"));
    EXPECT_TRUE(runner.FLoopProcessMessages);
    EXPECT_EQ(titleOfCode(200), QStringLiteral("again"));
}

TEST_F(TitleResolving, TheDemoPlugInAnswersItsCodesInCp932)
{
    usePlugin(QStringLiteral(WARDALE_SOURCE_DIR "/demo/plugin/wardale-demo-titles"));
    EXPECT_EQ(resolver.ResolveTitle(42, QStringLiteral("000000042")), QStringLiteral("羅生門・鼻"));
    EXPECT_EQ(resolver.ResolveTitle(1234, QStringLiteral("1234")), QStringLiteral("走れメロス"));
    EXPECT_EQ(resolver.ResolveTitle(99, QStringLiteral("99")), kMissing);
}

// While the plug-in runs, other handlers run too; one of them may change the database (a dropped title
// file is imported). The answer must land on the record of the asked code all the same.
TEST_F(TitleResolving, AnAnswerLandsOnItsCodeWhenTheDatabaseChangedMeanwhile)
{
    struct Case
    {
        const char* name;
        std::int64_t code;
        std::function<void(TitleDatabase&)> change;
        std::vector<std::int64_t> codes;
    };
    const Case cases[] = {
        {"a record moves",
         100,
         [](TitleDatabase& t) {
             t.append(50, QStringLiteral("Imported"), false);
             t.sortByCode();
         },
         {50, 100, 300}},
        {"the code arrives",
         200,
         [](TitleDatabase& t) {
             t.append(200, QStringLiteral("Imported"), false);
             t.sortByCode();
         },
         {100, 200, 300}},
    };
    // The sleep keeps the plug-in running long enough for the zero-delay timer to fire while
    // ResolveTitle waits, so the change lands in the middle of the call.
    usePlugin(writePluginScript(folder, QStringLiteral("plugin.sh"), "sleep 0.1; printf X"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        titles.clear();
        titles.append(100, QStringLiteral("Stored"), false);
        titles.append(300, QStringLiteral("Other"), false);
        QTimer::singleShot(0, [&] { c.change(titles); });
        EXPECT_EQ(resolver.ResolveTitle(c.code, QStringLiteral("code")), QStringLiteral("X"));
        EXPECT_EQ(codes(), c.codes);
        EXPECT_EQ(titleOfCode(c.code), QStringLiteral("X"));
        EXPECT_TRUE(fromPlugin(c.code));
        EXPECT_EQ(titleOfCode(300), QStringLiteral("Other"));
    }
    // The second case rebuilt the database without code 50, so "(none)" shows that no record from
    // the first case carried over.
    EXPECT_EQ(titleOfCode(50), QStringLiteral("(none)"));
}

} // namespace
