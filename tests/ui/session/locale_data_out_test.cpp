// Data out under a German locale: --json and the metrics file of the running program write numbers
// with a decimal point whatever the user's locale, while the window writes them as the locale does.
// The locale is built from Debian's definitions into a scratch folder, so no system setup is needed.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "support/gui_test_app.h"
#include "ui/session/desktop_session.h"

namespace kestrune {
namespace {

const QString program = QStringLiteral(KESTRUNE_BUILD_DIR "/app/kestrune");

// de_DE.UTF-8 compiled into a folder of its own; `environment()` selects it for a child.
class GermanLocale {
public:
    GermanLocale() {
        QProcess localedef;
        localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", dir_.path() + "/de_DE.UTF-8"});
        localedef.waitForFinished(60000);
        // The decimal comma is what the rest depends on: ask the C library itself.
        QProcess ask;
        ask.setProcessEnvironment(environment());
        ask.start("locale", {"decimal_point"});
        ask.waitForFinished(10000);
        ready_ = QString::fromUtf8(ask.readAllStandardOutput()).trimmed() == ",";
    }
    bool ready() const { return ready_; }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LOCPATH", dir_.path());
        env.insert("LANG", "de_DE.UTF-8");
        env.insert("LC_ALL", "de_DE.UTF-8");
        env.remove("LANGUAGE");
        return env;
    }

private:
    QTemporaryDir dir_;
    bool ready_ = false;
};

QString run(const QStringList& arguments, QProcessEnvironment env, const QString& home) {
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A decimal comma inside a number: "46,1".
const QRegularExpression decimalComma(QStringLiteral("\\d,\\d"));

TEST(LocaleDataOut, JsonIsTheSameUnderAGermanLocale) {
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    GermanLocale german;
    ASSERT_TRUE(german.ready()) << "localedef could not build de_DE.UTF-8 (Debian's locales package)";
    QTemporaryDir home;
    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    plain.insert("LC_ALL", "C.UTF-8");
    // The first line is the time it was taken, which may tick between the two runs.
    auto body = [](QString json) { return json.section('\n', 2); };
    const QString english = run({"--simulate", "--json"}, plain, home.path());
    const QString inGerman = run({"--simulate", "--json"}, german.environment(), home.path());
    ASSERT_TRUE(english.contains("\"cpu_celsius\": ")) << english.toStdString();
    EXPECT_EQ(body(inGerman).toStdString(), body(english).toStdString());
    EXPECT_FALSE(decimalComma.match(inGerman).hasMatch());
}

// The window's program: Qt hands the user's locale to the C library, which must not reach the file.
TEST(LocaleDataOut, TheRunningProgramsMetricsFileKeepsTheDecimalPoint) {
    test::guiApp();
    test::DesktopSession session;
    if (!session.ready()) GTEST_SKIP() << "no desktop session here: " << session.failure().toStdString();
    GermanLocale german;
    ASSERT_TRUE(german.ready()) << "localedef could not build de_DE.UTF-8 (Debian's locales package)";
    const QString metrics = session.home() + "/kestrune.prom";
    // Only the locale's variables: the session's own display, bus and home stay.
    QProcessEnvironment env;
    for (const char* name : {"LOCPATH", "LANG", "LC_ALL"}) env.insert(name, german.environment().value(name));
    session.start(program, {"--simulate", "--metrics-file", metrics}, env);
    QDeadlineTimer deadline(20000);
    QString text;
    while (!deadline.hasExpired()) {
        QFile file(metrics);
        if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
        if (text.contains("celsius")) break;
        QThread::msleep(100);
    }
    ASSERT_TRUE(text.contains("celsius")) << "no metrics written";
    EXPECT_TRUE(QRegularExpression("\\d\\.\\d").match(text).hasMatch()) << text.toStdString();
    EXPECT_FALSE(decimalComma.match(text).hasMatch()) << text.toStdString();
}

}  // namespace
}  // namespace kestrune
