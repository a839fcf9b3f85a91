/*
 * Turns a termination signal into an ordinary callback on the event loop. The handler writes the
 * signal's number into one end of a socket pair; a notifier on the other end drains it and calls
 * end_. The pair is shared by the whole file because a signal handler is given no object, so one
 * instance at a time may hold it.
 */
#include "recovery/end_signals.h"

#include <QSocketNotifier>

#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace recovery {

#ifdef Q_OS_UNIX
namespace {

int pipeEnds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onEndSignal(int number) {
    const auto byte = static_cast<char>(number);
    // Nothing else is safe in a signal handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
}

} // namespace
#endif

EndSignals::EndSignals(std::function<void()> end, QObject* parent)
    : QObject(parent), end_(std::move(end)) {
#ifdef Q_OS_UNIX
    // Non-blocking at both ends: the handler cannot stall on a full buffer, and the drain loop
    // below stops once nothing is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Signals that arrived together are drained together and give one call of end_.
        while (::read(pipeEnds[1], bytes, sizeof bytes) > 0) {
        }
        end_();
    });
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) {
        ::sigaction(number, &action, nullptr);
    }
#endif
}

EndSignals::~EndSignals() {
#ifdef Q_OS_UNIX
    // Null when the socket pair could not be made; no handler was installed then either.
    if (notifier_ == nullptr) {
        return;
    }
    // The default actions come back before the ends close, so a late signal does not write to a
    // closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals) {
        ::sigaction(number, &action, nullptr);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
#endif
}

} // namespace recovery
