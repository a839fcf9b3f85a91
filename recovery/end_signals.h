#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace recovery {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal, the terminal closed) end the
// program as "ESCI" does, from the event loop, so the hot exit keeps the work first. The handler
// only writes a byte into a pipe that the event loop reads. Nothing on systems without them.
class EndSignals : public QObject {
    Q_OBJECT

public:
    explicit EndSignals(std::function<void()> end, QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    std::function<void()> end_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace recovery
