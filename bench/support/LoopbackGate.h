#pragma once

#include "gatesim/GateResponder.h"
#include "gatesim/SimFrameAssembler.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// One gate on a free 127.0.0.1 port inside the benchmark process: it answers every request of the
// program at once and notes, on the benchmark's own clock, when it wrote each tag frame and when it
// read each alarm request, so both ends of the tag path are timed by one clock. It lives on a thread
// of its own (LoopbackGateThread), as a real gate would not wait for the program's event loop; the
// readings below may be taken from any thread.
class LoopbackGate final
{
public:
    explicit LoopbackGate(const QElapsedTimer& clock) : m_clock(clock), m_responder(GateConfig()) {}
    LoopbackGate(const LoopbackGate&) = delete;
    LoopbackGate& operator=(const LoopbackGate&) = delete;

    bool listen()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return false;
        m_port = m_server.serverPort();
        return true;
    }
    quint16 port() const { return m_port; }
    // The read-loop command is the last one of the program's start-up sequence.
    bool readLoopRunning() const { return m_readLoopRunning; }

    // Writes a 'D' tag frame (on the gate's thread); the clock reading just before the write, or -1
    // without a connection.
    qint64 pushTag(const QByteArray& uid, const QByteArray& data)
    {
        if (!connected())
            return -1;
        const QByteArray frame = m_responder.tagFrame('D', {uid}, data);
        const qint64 sent = m_clock.nsecsElapsed();
        m_client->write(frame);
        m_client->flush();
        return sent;
    }

    // Clock readings at which alarm requests ('G' 0x26) were read, oldest first.
    std::size_t alarmCount() const
    {
        const std::lock_guard<std::mutex> lock(m_alarmsMutex);
        return m_alarmsRead.size();
    }
    qint64 alarmRead(std::size_t n) const
    {
        const std::lock_guard<std::mutex> lock(m_alarmsMutex);
        return m_alarmsRead.at(n);
    }

private:
    bool connected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }

    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            if (m_client)
                m_client->deleteLater();
            m_client = socket;
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(*socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket& socket)
    {
        const qint64 arrived = m_clock.nsecsElapsed();
        QByteArray replies;
        for (const SimFrameAssembler::Piece& piece : m_assembler.feed(socket.readAll())) {
            if (piece.kind != SimFrameAssembler::Piece::Kind::Frame)
                continue;
            if (piece.bytes.size() > 4 && piece.bytes[2] == 'G' && static_cast<std::uint8_t>(piece.bytes[4]) == 0x26) {
                const std::lock_guard<std::mutex> lock(m_alarmsMutex);
                m_alarmsRead.push_back(arrived);
            }
            replies += m_responder.answer(piece.bytes);
        }
        m_readLoopRunning = m_responder.readLoopRunning();
        if (!replies.isEmpty() && &socket == m_client) {
            socket.write(replies);
            socket.flush();
        }
    }

    const QElapsedTimer& m_clock;
    GateResponder m_responder;
    SimFrameAssembler m_assembler;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    std::atomic<quint16> m_port = 0;
    std::atomic<bool> m_readLoopRunning = false;
    mutable std::mutex m_alarmsMutex;
    std::vector<qint64> m_alarmsRead;
};
