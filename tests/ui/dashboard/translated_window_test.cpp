// The window in German: the build's own .qm file loaded as the program loads it, the texts read in
// German and a reading with the locale's decimal comma; the models underneath stay locale-free.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTranslator>

#include "platform/ui/elided_label.h"
#include "platform/ui/translations.h"
#include "support/gui_test_app.h"
#include "support/view_rig.h"
#include "ui/dashboard/dashboard_view.h"
#include "ui/dashboard/group_list.h"
#include "ui/dashboard/sensors_section.h"

namespace kestrune {
namespace {

const QString buildTranslations = QStringLiteral(KESTRUNE_BUILD_DIR "/translations");

// German for the length of a test, then back to the English the other tests expect.
class German {
public:
    German() : translator_(installTranslation(*QCoreApplication::instance(), locale, {buildTranslations})) {
        QLocale::setDefault(locale);
    }
    ~German() {
        if (translator_) {
            QCoreApplication::removeTranslator(translator_);
            delete translator_;
        }
        QLocale::setDefault(QLocale::c());
    }
    bool loaded() const { return translator_ != nullptr; }
    const QLocale locale{QLocale::German, QLocale::Germany};

private:
    QTranslator* translator_;
};

bool shows(const QWidget& root, const QString& text) {
    const auto labels = root.findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](const QLabel* l) { return l->text() == text; });
}

TEST(TranslatedWindow, TheDashboardReadsInGermanWithTheLocalesDecimalComma) {
    test::guiApp();
    German german;
    ASSERT_TRUE(german.loaded()) << "no kestrune_de.qm in " << buildTranslations.toStdString();

    test::ViewRig rig;
    rig.values["Tp01"] = 51.7;
    rig.power = 12.34;
    rig.sample();
    DashboardView view(*rig.store, *rig.monitor, rig.systemInfo, rig.views);
    view.resize(1000, 880);
    view.show();
    QApplication::processEvents();

    EXPECT_TRUE(shows(view, "Alle Temperatursensoren"));
    EXPECT_TRUE(shows(view, "Leistung des ganzen Systems"));
    EXPECT_TRUE(shows(view, "Normal"));
    EXPECT_EQ(view.title().toStdString(), "MacBook Pro M2 Pro \u2013 Temperaturen");
    EXPECT_TRUE(
        view.sensorsSection()->countLine().endsWith("aktive Sensoren. Zum Einzeichnen ins Diagramm "
                                                    "ankreuzen (bis zu 12)."));
    EXPECT_EQ(view.powerText(), "12,3 W");
    GroupList* cpu = view.sensorsSection()->groupList(SensorGroup::cpu);
    ASSERT_NE(cpu, nullptr);
    QCheckBox* box = cpu->checkBox("Tp01");
    ASSERT_NE(box, nullptr);
    // The sensor's name and its group's title come from the core, worded in German there too.
    EXPECT_EQ(box->accessibleName().toStdString(), "CPU-Sensor anheften, 51,7 \u00B0C");
    EXPECT_TRUE(shows(view, "51,7"));
    EXPECT_TRUE(shows(view, "SSD und Speicher"));
    EXPECT_TRUE(shows(view, "Akkusensor 1"));
}

// German runs longer than English: at the size the window opens on a small screen every text is shown
// whole, wrapped where it is long, unless it is one that ends in "…" by design. The drawing's caption
// once lost its last words.
TEST(TranslatedWindow, NoGermanTextIsCutAt1280By800) {
    test::guiApp();
    German german;
    ASSERT_TRUE(german.loaded());
    test::ViewRig rig;
    rig.sample();
    rig.probe();
    DashboardView view(*rig.store, *rig.monitor, rig.systemInfo, rig.views);
    view.resize(1280, 800);
    view.show();
    QApplication::processEvents();

    int checked = 0;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&view) || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        if (const auto* elided = dynamic_cast<const ElidedLabel*>(label); elided && elided->eliding())
            continue;
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                                                  label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
        EXPECT_LE(needed.width(), room.width()) << label->text().toStdString();
        EXPECT_LE(needed.height(), room.height()) << label->text().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST(TranslatedWindow, FoldersFollowWhereTheProgramRunsFromAndEnglishNeedsNoFile) {
    test::guiApp();
    const QString build = QStringLiteral(KESTRUNE_BUILD_DIR);
    EXPECT_EQ(translationFolders(build + "/app", build),
              (QStringList{build + "/translations", build + "/share/kestrune/translations"}));
    EXPECT_EQ(translationFolders("/usr/bin", build), QStringList{"/usr/share/kestrune/translations"});

    QTranslator* none =
        installTranslation(*QCoreApplication::instance(), QLocale(QLocale::English), {buildTranslations});
    EXPECT_EQ(none, nullptr);
}

TEST(TranslatedWindow, OnlyDecimalPointsBetweenDigitsTakeTheLocalesForm) {
    const QLocale de(QLocale::German, QLocale::Germany);
    const std::pair<const char*, const char*> cases[] = {
        {"51.7 \u00B0C", "51,7 \u00B0C"},
        {"3, max 58.3 \u00B0C", "3, max 58,3 \u00B0C"},
        {"1200 rpm", "1200 rpm"},
        {"Refresh every 2 seconds.", "Refresh every 2 seconds."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(localizedNumbers(in, de).toStdString(), out) << in;
    EXPECT_EQ(localizedNumbers("51.7", QLocale::c()).toStdString(), "51.7");
}

}  // namespace
}  // namespace kestrune
