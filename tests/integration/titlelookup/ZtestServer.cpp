/*
 * Starts the yaz-ztest executable as a child process on a loopback port and hands out the
 * addresses tests connect to. start() tries up to three probed ports through tryStart(), which
 * launches the server and polls the port until it accepts. The port is recorded only on success,
 * so z3950() and sru() build addresses with port 0 before that. stop() and the destructor kill the
 * process.
 */
#include "integration/titlelookup/ZtestServer.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// Binds port 0 so the system picks a free port, then returns it. The probe closes on return, so
// the port is free but not reserved. Returns 0 if binding fails.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// True once something listens on the port; each attempt waits at most 200 ms.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

ZtestServer::~ZtestServer()
{
    stop();
}

void ZtestServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString ZtestServer::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("yaz-ztest"));
}

bool ZtestServer::start()
{
    // The probed port can be taken by someone else before the server binds it: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (tryStart(freeLoopbackPort()))
            return true;
    }
    return false;
}

bool ZtestServer::tryStart(quint16 port)
{
    // Port 0 means the probe failed, and start() then moves on to its next attempt.
    if (port == 0)
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("YAZ_ZTEST_XML_FETCH"),
                       QStringLiteral(WARDALE_SOURCE_DIR "/tests/integration/titlelookup/records/"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // -S: one process serves every connection, so killing it leaves nothing behind.
    m_process.start(program(), {QStringLiteral("-S"), QStringLiteral("-l"), QProcess::nullDevice(),
                                QStringLiteral("tcp:127.0.0.1:%1").arg(port)});
    if (!m_process.waitForStarted(3000))
        return false;
    const QDeadlineTimer deadline(5000);
    // Polls every 20 ms for up to 5 s. The loop also ends if the server exits, for example when
    // another process took the port first.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (accepts(port)) {
            m_port = port;
            return true;
        }
        QThread::msleep(20);
    }
    // Kills a server that never accepted, so the next attempt can start m_process again.
    m_process.kill();
    m_process.waitForFinished(3000);
    return false;
}

QString ZtestServer::z3950(const QString& database) const
{
    return QStringLiteral("127.0.0.1:%1/%2").arg(m_port).arg(database);
}

QString ZtestServer::sru(const QString& database) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(database);
}
