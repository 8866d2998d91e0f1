#pragma once

#include "LoopbackGate.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>
#include <vector>

// The loopback gates of a benchmark on one thread with its own event loop, so that they read and
// answer while the program's event loop is busy.
class LoopbackGateThread final
{
public:
    explicit LoopbackGateThread(const QElapsedTimer& clock) : m_clock(clock) {}
    LoopbackGateThread(const LoopbackGateThread&) = delete;
    LoopbackGateThread& operator=(const LoopbackGateThread&) = delete;
    ~LoopbackGateThread()
    {
        if (!m_thread.isRunning())
            return;
        onThread([this] { m_gates.clear(); });
        m_thread.quit();
        m_thread.wait();
    }

    // Starts the thread with `count` gates listening; false when one of them could not listen.
    bool start(int count)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        bool listening = true;
        onThread([&] {
            for (int i = 0; i < count; ++i) {
                m_gates.push_back(std::make_unique<LoopbackGate>(m_clock));
                listening = m_gates.back()->listen() && listening;
            }
        });
        return listening;
    }

    int count() const { return static_cast<int>(m_gates.size()); }
    // For the readings only: sockets are touched on the gates' thread.
    const LoopbackGate& gate(int i) const { return *m_gates[static_cast<std::size_t>(i)]; }

    qint64 pushTag(int i, const QByteArray& uid, const QByteArray& data)
    {
        qint64 sent = -1;
        onThread([&] { sent = m_gates[static_cast<std::size_t>(i)]->pushTag(uid, data); });
        return sent;
    }

private:
    template <typename Work> void onThread(Work work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    const QElapsedTimer& m_clock;
    QThread m_thread;
    QObject m_context;
    std::vector<std::unique_ptr<LoopbackGate>> m_gates;
};
