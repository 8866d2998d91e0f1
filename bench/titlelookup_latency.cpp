// Time of one title look-up through the plug-in against the local catalogue test server, from
// starting the process to its exit, beside starting and ending a program that does nothing.
#include "integration/titlelookup/ZtestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 100;

// Milliseconds from start to exit of each run; empty when a run ends otherwise than expected.
std::vector<double> timeRuns(const QString& program, const QStringList& arguments, bool needsOutput, int exitCode = 0)
{
    std::vector<double> samples;
    for (int i = 0; i < kRuns; ++i) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        if (!process.waitForFinished(10000) || process.exitCode() != exitCode ||
            (needsOutput && process.readAllStandardOutput().isEmpty())) {
            std::fprintf(stderr, "run %d of %s failed: %s\n", i, qPrintable(program),
                         process.readAllStandardError().constData());
            process.kill();
            process.waitForFinished(3000);
            return {};
        }
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return samples;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return (samples[kRuns / 2 - 1] + samples[kRuns / 2]) / 2;
}

bool report(const char* what, const std::vector<double>& samples)
{
    if (samples.empty())
        return false;
    std::printf("%-44s median %7.2f ms (%d runs)\n", what, median(samples), kRuns);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
#ifndef WARDALE_TITLELOOKUP
    std::printf("wardale-titlelookup is not built (no YAZ): nothing to measure\n");
    return 0;
#else
    ZtestServer server;
    if (ZtestServer::program().isEmpty() || !server.start()) {
        std::fprintf(stderr, "cannot start yaz-ztest on 127.0.0.1\n");
        return 1;
    }
    // Its own empty settings file, so nothing beside the program changes what is measured.
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("lookup.ini"));
    QFile(settings).open(QIODevice::WriteOnly);
    const QString program = QStringLiteral(WARDALE_TITLELOOKUP);
    const QStringList common = {QStringLiteral("--config"), settings};
    const bool ok =
        report("look-up, Z39.50 (MARC 21)", timeRuns(program,
                                                     common + QStringList{QStringLiteral("--target"), server.z3950(),
                                                                          QStringLiteral("/code=0001234")},
                                                     true)) &&
        report("look-up, SRU (MARC XML, CQL)",
               timeRuns(program,
                        common + QStringList{QStringLiteral("--target"), server.sru(), QStringLiteral("--query={code}"),
                                             QStringLiteral("--syntax=marcxml"), QStringLiteral("/code=0001234")},
                        true)) &&
        // The plug-in ending at its settings check: what loading it and its libraries costs.
        report("plug-in start-up only (no target, exit 2)",
               timeRuns(program, common + QStringList{QStringLiteral("/code=0001234")}, false, 2)) &&
        report("/bin/true, started and ended the same way", timeRuns(QStringLiteral("/bin/true"), {}, false));
    return ok ? 0 : 1;
#endif
}
