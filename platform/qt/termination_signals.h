#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (a session logout, `systemctl --user stop`, Ctrl-C in a terminal, a
// closed terminal) into an ordinary Qt signal on the main thread, so the program ends through the same
// orderly path as its own Quit instead of being cut off with threads running and settings unwritten.
#include <QObject>

class QSocketNotifier;

namespace kestrune {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers. Only one instance may exist at a time; it restores the default actions
    // when it goes, so a signal after that ends the process as usual.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe could not be made; the signals then keep their default action.
    bool installed() const { return notifier_ != nullptr; }

signals:
    // Emitted from the event loop, once per signal delivered.
    void received(int signalNumber);

private:
    void drain();

    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kestrune
