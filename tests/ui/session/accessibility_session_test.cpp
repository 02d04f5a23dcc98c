// The real program as a screen reader meets it: the AT-SPI tree of its panel and dashboard, read over
// the accessibility bus by Debian's own client library, the way Orca reads it.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include "support/gui_test_app.h"
#include "ui/session/desktop_session.h"

namespace kestrune {
namespace {

const QString program = QStringLiteral(KESTRUNE_BUILD_DIR "/app/kestrune");
const QString walker = QStringLiteral(KESTRUNE_SOURCE_DIR "/tests/ui/session/atspi_tree.py");
// Debian's Python, which has the AT-SPI bindings (python3-gi, gir1.2-atspi-2.0); another one on the
// PATH may not.
const QString python = QStringLiteral("/usr/bin/python3");

// What a user can operate: each must say what it does.
const QSet<QString> interactiveRoles = {"push button", "toggle button",   "check box",      "radio button",
                                        "combo box",   "spin button",     "slider",         "entry",
                                        "text",        "password text",   "link",           "page tab",
                                        "menu item",   "check menu item", "radio menu item"};

struct Node {
    int depth = 0;
    QString role, name, description;
    bool showing = false;
    int children = 0;
    std::optional<double> value;
    QStringList labelledBy;
};

std::vector<Node> readTree(test::DesktopSession& session) {
    const QString out = session.run(python, {walker}, 30000);
    std::vector<Node> nodes;
    for (const QJsonValue& v : QJsonDocument::fromJson(out.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        Node n{
            o["depth"].toInt(),    o["role"].toString(),  o["name"].toString(), o["description"].toString(),
            o["showing"].toBool(), o["children"].toInt(), std::nullopt,         {}};
        if (o.contains("value")) n.value = o["value"].toDouble();
        for (const QJsonValue& label : o["labelled_by"].toArray()) n.labelledBy << label.toString();
        nodes.push_back(n);
    }
    return nodes;
}

// The nodes below nodes[at], in document order.
std::vector<Node> subtree(const std::vector<Node>& nodes, std::size_t at) {
    std::vector<Node> below;
    for (std::size_t i = at + 1; i < nodes.size() && nodes[i].depth > nodes[at].depth; ++i)
        below.push_back(nodes[i]);
    return below;
}

// The window (a child of the application) whose subtree holds a node named `marker`.
std::vector<Node> windowHolding(const std::vector<Node>& nodes, const QString& marker) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].depth != 1) continue;
        auto below = subtree(nodes, i);
        if (std::any_of(below.begin(), below.end(), [&](const Node& n) { return n.name == marker; }))
            return below;
    }
    return {};
}

std::ptrdiff_t firstIndex(const std::vector<Node>& nodes, const std::function<bool(const Node&)>& match) {
    auto it = std::find_if(nodes.begin(), nodes.end(), match);
    return it == nodes.end() ? -1 : it - nodes.begin();
}

class AccessibilitySession : public ::testing::Test {
protected:
    void SetUp() override {
        test::guiApp();
        if (!session.ready()) GTEST_SKIP() << "no desktop session here: " << session.failure().toStdString();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        ASSERT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing";
        ASSERT_TRUE(session.startAccessibility()) << session.failure().toStdString();
    }

    test::DesktopSession session;
};

