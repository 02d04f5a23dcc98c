#pragma once
// One running Kestrune per desktop session. The first process owns a well-known name on the session
// bus; a later launch in the same session asks it to show its dashboard and exits. Separate sessions
// (a second login, parallel tests) each have their own bus and never meet.
#include <QObject>

namespace kestrune {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrune.Kestrune")
public:
    static constexpr const char* serviceName = "org.kestrune.Kestrune";
    static constexpr const char* objectPath = "/org/kestrune/Kestrune";

    enum class Claim {
        first,           // this process owns the name
        alreadyRunning,  // another process owns it and was asked to show its dashboard
        noBus,           // no session bus: nothing to coordinate with, run anyway
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // Gives the name up (at quit, before anything that might wait), so a new launch is the first.
    void release();

public slots:
    Q_SCRIPTABLE void ShowDashboard();

signals:
    void showDashboardRequested();

private:
    bool owned_ = false;
};

}  // namespace kestrune
