// Gate-to-host latency through a gate link and its relay link over loopback, against a direct
// loopback socket pair, one frame at a time in the same run.
#include "support/RelayLatency.h"

#include "gatelink/GateFrame.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using RelayLatency::kSampleTimeoutNs;
using RelayLatency::pumpUntil;

// Opens a client socket to the server's port and runs the event loop until the server has the
// connection queued and the client reports connected, or one second passes; the accepted end is
// handed back through `accepted`, which stays null on a timeout. LowDelayOption turns off Nagle
// batching on both ends so small frames are sent at once.
std::unique_ptr<QTcpSocket> connectTo(QTcpServer& server, QTcpSocket*& accepted)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
    pumpUntil([&] { return server.hasPendingConnections() && socket->state() == QAbstractSocket::ConnectedState; },
              kSampleTimeoutNs);
    accepted = server.nextPendingConnection();
    if (accepted)
        accepted->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return socket;
}

// Takes the element at floor(p × size), clamped to the last index; with 3000 samples p 0.99 picks
// index 2970 and p 0.5 picks 1500. The input must already be sorted, and an empty list gives 0.
double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0.0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Both paths carry this same frame, so they move the same number of bytes.
    const QByteArray frame = GateFrame::BuildFrame('0', QByteArray::fromHex("90") + QByteArray("123456789"));

    QTcpServer directServer;
    // Port 0 lets the system choose a free port, which connectTo reads back through serverPort().
    directServer.listen(QHostAddress::LocalHost, 0);
    QTcpSocket* directReceiver = nullptr;
    const auto directSender = connectTo(directServer, directReceiver);

    RelayLatency::Stage relay;
    if (!directReceiver || !relay.ready()) {
        std::printf("loopback set-up failed\n");
        return 1;
    }

    // Either list can hold fewer than kSamples entries, because a measurement stops at the first
    // frame that does not arrive within the timeout.
    std::vector<double> direct = RelayLatency::measure(*directSender, *directReceiver, frame);
    std::vector<double> relayed = relay.measure(frame);
    // The sort is needed because percentile() reads a position in the list.
    std::sort(direct.begin(), direct.end());
    std::sort(relayed.begin(), relayed.end());
    std::printf("frame of %lld bytes, %zu / %zu samples\n", static_cast<long long>(frame.size()), direct.size(),
                relayed.size());
    std::printf("direct loopback pair:        p50 %8.1f us  p99 %8.1f us\n", percentile(direct, 0.5),
                percentile(direct, 0.99));
    std::printf("gate -> relay link -> host:  p50 %8.1f us  p99 %8.1f us\n", percentile(relayed, 0.5),
                percentile(relayed, 0.99));
    // This is in microseconds and is negative when the relayed p99 is below the direct one; the
    // 1000 µs target is 1 ms.
    const double added = percentile(relayed, 0.99) - percentile(direct, 0.99);
    std::printf("added p99 latency: %.1f us (target <= 1000 us: %s)\n", added, added <= 1000.0 ? "met" : "NOT met");
    return 0;
}
