/*
 * Runs small sh plug-ins through TplCommandRedirect::GrabStdOutText and checks the answer it
 * gives: the first block of standard output decoded as CP932, arguments passed as they are, a time
 * limit that kills the plug-in with its helpers, one log line for a program that cannot start, and
 * events still handled while waiting. The fixture collects the runner's log lines so each test can
 * count them, and most cases run once with FLoopProcessMessages off and once on.
 */
#include "titles/TplCommandRedirect.h"
#include "unit/titles/PluginScript.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class PluginRunner : public ::testing::Test
{
protected:
    PluginRunner()
    {
        runner.log = [this](const QString& line) { logged.append(line); };
    }

    QString grab(const QString& program, const QStringList& arguments = {})
    {
        return runner.GrabStdOutText(program, arguments);
    }

    // True when the process is gone: no such process any more, or only its exit status is left.
    static bool processGone(const QByteArray& pid)
    {
        // The state is the field after the last ')' and a blank in /proc/<pid>/stat, which copes
        // with a command name that itself holds ')'. A file that cannot be opened means the pid no
        // longer exists.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    }

    TempFolder folder;
    TplCommandRedirect runner;
    QStringList logged;
};

TEST_F(PluginRunner, TakesTheFirstBlockOfStandardOutputInEitherLoopMode)
{
    struct Case
    {
        const char* name;
        QByteArray body;
        QString answer;
    };
    // Only standard output makes the answer; exit status and error output do not. A MiB of error
    // output written first must not stop the plug-in from reaching its printf, and bytes that are
    // not CP932 become U+FFFD.
    const Case cases[] = {
        {"answers", "printf X", QStringLiteral("X")},
        {"keeps the line end", "echo X", QStringLiteral("X\n")},
        {"answers late", "sleep 0.3; printf late", QStringLiteral("late")},
        {"answers and fails", "printf quick; exit 3", QStringLiteral("quick")},
        {"exits at once", "exit 0", QString()},
        {"error output only", "echo oops >&2", QString()},
        {"error output first, much of it", "head -c 1048576 /dev/zero >&2; printf X", QStringLiteral("X")},
        {"CP932", "printf '\\203\\145\\203\\130\\203\\147'", QStringLiteral("テスト")},
        {"not CP932", "printf 'A\\377B'", QStringLiteral("A") + QChar(0xFFFD) + QStringLiteral("B")},
    };
    for (const bool loop : {false, true}) {
        runner.FLoopProcessMessages = loop;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (loop ? " (slow loop)" : ""));
            EXPECT_EQ(grab(writePluginScript(folder, QStringLiteral("plugin.sh"), c.body)), c.answer);
        }
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PluginRunner, PassesEachArgumentAsItIs)
{
    const QString program = writePluginScript(folder, QStringLiteral("plug in/get title.sh"),
                                              "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
    // A blank, a variable, a semicolon and a glob must arrive unsplit and unexpanded. The brackets
    // mark where each argument starts and ends, and the plug-in's own path holds blanks too.
    const QStringList arguments = {QStringLiteral("-x"), QStringLiteral("two words"), QStringLiteral("$HOME;*"),
                                   QStringLiteral("/code=0000123")};
    EXPECT_EQ(grab(program, arguments), QStringLiteral("[-x][two words][$HOME;*][/code=0000123]"));
}

TEST_F(PluginRunner, KeepsOnlyTheFirstBlockOfALongAnswerAndReturnsPromptly)
{
    // 8192 A's come first, then B's up to one MiB. The answer must be exactly kBlockSize A's, and
    // the runner must not wait for the rest.
    const QString program = writePluginScript(folder, QStringLiteral("long.sh"),
                                              "head -c 8192 /dev/zero | tr '\\0' A\n"
                                              "head -c 1040384 /dev/zero | tr '\\0' B");
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        runner.FLoopProcessMessages = loop;
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(grab(program), QString(TplCommandRedirect::kBlockSize, QLatin1Char('A')));
        EXPECT_LT(elapsed.elapsed(), 3000);
    }
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(PluginRunner, KillsAPlugInThatOutlivesTheTimeLimitWithItsHelpers)
{
    runner.timeLimitMs = 300;
    // Prints, starts a background sleep, writes its pid to the file named by the first argument
    // and then waits, so it never ends on its own.
    const QString stuck =
        writePluginScript(folder, QStringLiteral("stuck.sh"), "printf partial\nsleep 1000 &\necho $! > \"$1\"\nwait");
    const QString pidFile = folder.file(QStringLiteral("helper.pid"));
    QElapsedTimer elapsed;
    elapsed.start();
    // Output printed before the limit is dropped: the kill gives an empty answer and one log line
    // naming the plug-in.
    EXPECT_EQ(grab(stuck, {pidFile}), QString());
    EXPECT_LT(elapsed.elapsed(), 2000);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(stuck)) << logged[0].toStdString();

    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const QByteArray helper = pid.readAll();
    // The background helper must die together with the plug-in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return processGone(helper); }, 2000)) << "helper " << helper.toStdString();

    EXPECT_EQ(grab(writePluginScript(folder, QStringLiteral("fine.sh"), "printf X")), QStringLiteral("X"));
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(PluginRunner, AProgramThatCannotStartGivesNoAnswerAndIsLoggedOncePerFailure)
{
    folder.write(QStringLiteral("plain.sh"), "#!/bin/sh\nprintf X\n");
    QDir(folder.path()).mkpath(QStringLiteral("folder"));
    // A missing file, a script without execute permission and a folder: none of them can be
    // started.
    const QString broken[] = {folder.file(QStringLiteral("missing.sh")), folder.file(QStringLiteral("plain.sh")),
                              folder.file(QStringLiteral("folder"))};
    for (const QString& program : broken) {
        SCOPED_TRACE(program.toStdString());
        const qsizetype before = logged.size();
        EXPECT_EQ(grab(program), QString());
        EXPECT_EQ(grab(program), QString());
        ASSERT_EQ(logged.size(), before + 1);
        EXPECT_TRUE(logged.last().contains(program)) << logged.last().toStdString();
    }
    EXPECT_EQ(grab(writePluginScript(folder, QStringLiteral("fine.sh"), "printf X")), QStringLiteral("X"));
    // A repeat failure right away is not logged again. After a good run in between, the missing
    // program is logged anew, taking the count from 3 to 4.
    EXPECT_EQ(grab(broken[0]), QString());
    EXPECT_EQ(logged.size(), 4);
}

TEST_F(PluginRunner, KeepsHandlingEventsWhileThePlugInRuns)
{
    const QString program = writePluginScript(folder, QStringLiteral("slow.sh"), "sleep 0.3; printf X");
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        runner.FLoopProcessMessages = loop;
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        // A 10 ms timer runs over a plug-in that sleeps 0.3 s. At least 10 ticks show that events
        // kept being handled during the wait in both loop modes.
        timer.start(10);
        EXPECT_EQ(grab(program), QStringLiteral("X"));
        EXPECT_GE(ticks, 10);
    }
}

} // namespace
