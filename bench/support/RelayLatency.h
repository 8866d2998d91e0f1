#pragma once

#include "gatelink/LinkShared.h"
#include "gatelink/TTComXDlg.h"
#include "platform/SystemClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

// How long a frame takes from a gate through the relay link to a host PC, and the loopback pair it is
// measured against: the benchmarks' shared stage.
namespace RelayLatency {

constexpr int kSamples = 3000;
constexpr qint64 kSampleTimeoutNs = 1000000000;

template <typename Predicate> bool pumpUntil(Predicate done, qint64 timeoutNs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.nsecsElapsed() > timeoutNs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// Microseconds from writing the frame at `from` until all of it has been read at `to`, one frame at a time.
inline std::vector<double> measure(QTcpSocket& from, QTcpSocket& to, const QByteArray& frame)
{
    std::vector<double> samples;
    samples.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        from.write(frame);
        from.flush();
        const bool arrived = pumpUntil(
            [&] {
                received += to.readAll();
                return received.size() >= frame.size();
            },
            kSampleTimeoutNs);
        if (!arrived)
            break;
        samples.push_back(timer.nsecsElapsed() / 1000.0);
    }
    return samples;
}

// A gate link connected to a loopback "gate" socket and a relay link with one host PC connected.
class Stage
{
public:
    Stage() : m_shared(SystemClock::instance()), m_gateLink(m_shared, 0), m_relayLink(m_shared, 15)
    {
        m_gateServer.listen(QHostAddress::LocalHost, 0);
        m_gateLink.LinkInit(nullptr, 0, false,
                            TcpIpParaEntry{0, false, m_gateServer.serverPort(), QStringLiteral("127.0.0.1")},
                            TTComXDlg::TcpIp);
        m_relayLink.LinkInit(nullptr, 0, true, TcpIpParaEntry{0, true, 0, QString()}, TTComXDlg::TcpIp);
        m_relayLink.setListenAddress(QHostAddress::LocalHost);
        m_relayLink.ServerListen();
        pumpUntil([&] { return m_gateServer.hasPendingConnections() && m_gateLink.isConnected(); }, kSampleTimeoutNs);
        m_gate = m_gateServer.nextPendingConnection();
        m_host.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_host.connectToHost(QHostAddress::LocalHost, m_relayLink.serverPort());
        pumpUntil([&] { return m_relayLink.activeConnections() == 1; }, kSampleTimeoutNs);
        if (m_gate)
            m_gate->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }

    bool ready() const { return m_gate && m_relayLink.activeConnections() == 1; }
    // From the gate's end of its connection to the host PC on the relay port.
    std::vector<double> measure(const QByteArray& frame)
    {
        return ready() ? RelayLatency::measure(*m_gate, m_host, frame) : std::vector<double>{};
    }

private:
    LinkShared m_shared;
    QTcpServer m_gateServer;
    TTComXDlg m_gateLink;
    TTComXDlg m_relayLink;
    QTcpSocket* m_gate = nullptr;
    QTcpSocket m_host;
};

} // namespace RelayLatency
