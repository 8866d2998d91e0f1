/*
 * Sets a wall-clock limit for the whole look-up: when SIGALRM fires, the prepared message goes to
 * standard error and the process exits with the Failed status.
 */
#include "titlelookup/Deadline.h"

#include "titlelookup/LookupStatus.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

namespace {

char g_message[512];
std::size_t g_length = 0;

// Only async-signal-safe calls here: the blocking client may be anywhere in a read or a connect.
void expire(int)
{
    const ssize_t written = ::write(STDERR_FILENO, g_message, g_length);
    (void)written;
    ::_exit(static_cast<int>(LookupStatus::Failed));
}

} // namespace

namespace Deadline {

void arm(double seconds, const QByteArray& message)
{
    // The message is copied ahead of time into a fixed buffer and cut to 512 bytes, because the
    // handler must not allocate.
    g_length = std::min(sizeof g_message, static_cast<std::size_t>(message.size()));
    std::memcpy(g_message, message.constData(), g_length);
    struct sigaction action = {};
    action.sa_handler = expire;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    // A zero it_value would stop the timer, so at least 1 µs is set; 2.5 s becomes 2 s and 500000
    // µs.
    const long long micros = std::max(1LL, static_cast<long long>(seconds * 1e6));
    itimerval timer = {};
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void disarm()
{
    // An all-zero timer value stops the pending alarm.
    const itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
}

} // namespace Deadline
