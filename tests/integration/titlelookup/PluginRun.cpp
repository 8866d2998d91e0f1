/*
 * Starts the built title-lookup program once with the caller's arguments plus a final /code=
 * argument, allows 15 s before killing it and 3 s more to end, and records its exit code, crash
 * flag, both output streams and the elapsed time.
 */
#include "integration/titlelookup/PluginRun.h"

#include <QElapsedTimer>
#include <QProcess>

QString PluginRun::program()
{
#ifdef WARDALE_TITLELOOKUP
    return QStringLiteral(WARDALE_TITLELOOKUP);
#else
    return {};
#endif
}

PluginRun PluginRun::run(const QStringList& arguments, const QString& code, const QProcessEnvironment& environment)
{
    PluginRun result;
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program(), QStringList(arguments) << QStringLiteral("/code=") + code);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    result.elapsedMs = clock.elapsed();
    // A process killed after the 15 s limit ends with a crash exit, so such a run reports crashed
    // as true.
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
