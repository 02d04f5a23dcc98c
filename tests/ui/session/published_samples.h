#pragma once
// The samples a running program publishes, counted through its metrics file: each one carries its own
// time, two seconds after the last, so a session test waits for samples rather than for a clock, and
// shows that nothing more happened over a number of samples.
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

namespace kestrune::test {

class PublishedSamples {
public:
    explicit PublishedSamples(QString file) : file_(std::move(file)) {}

    // What the program needs on its command line to publish its samples here.
    QStringList arguments() const { return {"--metrics-file", file_}; }

    // Waits, serving the test's own events, until `count` samples newer than the present one have been
    // published; false once `timeoutMs` has passed.
    bool waitForMore(int count, int timeoutMs = 20000) {
        QString last = latest();
        int seen = 0;
        return QTest::qWaitFor(
            [&] {
                const QString now = latest();
                if (!now.isEmpty() && now != last) {
                    ++seen;
                    last = now;
                }
                return seen >= count;
            },
            timeoutMs);
    }

private:
    // The time of the newest published sample, empty before the first.
    QString latest() const {
        QFile file(file_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        static const QByteArray name = "kestrune_sample_timestamp_seconds ";
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(name)) return QString::fromUtf8(line.mid(name.size()));
        return {};
    }

    QString file_;
};

}  // namespace kestrune::test
