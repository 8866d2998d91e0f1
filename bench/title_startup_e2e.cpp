// Start-up of the real program with a title file it has not imported yet: from process start until
// book.dat exists and carries the title file's modification time (to the nanosecond), then the close
// on SIGTERM; beside it the same start and close with no title file. Runs offscreen in a sandbox, with
// one gate slot on loopback that does not communicate.
//
// bench_title_startup_e2e [LINES]     (default 400,000)
// WARDALE_PROGRAM picks another program than the one of this build.
#include "integration/support/ProgramSandbox.h"
#include "platform/Cp932Codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kDefaultLines = 400000;
constexpr int kStartLimitMs = 600000;
constexpr int kCloseLimitMs = 60000;
constexpr int kPollMs = 2;

std::optional<timespec> modified(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_mtim;
}

bool sameTime(const std::optional<timespec>& a, const std::optional<timespec>& b)
{
    return a && b && a->tv_sec == b->tv_sec && a->tv_nsec == b->tv_nsec;
}

// Quoted 12-digit codes (some repeated) with Japanese titles of 5 to 30 characters and a volume on
// every third line, in CP932 with CR LF.
bool writeTitleFile(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text =
        QStringLiteral("図書館資料目録書名巻次吾輩猫名前何処生見当薄暗所泣記憶人間物語日本文学全集現代歴史科学技術"
                       "あいうえおかきくけこさしすせそたちつてとなにぬねのアイウエオカキクケコサシスセソ");
    std::vector<QByteArray> characters;
    for (const QChar c : text)
        characters.push_back(Cp932Codec::encode(QString(c)));
    std::mt19937_64 random(400000);
    QByteArray block;
    for (int line = 0; line < lines; ++line) {
        const auto code =
            100000000000LL + static_cast<std::int64_t>(random() % (line % 5 == 4 ? 1000ULL : 900000000000ULL));
        block += '"' + QByteArray::number(static_cast<qlonglong>(code)) + "\",\"";
        const int length = 5 + static_cast<int>(random() % 26);
        for (int i = 0; i < length; ++i)
            block += characters[random() % characters.size()];
        block += '"';
        if (line % 3 == 0)
            block += ",\"" + QByteArray::number(1 + line % 12) + '"';
        block += "\r\n";
        if (block.size() > (1 << 20)) {
            if (file.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return file.write(block) == block.size();
}

bool writeSettings(const ProgramSandbox& sandbox, const QString& titleFile)
{
    const QStringList lines{QStringLiteral("[基本設定]"),
                            QStringLiteral("人数カウントのみ=NO"),
                            QStringLiteral("終了時人数カウントCSV出力=NO"),
                            QStringLiteral("中継サーバー=OFF"),
                            QStringLiteral("書名ファイル=") + titleFile,
                            QStringLiteral("[ゲート1]"),
                            QStringLiteral("名称=ゲート1"),
                            QStringLiteral("略称=G1"),
                            QStringLiteral("通信区分=通信しない"),
                            QStringLiteral("IPアドレス=127.0.0.1")};
    QFile ini(sandbox.dataFolder() + QStringLiteral("/options.ini"));
    const QByteArray bytes = Cp932Codec::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    return ini.open(QIODevice::WriteOnly) && ini.write(bytes) == bytes.size();
}

struct Run
{
    bool ok = false;
    double readyMs = 0; // process start -> book.dat as wanted
    double closeMs = 0; // SIGTERM -> process ended
};

// Starts the program in the sandbox, waits until ready() holds, then ends it with SIGTERM.
template <typename Ready> Run runProgram(const ProgramSandbox& sandbox, Ready ready)
{
    Run run;
    QProcess program;
    program.setProcessEnvironment(sandbox.environment());
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    program.start(qEnvironmentVariable("WARDALE_PROGRAM", QStringLiteral(WARDALE_PROGRAM)),
                  {QStringLiteral("--data-dir"), sandbox.dataFolder()});
    if (!program.waitForStarted(10000))
        return run;
    while (!ready() && program.state() == QProcess::Running && clock.elapsed() < kStartLimitMs)
        QThread::msleep(kPollMs);
    run.readyMs = clock.nsecsElapsed() / 1e6;
    run.ok = ready() && program.state() == QProcess::Running;
    QElapsedTimer closing;
    closing.start();
    program.terminate();
    if (!program.waitForFinished(kCloseLimitMs)) {
        program.kill();
        program.waitForFinished(5000);
        run.ok = false;
    }
    run.closeMs = closing.nsecsElapsed() / 1e6;
    return run;
}

void printRun(const char* label, const Run& run)
{
    std::printf("%-36s start -> book.dat %9.1f ms   SIGTERM -> exit %7.1f ms   total %9.1f ms%s\n", label, run.readyMs,
                run.closeMs, run.readyMs + run.closeMs, run.ok ? "" : "   (FAILED)");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int lines = arguments.size() >= 2 && arguments[1].toInt() > 0 ? arguments[1].toInt() : kDefaultLines;

    // The first start warms the file cache for the program and its libraries; it is not counted.
    Run without;
    for (int round = 0; round < 2; ++round) {
        ProgramSandbox bare;
        const QString bareBook = bare.dataFolder() + QStringLiteral("/book.dat");
        if (!bare.isValid() || !writeSettings(bare, bare.filePath(QStringLiteral("missing.csv"))))
            return 1;
        without = runProgram(bare, [&] { return modified(bareBook).has_value(); });
    }

    ProgramSandbox sandbox;
    const QString titleFile = sandbox.filePath(QStringLiteral("titles.csv"));
    const QString book = sandbox.dataFolder() + QStringLiteral("/book.dat");
    if (!sandbox.isValid() || !writeTitleFile(titleFile, lines) || !writeSettings(sandbox, titleFile)) {
        std::fprintf(stderr, "could not write the title file or the settings\n");
        return 1;
    }
    const auto titleTime = modified(titleFile);
    const Run with = runProgram(sandbox, [&] { return sameTime(modified(book), titleTime); });

    std::printf("title file: %d lines, %.1f MB\n", lines, static_cast<double>(QFile(titleFile).size()) / (1 << 20));
    printRun("new title file (import, book.dat):", with);
    printRun("no title file:", without);
    std::printf("book.dat: %.1f MB\n", static_cast<double>(QFile(book).size()) / (1 << 20));
    return with.ok && without.ok ? 0 : 1;
}