// Every object a user can operate in the panel and the dashboard has a name, and the dashboard reads
// top to bottom as it is laid out; the painted schematic's parts and fan rings are there with values.
TEST_F(AccessibilitySession, EveryControlIsNamedAndTheDashboardReadsTopToBottom) {
    QProcessEnvironment env;
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // The names checked here are the English ones.
    env.insert("LANGUAGE", "en");
    env.insert("LC_ALL", "C.UTF-8");
    session.start(program, {"--simulate"}, env);
    ASSERT_TRUE(session.findWindow("^Kestrune$", 15000).has_value()) << "the panel did not open";
    // A second launch brings up the first one's dashboard.
    QProcess* second = session.start(program, {"--simulate"}, env);
    ASSERT_TRUE(second->waitForFinished(10000));

    std::vector<Node> nodes, dashboard;
    QDeadlineTimer deadline(30000);
    do {
        nodes = readTree(session);
        dashboard = windowHolding(nodes, "All temperature sensors");
        // Ready once the sensor rows are in.
        if (std::any_of(dashboard.begin(), dashboard.end(),
                        [](const Node& n) { return n.role == "check box" && n.showing; }))
            break;
        QThread::msleep(250);
    } while (!deadline.hasExpired());
    ASSERT_FALSE(dashboard.empty()) << "no dashboard in the accessible tree";

    int interactive = 0;
    QStringList unnamed;
    for (const Node& n : nodes) {
        if (!n.showing || !interactiveRoles.contains(n.role)) continue;
        ++interactive;
        if (n.name.trimmed().isEmpty()) unnamed << n.role;
    }
    EXPECT_GT(interactive, 40) << "the sensor rows' boxes are missing from the tree";
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.size() << " unnamed: " << unnamed.join(", ").toStdString();

    // A pin box says what it does, to which sensor, and the value with its unit.
    const QRegularExpression pin(QStringLiteral("^Pin .+, -?\\d+\\.\\d \u00B0C$"));
    EXPECT_GE(
        firstIndex(dashboard,
                   [&](const Node& n) { return n.role == "check box" && pin.match(n.name).hasMatch(); }),
        0);
    // The panel's picker is announced by the label of what it sets, not by its choice alone: Qt names a
    // combo box by its value on Linux, and a screen reader reads the label it is labelled by first.
    EXPECT_GE(
        firstIndex(nodes,
                   [](const Node& n) { return n.role == "combo box" && n.labelledBy.contains("Menu bar"); }),
        0);

    // The schematic: one named image with a child per part and fan ring, each named with its value.
    const auto drawing = firstIndex(dashboard, [](const Node& n) { return n.role == "image"; });
    ASSERT_GE(drawing, 0) << "the schematic is not in the tree";
    EXPECT_FALSE(dashboard[drawing].name.isEmpty());
    const auto parts = subtree(dashboard, static_cast<std::size_t>(drawing));
    ASSERT_GE(parts.size(), 5u);
    const QRegularExpression valued(QStringLiteral("^[^,]+, (-?\\d+(\\.\\d)? (\u00B0C|rpm)|no reading)"));
    int rings = 0;
    for (const Node& part : parts) {
        EXPECT_TRUE(valued.match(part.name).hasMatch()) << part.name.toStdString();
        if (part.role == "progress bar") {
            ++rings;
            ASSERT_TRUE(part.value.has_value()) << part.name.toStdString();
            EXPECT_GE(*part.value, 0);
            EXPECT_LE(*part.value, 100);
        }
    }
    EXPECT_EQ(rings, 2);
    EXPECT_NE(firstIndex(parts, [](const Node& n) { return n.name.startsWith("CPU, "); }), -1);

    // Reading order: header, connection, schematic, chart, sensors, power, each after the one before.
    const std::vector<std::pair<const char*, std::function<bool(const Node&)>>> order = {
        {"title", [](const Node& n) { return n.role == "label" && n.name.endsWith(" thermals"); }},
        {"connection", [](const Node& n) { return n.name.startsWith("Checked "); }},
        {"schematic", [](const Node& n) { return n.role == "image"; }},
        {"chart", [](const Node& n) { return n.name == "Show 10 min"; }},
        {"sensors", [](const Node& n) { return n.name == "All temperature sensors"; }},
        {"power", [](const Node& n) { return n.name == "Whole system power"; }},
    };
    std::ptrdiff_t before = -1;
    const char* previous = "the window's top";
    for (const auto& [what, match] : order) {
        const auto at = firstIndex(dashboard, match);
        ASSERT_GE(at, 0) << what << " is not in the tree";
        EXPECT_GT(at, before) << what << " is read before " << previous;
        before = at;
        previous = what;
    }
}

}  // namespace
}  // namespace kestrune
