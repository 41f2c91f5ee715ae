// Settings and about window: the settings file, the live language switch,
// the version data, the first-start files and the size check of wave_data/.
#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "app/settings_window.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "monitor/recorder.h"
#include "app/data_file_updater.h"
#include "settings/app_settings.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "control_timer.h"
#include "gzip_answer.h"
#include "small_disk.h"
#include "test_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTranslator>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// Makes missing parent folders and replaces an existing file. Relative paths land in the test's
// own folder because init() changes the working directory. A failed open is recorded as a test
// failure but returns from this helper only, not from the calling test.
void write(QString const& path, QByteArray const& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// One question as the seam saw it.
struct Question
{
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Filled in the same loop as the roles, so entry i of both lists belongs to the same button.
    QStringList buttons;
    QList<QMessageBox::ButtonRole> roles;
    QString title;
    QString default_button; // its text; empty with none
};

// Looks through all levels below the widget. For a wrong name or type it prints the name and
// returns null, which the callers use without a check, so the warning is the last hint before a
// crash.
template <typename T>
T* child(QWidget& w, char const* name)
{
    T* c = w.findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning() << "missing child" << name;
    return c;
}

// Two versions, one program entry and two V3 entries, the counts the "full" row expects. Version
// 30 carries HTML and a local file address, version 24 plain text and a web address. QJsonObject
// keeps its keys sorted, so 24 comes first in the selection.
QByteArray version_file()
{
    const QJsonObject versions{
        {"V0.0.1.24",
         QJsonObject{{"url", "https://dl.example.org/24"}, {"about", "第24版"}, {"about_en", "Release 24"}}},
        {"V0.0.1.30",
         QJsonObject{{"url", "file:///etc/passwd"}, {"about", "<b>第30版</b>"}, {"about_en", "<b>Release 30</b>"}}}};
    const QJsonObject root{
        {"help", "https://help.example.org/orx"},
        {"feedback", "https://feedback.example.org/orx"},
        {"ORX_Assistant_version", versions},
        {"ORX_version", QJsonArray{QJsonObject{{"comm_version", "1.2.3.4"}, {"drv_version", "5.6.7.8"}}}},
        {"V3_ORX_version", QJsonArray{"3.0.1", "3.0.2"}}};
    return QJsonDocument(root).toJson();
}

} // namespace

// init() and cleanup() run around every test function and every data row, so each starts with an
// empty folder, reset settings and fresh records. The window reaches the browser, its message
// boxes and the restart through static seams, which init() points at the members below.
class TstAppSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void settings_file_data();
    void settings_file();
    void save_keeps_unknown_keys();
    void save_after_broken_file_writes_five_keys();
    void save_answer_yes_restarts();
    void live_language_switch();
    void stored_english_installs_translator_during_construction();
    void about_text_follows_version_and_language();
    void version_file_init_data();
    void version_file_init();
    void download_and_feedback_open_only_web_addresses_data();
    void download_and_feedback_open_only_web_addresses();
    void first_start_files_written_once();
    void network_script_is_scoped();
    void size_check_threshold_data();
    void size_check_threshold();
    void size_check_yes_clears_files_only();
    void size_check_leaves_live_recordings();
    void size_check_dont_show_again_saves_and_asks_restart();
    void size_check_off_by_setting();
    void cloud_server_setting_data();
    void cloud_server_setting();
    void window_is_not_quit_on_close();
    void qt_standard_buttons_follow_the_language();
    void combo_texts_stand_whole_data();
    void combo_texts_stand_whole();
    void save_on_a_full_disk_keeps_the_old_file_data();
    void save_on_a_full_disk_keeps_the_old_file();
    void unreadable_settings_file_is_kept_data();
    void unreadable_settings_file_is_kept();
    void unreadable_settings_file_that_cannot_move_is_not_saved_over();
    void huge_settings_file_is_not_read();
    void screenshots();

private:
    // An English translator for the rows that read the English toasts;
    // removed again at cleanup.
    void install_english();
    // Must stay alive while it is installed, so it is a member and not a local of
    // install_english().
    std::unique_ptr<QTranslator> english;
    // Held by pointer so that cleanup() can delete the folder at a chosen moment, after the
    // working directory has left it.
    std::unique_ptr<QTemporaryDir> dir;
    QString old_cwd;
    // Addresses the window asked to open, in order. Nothing reaches a browser.
    QList<QUrl> opened;
    QList<Question> questions;
    // Index of the button to press for each question in order; missing
    // entries press nothing (the box was closed).
    QList<QString> answers;
    // Restarts the window asked for through its seam. The process goes on running.
    int restarts = 0;
};

void TstAppSettings::init()
{
    old_cwd = QDir::currentPath();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The code under test uses relative paths such as temp/ and wave_data/, so changing the
    // working directory is what keeps it away from real settings and recordings.
    QVERIFY(QDir::setCurrent(dir->path()));
    opened.clear();
    questions.clear();
    answers.clear();
    restarts = 0;

    // These flags and settings are static and would carry over from one test to the next. They get
    // their start values before a window reads its file.
    SettingsFlags::open_fast = SettingsFlags::open_set_sn = SettingsFlags::open_config_alter = false;
    AppSettings::translate = 0;
    AppSettings::cfg_json = QJsonObject();
    AppSettings::version_json = QJsonObject();
    AppSettings::help_url.clear();
    AppSettings::feedback_url.clear();
    AppSettings::cloud_server.clear();

    // Records the address and answers true, as a browser that opened it would.
    SettingsWindow::open_url_seam = [this](QUrl const& url) {
        opened << url;
        return true;
    };
    // Stands in for showing the box: it notes what the user would see, presses the planned button
    // if there is one, and returns. The window then goes on as after a real answer, without a
    // blocked event loop.
    SettingsWindow::exec_box_seam = [this](QMessageBox& box) {
        Question q;
        q.text = box.text();
        q.informative = box.informativeText();
        q.icon = box.icon();
        q.title = box.windowTitle();
        for (QAbstractButton* b : box.buttons()) {
            q.buttons << b->text();
            q.roles << box.buttonRole(b);
        }
        if (box.defaultButton() != nullptr)
            q.default_button = box.defaultButton()->text();
        // Taken before the question is appended, so it is this question's own index into the
        // planned answers.
        const int n = questions.size();
        questions << q;
        // The planned answers are button texts. With none left no button is clicked, which the
        // window sees as a closed box.
        if (n < answers.size()) {
            for (QAbstractButton* b : box.buttons()) {
                // Standard buttons are named by Qt's untranslated texts.
                const QString answer = answers[n];
                // The second comparison lets a test write "&Yes" in any language: with Qt's
                // Chinese texts installed the button reads "是(&Y)", and looking the answer up in
                // the same context gives that text.
                if (b->text() == answer
                    || b->text() == QCoreApplication::translate("QPlatformTheme", answer.toUtf8().constData()))
                    b->click();
            }
        }
    };
    SettingsWindow::restart_seam = [this] { ++restarts; };
    // Keep the start-up image out of the opened list unless a test wants it.
    write(QStringLiteral("temp/first_open_show.png"), "x");
}

void TstAppSettings::cleanup()
{
    // The translator is taken out of the application before it is deleted in the next step.
    if (english)
        QCoreApplication::removeTranslator(english.get());
    english.reset();
    // The seams hold this object's address, so they are cleared and no later call can reach it.
    SettingsWindow::open_url_seam = nullptr;
    SettingsWindow::exec_box_seam = nullptr;
    SettingsWindow::restart_seam = nullptr;
    // Leaves the temporary folder before reset() deletes it. Some systems refuse to remove the
    // current directory.
    QDir::setCurrent(old_cwd);
    dir.reset();
}

void TstAppSettings::qt_standard_buttons_follow_the_language()
{
    // Builds a new box for every call because the button texts are looked up when the buttons are
    // made. An old box would go on showing the former language.
    auto buttons = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text() + QLatin1Char('|') + box.button(QMessageBox::No)->text();
    };
    // Hides the member of the same name: here it is only the expected text.
    const QString english = QStringLiteral("&Yes|&No");
    QCOMPARE(buttons(), english);
    {
        // Chinese from the start: Qt's own Chinese texts.
        SettingsWindow more;
        // No settings file was written, so the window starts with language 0, which is Chinese.
        QCOMPARE(buttons(), QStringLiteral("是(&Y)|否(&N)"));
        auto* combo = child<QComboBox>(more, "translate");
        combo->setCurrentIndex(1);
        QCOMPARE(buttons(), english);
        combo->setCurrentIndex(0);
        QCOMPARE(buttons(), QStringLiteral("是(&Y)|否(&N)"));
    }
    // With the window gone Qt's own English texts are back, so its translators do not outlive it.
    QCOMPARE(buttons(), english);
    // English from the start: none of Qt's Chinese.
    write(QStringLiteral("temp/software_config.json"), R"({"translate": 1})");
    SettingsWindow more;
    QCOMPARE(buttons(), english);
}

void TstAppSettings::settings_file_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("sn");
    QTest::addColumn<bool>("config_alter");
    QTest::addColumn<bool>("size_box_checked");
    // The combo index and the stored language are separate columns because they can differ: a
    // number the combo does not offer is kept as the setting while the combo shows no selection.
    QTest::addColumn<int>("combo_index");
    QTest::addColumn<int>("translate");

    QTest::addRow("missing file") << false << QByteArray() << false << false << false << true << 0 << 0;
    // The file counts as a whole: although open_fast is readable before the break, every setting
    // stays at its default.
    QTest::addRow("broken json") << true << QByteArray("{\"open_fast\": true,") << false << false << false << true << 0
                                 << 0;
    QTest::addRow("empty file") << true << QByteArray() << false << false << false << true << 0 << 0;
    QTest::addRow("array root") << true << QByteArray("[true, 1]") << false << false << false << true << 0 << 0;
    QTest::addRow("empty object") << true << QByteArray("{}") << false << false << false << true << 0 << 0;
    // The size box has the opposite sense of the "clear" key: true in the file means no size
    // check, so the box is unchecked.
    QTest::addRow("all on, english")
        << true
        << QByteArray(
               R"({"open_fast": true, "clear": true, "open_set_sn": true, "open_config_alter": true, "translate": 1})")
        << true << true << true << false << 1 << 1;
    // Values are not converted. A string "true", the number 1 for a switch, null and the string
    // "1" all leave the default in place.
    QTest::addRow("wrong types") << true << QByteArray(R"({"open_fast": "true", "clear": 1, "open_set_sn": 1,
                                                   "open_config_alter": null, "translate": "1"})")
                                 << false << false << false << true << 0 << 0;
    // 7 is stored as read, but it matches no combo entry and the index becomes -1.
    QTest::addRow("translate other number")
        << true << QByteArray(R"({"translate": 7})") << false << false << false << true << -1 << 7;
    // The fraction is cut off, not rounded: 1.9 gives 1, which is English.
    QTest::addRow("translate fraction") << true << QByteArray(R"({"translate": 1.9})") << false << false << false
                                        << true << 1 << 1;
    QTest::addRow("clear false") << true << QByteArray(R"({"clear": false, "open_fast": true})") << true << false
                                 << false << true << 0 << 0;
}

void TstAppSettings::settings_file()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(bool, fast);
    QFETCH(bool, sn);
    QFETCH(bool, config_alter);
    QFETCH(bool, size_box_checked);
    QFETCH(int, combo_index);
    QFETCH(int, translate);
    // With present false nothing is written at all, which keeps the missing file apart from the
    // empty one.
    if (present)
        write(QStringLiteral("temp/software_config.json"), content);

    SettingsWindow more;
    // The constructor reads the file, so the flags, the boxes and the combo are compared straight
    // after it, without an event loop.
    QCOMPARE(SettingsFlags::open_fast, fast);
    QCOMPARE(SettingsFlags::open_set_sn, sn);
    QCOMPARE(SettingsFlags::open_config_alter, config_alter);
    QCOMPARE(child<QCheckBox>(more, "open_fast")->isChecked(), fast);
    QCOMPARE(child<QCheckBox>(more, "open_set_sn")->isChecked(), sn);
    QCOMPARE(child<QCheckBox>(more, "open_config_alter")->isChecked(), config_alter);
    QCOMPARE(child<QCheckBox>(more, "checkBox_clear")->isChecked(), size_box_checked);
    QCOMPARE(child<QComboBox>(more, "translate")->currentIndex(), combo_index);
    QCOMPARE(AppSettings::translate, translate);
    // Only index 1 brings English; anything else leaves the Chinese texts.
    QCOMPARE(child<QPushButton>(more, "download_btn")->text(),
             combo_index == 1 ? QStringLiteral("Download") : QStringLiteral("下载"));
}

void TstAppSettings::save_keeps_unknown_keys()
{
    write(QStringLiteral("temp/software_config.json"),
          R"({"extra": {"kept": [1, 2]}, "open_fast": true, "translate": 0, "cloud_server": ""})");
    SettingsWindow more;
    // Each box is moved away from its value in the file, so a save that ignored the boxes would be
    // noticed.
    child<QCheckBox>(more, "open_fast")->setChecked(false);
    child<QCheckBox>(more, "open_set_sn")->setChecked(true);
    child<QCheckBox>(more, "checkBox_clear")->setChecked(false);
    // Planned before the click, because the question is asked and answered while click() is still
    // running.
    answers << QStringLiteral("&No");
    child<QPushButton>(more, "set_cfg_btn")->click();

    const QByteArray saved = read_file(QStringLiteral("temp/software_config.json"));
    QVERIFY(saved.contains("\n    \"")); // indented
    const QJsonObject obj = QJsonDocument::fromJson(saved).object();
    QCOMPARE(obj.value("extra").toObject().value("kept").toArray(), QJsonArray({1, 2}));
    QCOMPARE(obj.value("cloud_server").toString(), QString());
    QCOMPARE(obj.value("open_fast"), QJsonValue(false));
    QCOMPARE(obj.value("open_set_sn"), QJsonValue(true));
    QCOMPARE(obj.value("open_config_alter"), QJsonValue(false));
    // The unchecked size box is written as true, the inverse noted in the table above.
    QCOMPARE(obj.value("clear"), QJsonValue(true));
    QCOMPARE(obj.value("translate"), QJsonValue(0));
    // Five keys of the window plus "extra" and "cloud_server": nothing was dropped and nothing was
    // added.
    QCOMPARE(obj.size(), 7);
    // The flags take effect at the next start only.
    QCOMPARE(SettingsFlags::open_fast, true);
    QCOMPARE(SettingsFlags::open_set_sn, false);

    QCOMPARE(questions.size(), 1);
    QCOMPARE(questions[0].text, QStringLiteral("保存配置需要重启后才能够生效，是否需要重启"));
    QCOMPARE(questions[0].icon, QMessageBox::NoIcon);
    // An empty title is expected, so the box brings no heading of its own.
    QCOMPARE(questions[0].title, QString());
    QCOMPARE(questions[0].buttons.size(), 2);
    QCOMPARE(restarts, 0);
}

void TstAppSettings::save_after_broken_file_writes_five_keys()
{
    write(QStringLiteral("temp/software_config.json"), "{ not json");
    SettingsWindow more;
    answers << QStringLiteral("&No");
    child<QPushButton>(more, "set_cfg_btn")->click();
    const QJsonObject obj = QJsonDocument::fromJson(read_file(QStringLiteral("temp/software_config.json"))).object();
    // QJsonObject returns its keys in sorted order, which is why the expected list is
    // alphabetical. Nothing from the broken text comes along.
    QCOMPARE(obj.keys(), (QStringList{"clear", "open_config_alter", "open_fast", "open_set_sn", "translate"}));
    QCOMPARE(obj.value("clear"), QJsonValue(false));
}

void TstAppSettings::save_answer_yes_restarts()
{
    // No temp/ folder yet: saving makes it.
    QDir(QStringLiteral("temp")).removeRecursively();
    SettingsWindow more;
    answers << QStringLiteral("&Yes");
    child<QPushButton>(more, "set_cfg_btn")->click();
    QVERIFY(QFile::exists(QStringLiteral("temp/software_config.json")));
    // The count goes up once for one "Yes". The seam only counts, so the window and the test carry
    // on.
    QCOMPARE(restarts, 1);

    // The default restart ends the application's event loop with the restart code.
    SettingsWindow::restart_seam = nullptr;
    answers << QStringLiteral("&Yes");
    // The click has to happen inside the running loop: an exit code set before exec() starts would
    // have no effect. A timer of 0 ms fires as soon as the loop turns.
    QTimer::singleShot(0, &more, [&more] { child<QPushButton>(more, "set_cfg_btn")->click(); });
    // Ends the loop with -2 after five seconds if no restart comes, so the comparison below fails
    // instead of the test hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
    guard.start(5000);
    QCOMPARE(QCoreApplication::exec(), restart_exit_code);
}

void TstAppSettings::live_language_switch()
{
    SettingsWindow more;
    QComboBox* combo = child<QComboBox>(more, "translate");
    QStringList seen_at_signal;
    // The connection is direct, so the lambda runs in the middle of the switch. It shows that both
    // the window's own labels and the installed translators have changed before other pages are
    // told to redraw.
    connect(&more, &SettingsWindow::redraw_ui_signals, this, [&] {
        // What a page's redraw slot would read when the signal arrives.
        seen_at_signal << child<QLabel>(more, "label")->text() << QCoreApplication::translate("QObject", "方向");
    });
    QCOMPARE(more.windowTitle(), QStringLiteral("设置"));

    combo->setCurrentIndex(1);
    QCOMPARE(AppSettings::translate, 1);
    // One signal adds two entries, so a list of exactly two also proves that one change sends one
    // signal.
    QCOMPARE(seen_at_signal, (QStringList{"Version to install:", "Direction"}));
    QCOMPARE(child<QLabel>(more, "label_2")->text(), QStringLiteral("About this ORX Assistant version:"));
    QCOMPARE(child<QPushButton>(more, "feedback_btn")->text(), QStringLiteral("Report a problem"));
    QCOMPARE(child<QCheckBox>(more, "open_fast")->text(), QStringLiteral("Enable the fast channel"));
    QCOMPARE(child<QPushButton>(more, "set_cfg_btn")->text(), QStringLiteral("Save settings"));
    QCOMPARE(more.windowTitle(), QStringLiteral("Settings"));
    // Texts of other translation contexts follow as well, not just the labels of this window.
    QCOMPARE(QCoreApplication::translate("SettingsWindow", "是"), QStringLiteral("Yes"));
    QCOMPARE(QCoreApplication::translate("DataFileUpdater", "数据文件有更新"), QStringLiteral("Data files updated"));

    combo->setCurrentIndex(0);
    QCOMPARE(AppSettings::translate, 0);
    // Skips the two entries of the first switch and looks at those of the second.
    QCOMPARE(seen_at_signal.mid(2), (QStringList{"请选择想要更新的版本:", "方向"}));
    QCOMPARE(child<QPushButton>(more, "download_btn")->text(), QStringLiteral("下载"));
    QCOMPARE(QCoreApplication::translate("QObject", "方向"), QStringLiteral("方向"));
}

void TstAppSettings::stored_english_installs_translator_during_construction()
{
    write(QStringLiteral("temp/software_config.json"), R"({"translate": 1})");
    {
        SettingsWindow more;
        QCOMPARE(child<QLabel>(more, "label_4")->text(),
                 QStringLiteral("Note: the options above take effect after saving and a restart"));
        // A catalogue loaded after the window reads its labels in English.
        QVERIFY(ActuatorProtocol::datafile_init("{}"));
        QCOMPARE(ActuatorProtocol::config_map.value(QStringLiteral("Control mode")), QStringLiteral("CtrlMode"));
        QVERIFY(!ActuatorProtocol::config_map.contains(QStringLiteral("控制模式")));
    }
    // The window's translator goes with it.
    QCOMPARE(QCoreApplication::translate("QObject", "控制模式"), QStringLiteral("控制模式"));
}

void TstAppSettings::about_text_follows_version_and_language()
{
    SettingsWindow more;
    // The version data has to be in place before version_select_init() fills the selection from
    // it.
    QVERIFY(AppSettings::version_file_init(version_file()));
    more.version_select_init();
    more.version_select_init(); // filled once
    QComboBox* select = child<QComboBox>(more, "version_select");
    QTextBrowser* about = child<QTextBrowser>(more, "version_about");
    // The two versions and an empty first entry, which stands for no choice.
    QCOMPARE(select->count(), 3);
    QCOMPARE(select->itemText(0), QString());
    QCOMPARE(select->itemText(1), QStringLiteral("V0.0.1.24"));
    QCOMPARE(select->itemText(2), QStringLiteral("V0.0.1.30"));

    select->setCurrentIndex(1);
    QCOMPARE(about->toPlainText(), QStringLiteral("第24版"));
    select->setCurrentIndex(2);
    // The tags are gone from the plain text, so the HTML was interpreted and not shown as written.
    QCOMPARE(about->toPlainText(), QStringLiteral("第30版")); // rich text detected

    child<QComboBox>(more, "translate")->setCurrentIndex(1);
    // The language switch keeps the chosen version and only exchanges its text.
    QCOMPARE(select->currentIndex(), 2);
    QCOMPARE(about->toPlainText(), QStringLiteral("Release 30"));
    select->setCurrentIndex(1);
    QCOMPARE(about->toPlainText(), QStringLiteral("Release 24"));

    select->setCurrentIndex(0);
    QCOMPARE(about->toPlainText(), QString());
    child<QComboBox>(more, "translate")->setCurrentIndex(0);
    QCOMPARE(select->currentIndex(), 0);
    QCOMPARE(about->toPlainText(), QString());
}

void TstAppSettings::version_file_init_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("help");
    QTest::addColumn<int>("versions");
    QTest::addColumn<int>("orx");
    QTest::addColumn<int>("v3");

    QTest::addRow("full") << version_file() << true << "https://help.example.org/orx" << 2 << 1 << 2;
    // Text that does not parse returns false and touches nothing: the old address and the single
    // old entries set up by the test remain.
    QTest::addRow("broken keeps old") << QByteArray("{\"help\": ") << false << "https://old.example.org" << 1 << 1 << 1;
    // A valid but empty document is a success and clears what was there, unlike broken text.
    QTest::addRow("empty object") << QByteArray("{}") << true << "" << 0 << 0 << 0;
    // A value of the wrong type is treated as if its key were missing. The call still succeeds.
    QTest::addRow("wrong types") << QByteArray(R"({"help": 5, "ORX_Assistant_version": [], "ORX_version": {},
                                                  "V3_ORX_version": "3.0"})")
                                 << true << "" << 0 << 0 << 0;
    // An array is valid JSON and therefore accepted, but it holds no keys, so everything ends up
    // empty.
    QTest::addRow("array root") << QByteArray("[1]") << true << "" << 0 << 0 << 0;
}

void TstAppSettings::version_file_init()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(QString, help);
    QFETCH(int, versions);
    QFETCH(int, orx);
    QFETCH(int, v3);
    // Old values are set first so that keeping them and clearing them can be told apart in the
    // result.
    AppSettings::help_url = QStringLiteral("https://old.example.org");
    AppSettings::version_json = QJsonObject{{"old", QJsonObject()}};
    AppSettings::orx_version_json = QJsonArray{1};
    AppSettings::v3_orx_version_json = QJsonArray{1};
    QCOMPARE(AppSettings::version_file_init(content), ok);
    QCOMPARE(AppSettings::help_url, help);
    QCOMPARE(AppSettings::version_json.size(), versions);
    QCOMPARE(AppSettings::orx_version_json.size(), orx);
    QCOMPARE(AppSettings::v3_orx_version_json.size(), v3);
}

void TstAppSettings::download_and_feedback_open_only_web_addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::addRow("https") << "https://dl.example.org/24" << true;
    QTest::addRow("http") << "http://dl.example.org/24" << true;
    QTest::addRow("file") << "file:///etc/passwd" << false;
    QTest::addRow("relative") << "setup.exe" << false;
    QTest::addRow("javascript") << "javascript:alert(1)" << false;
    QTest::addRow("ftp") << "ftp://dl.example.org/x" << false;
    // The scheme alone is not enough. With three slashes the address has no host and is refused.
    QTest::addRow("no host") << "http:///x" << false;
}

void TstAppSettings::download_and_feedback_open_only_web_addresses()
{
    // Hides the member of the same name, so the recorded addresses are reached through this->
    // below.
    QFETCH(QString, address);
    QFETCH(bool, opened);
    SettingsWindow more;
    // The same address serves as the feedback link and as the version's download link, so each row
    // tests both buttons at once.
    QJsonObject doc{{"feedback", address},
                    {"ORX_Assistant_version", QJsonObject{{"V1", QJsonObject{{"url", address}}}}}};
    QVERIFY(AppSettings::version_file_init(QJsonDocument(doc).toJson()));
    more.version_select_init();
    // Entry 0 is the empty one, the single version follows at 1.
    child<QComboBox>(more, "version_select")->setCurrentIndex(1);

    child<QPushButton>(more, "download_btn")->click();
    child<QPushButton>(more, "feedback_btn")->click();
    // One address per button: both opened or neither.
    QCOMPARE(this->opened.size(), opened ? 2 : 0);
    if (opened)
        QCOMPARE(this->opened[0], QUrl(address));
    // The direct call reports by its result whether the address was accepted. It passes through
    // the same seam, so the list is emptied before the next count.
    QCOMPARE(SettingsWindow::open_web_url(address), opened);

    // The empty version item has no address: nothing opens.
    this->opened.clear();
    child<QComboBox>(more, "version_select")->setCurrentIndex(0);
    child<QPushButton>(more, "download_btn")->click();
    QCOMPARE(this->opened.size(), 0);
}

void TstAppSettings::first_start_files_written_once()
{
    // init() put a dummy image there to suppress the first-start behaviour. This test wants it, so
    // the image and its folder go.
    QFile::remove(QStringLiteral("temp/first_open_show.png"));
    QDir(QStringLiteral("temp")).removeRecursively();
    {
        // The constructor does the writing. The window is destroyed again before the files are
        // read, so each block stands for one program start.
        SettingsWindow more;
    }
    const QByteArray png = read_file(QStringLiteral("temp/first_open_show.png"));
    // These are the first bytes of every PNG file, so a real image was written and not an empty
    // file.
    QVERIFY(png.startsWith("\x89PNG"));
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened[0].isLocalFile());
    // The address handed to the system is absolute, although the program itself works with
    // relative paths.
    QCOMPARE(opened[0].toLocalFile(), QFileInfo(QStringLiteral("temp/first_open_show.png")).absoluteFilePath());

    const QByteArray script = read_file(QStringLiteral("network_sharing_ubuntu.sh"));
    QVERIFY(script.startsWith("#!/bin/sh\n"));
    // A carriage return after "#!/bin/sh" would become part of the interpreter's name and the
    // script would not start.
    QVERIFY(!script.contains('\r'));
    QVERIFY(script.contains("network=wlp4s0"));
    QVERIFY(read_file(QStringLiteral("network_sharing_ubuntu.md")).contains("net.ipv4.ip_forward=1"));

    // Present files are left alone, the user's edits survive.
    write(QStringLiteral("network_sharing_ubuntu.sh"), "#!/bin/sh\r\nmine\r\n");
    write(QStringLiteral("network_sharing_ubuntu.md"), "my notes");
    opened.clear();
    {
        SettingsWindow more;
    }
    // The image was still present, so this second start counts as no first start and opens
    // nothing.
    QCOMPARE(opened.size(), 0);
    QCOMPARE(read_file(QStringLiteral("network_sharing_ubuntu.sh")), QByteArray("#!/bin/sh\r\nmine\r\n"));
    QCOMPARE(read_file(QStringLiteral("network_sharing_ubuntu.md")), QByteArray("my notes"));

    // Deleting them brings them back at the next start.
    QFile::remove(QStringLiteral("temp/first_open_show.png"));
    QFile::remove(QStringLiteral("network_sharing_ubuntu.sh"));
    {
        SettingsWindow more;
    }
    QCOMPARE(opened.size(), 1);
    // The restored script is byte for byte the one of the first start, without the edits made in
    // between.
    QCOMPARE(read_file(QStringLiteral("network_sharing_ubuntu.sh")), script);
}

void TstAppSettings::network_script_is_scoped()
{
    // No window is built in this test, so the resources are set up directly.
    init_shell_resources();
    const QByteArray script = read_file(QStringLiteral(":script/network_sharing_ubuntu.sh"));
    // With an empty script the loops below would have nothing to check and pass.
    QVERIFY(!script.isEmpty());
    // Never wipe the user's firewall, change a policy or open the PC itself.
    for (QByteArray const& line : script.split('\n')) {
        // Comment lines are left out, so the script may name these options in its explanations.
        if (line.trimmed().startsWith('#'))
            continue;
        // The leading space ties the short options to the start of a word, so "-F" does not match
        // inside a longer name. "INPUT" has none and is found anywhere in the line.
        for (char const* forbidden : {" -F", "--flush", " -P ", "--policy", "INPUT", " -X", "--delete-chain"})
            QVERIFY2(!line.contains(forbidden), line.constData());
    }
    QVERIFY(script.contains("actuator_net=192.168.137.0/24"));
    // Address translation is limited to traffic that comes from the actuator subnet and leaves
    // through the chosen network.
    QVERIFY(script.contains("-s \"$actuator_net\" -o \"$network\" -j MASQUERADE"));
    QVERIFY(script.contains("FORWARD -s \"$actuator_net\" -o \"$network\" -j ACCEPT"));
    // Every rule of the script names the actuator subnet.
    for (QByteArray const& line : script.split('\n')) {
        if (line.contains("iptables") && !line.trimmed().startsWith('#'))
            QVERIFY2(line.contains("$actuator_net"), line.constData());
    }
}

void TstAppSettings::size_check_threshold_data()
{
    QTest::addColumn<qint64>("top_level_bytes");
    QTest::addColumn<qint64>("nested_bytes");
    QTest::addColumn<bool>("asked");
    // The limit is 10^9 bytes and has to be exceeded. Exactly that many raise no question, one
    // more does.
    QTest::addRow("exactly 10^9") << qint64(1000000000) << qint64(0) << false;
    QTest::addRow("one byte more") << qint64(1000000001) << qint64(0) << true;
    // Files in sub-folders do not count: only the 1000 bytes at the top level are seen, although
    // the folder holds more than 2^30 in all.
    QTest::addRow("2^30 in a sub-folder") << qint64(1000) << qint64(1073741824) << false;
    QTest::addRow("empty") << qint64(0) << qint64(0) << false;
}

void TstAppSettings::size_check_threshold()
{
    QFETCH(qint64, top_level_bytes);
    QFETCH(qint64, nested_bytes);
    QFETCH(bool, asked);
    // Makes wave_data and its sub-folder in one step, so they exist for the empty row too.
    QDir().mkpath(QStringLiteral("wave_data/old"));
    if (top_level_bytes) {
        // Two sparse files: only their sizes count, not disk blocks.
        QFile a(QStringLiteral("wave_data/a.csv"));
        QVERIFY(a.open(QIODevice::WriteOnly));
        // The total is split between two files. For 1000000001 the first has exactly 10^9 and does
        // not pass the limit alone, so the question shows that sizes are added up.
        QVERIFY(a.resize(top_level_bytes - 1));
        QFile b(QStringLiteral("wave_data/b.csv"));
        QVERIFY(b.open(QIODevice::WriteOnly));
        QVERIFY(b.resize(1));
    }
    if (nested_bytes) {
        QFile n(QStringLiteral("wave_data/old/n.csv"));
        QVERIFY(n.open(QIODevice::WriteOnly));
        QVERIFY(n.resize(nested_bytes));
    }
    // The size function is checked directly first. A wrong question later is then a matter of the
    // limit, not of the counting.
    QCOMPARE(AppSettings::folderSize(QStringLiteral("wave_data/")), quint64(top_level_bytes));

    // Started before the window, because the window's own delay begins during its construction.
    QElapsedTimer since;
    since.start();
    SettingsWindow more;
    QVERIFY(wait_past(SettingsWindow::size_check_delay_ms / 4));
    // On a busy machine the quarter wait can take far longer. The early check applies only while
    // the delay has certainly not run out, otherwise a rightful question would fail it.
    if (since.elapsed() < SettingsWindow::size_check_delay_ms - 50)
        QCOMPARE(questions.size(), 0); // not before the second has passed
    if (asked) {
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 5000);
        Question const& q = questions[0];
        QCOMPARE(q.icon, QMessageBox::Question);
        QCOMPARE(q.text, QStringLiteral("wave_data文件夹中的文件大小超过了1GB"));
        QCOMPARE(q.informative, QStringLiteral("建议清除，是否需要一键清除"));
        QCOMPARE(q.buttons, (QStringList{"是", "否", "以后不再提醒"}));
        // All three are custom buttons with the same role, so the answer has to be told by the
        // button and not by its role.
        QCOMPARE(q.roles, (QList<QMessageBox::ButtonRole>{QMessageBox::ActionRole, QMessageBox::ActionRole,
                                                          QMessageBox::ActionRole}));
        // Closed without a button: nothing happens.
        QVERIFY(QFile::exists(QStringLiteral("wave_data/a.csv")));
        QVERIFY(!QFile::exists(QStringLiteral("temp/software_config.json")));
    } else {
        // A full delay on top of the quarter already waited, so a check that meant to ask would
        // have done so by now.
        QVERIFY(wait_past(SettingsWindow::size_check_delay_ms));
        QCOMPARE(questions.size(), 0);
    }
}

void TstAppSettings::size_check_yes_clears_files_only()
{
    QDir().mkpath(QStringLiteral("wave_data/keep"));
    QFile a(QStringLiteral("wave_data/a.csv"));
    QVERIFY(a.open(QIODevice::WriteOnly));
    // One byte over the limit, so that the question comes up at all.
    QVERIFY(a.resize(qint64(1000000001)));
    a.close();
    write(QStringLiteral("wave_data/keep/n.csv"), "1,2\n");
    write(QStringLiteral("wave_data/z.csv"), "1,2\n");
    answers << QStringLiteral("是");
    SettingsWindow more;
    // The answer is given inside the seam and the clearing follows in the same event, so once the
    // question is counted here the files are already gone.
    QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 5000);
    QVERIFY(!QFile::exists(QStringLiteral("wave_data/a.csv")));
    QVERIFY(!QFile::exists(QStringLiteral("wave_data/z.csv")));
    // The sub-folder and its file survive, as does wave_data itself: only files directly in the
    // folder are removed.
    QVERIFY(QFile::exists(QStringLiteral("wave_data/keep/n.csv")));
    QVERIFY(QDir(QStringLiteral("wave_data")).exists());
    QCOMPARE(restarts, 0);
}

// Another copy of the tool records in wave_data/ while this one starts and
// clears the folder: its recording's files stay and it records on, its file
// whole at its end (the header and every row, each once), while the files
// of a copy that was killed during its recording go with the rest. The
// question's default button is "否": a Return meant for something else keeps
// the recordings. The other copies are this program again (--record-child).
void TstAppSettings::size_check_leaves_live_recordings()
{
    QDir().mkpath(QStringLiteral("wave_data"));
    QFile a(QStringLiteral("wave_data/a.csv"));
    QVERIFY(a.open(QIODevice::WriteOnly));
    QVERIFY(a.resize(qint64(1000000001)));
    a.close();
    // Absolute, so that test and copy mean the same file whatever their working directories are.
    QString const stop_file = QDir::current().absoluteFilePath(QStringLiteral("stop-child"));
    // Starts one recording copy and returns once its file name is known, which proves that the
    // recording is running. Checks that fail in here return from the lambda only.
    auto const start_copy = [&](QProcess& copy, QString& file) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The copy builds a full QApplication, and this platform lets it do so without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        copy.setProcessEnvironment(env);
        copy.setWorkingDirectory(QDir::currentPath());
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--record-child"), stop_file});
        QVERIFY(copy.waitForStarted(5000));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        // The copy prints one line, "file " and a relative path. Output is gathered until the
        // newline has come, because a piece of the line could hold half a name. The 5 is the
        // length of "file ".
        while (file.isEmpty() && waited.elapsed() < 30000 && copy.state() == QProcess::Running) {
            copy.waitForReadyRead(100);
            out += copy.readAllStandardOutput();
            int const nl = out.indexOf('\n');
            if (out.startsWith("file ") && nl > 0)
                file = QDir::current().absoluteFilePath(QString::fromUtf8(out.mid(5, nl - 5)));
        }
        QVERIFY2(!file.isEmpty(), copy.readAllStandardError().constData());
    };
    QProcess killed;
    QString killed_file;
    start_copy(killed, killed_file);
    // Killed outright, so the copy has no chance to tidy up and its file stays behind.
    killed.kill();
    QVERIFY(killed.waitForFinished(5000));
    QVERIFY(QFile::exists(killed_file));
    QProcess live;
    QString live_file;
    // Started after the first copy has ended but before the window, so it is recording when the
    // folder is cleared.
    start_copy(live, live_file);
    QVERIFY(live_file != killed_file);

    answers << QStringLiteral("是");
    SettingsWindow more;
    QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 5000);
    QCOMPARE(questions[0].default_button, QStringLiteral("否"));
    QStringList const left = QDir(QStringLiteral("wave_data")).entryList(QDir::Files, QDir::Name);
    QString const live_base = QFileInfo(live_file).completeBaseName();
    // Of all the files only the live recording and its lock remain. The large file and what the
    // killed copy left are gone. Sorted by name, .csv comes before .lock.
    QCOMPARE(left, (QStringList{live_base + QStringLiteral(".csv"), live_base + QStringLiteral(".lock")}));

    // The live copy records on, into its own file, and ends it whole.
    QTest::qWait(500);
    {
        QFile stop(stop_file);
        // The file's existence is the signal and its content does not matter. The copy looks for
        // it every 20 ms.
        QVERIFY(stop.open(QIODevice::WriteOnly));
    }
    QVERIFY(live.waitForFinished(30000));
    QCOMPARE(live.exitCode(), 0);
    QFile file(live_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList const lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // At one row every 2 ms, half a second gives about 250 rows, so 100 leaves room for a slow
    // machine.
    QVERIFY(lines.size() > 100);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("time stamp,IP10 Position(deg),")));
    // The copy numbers its positions from 0, so line i must hold i - 1. A lost or doubled row
    // would shift every later line, which makes this a check of the whole file.
    for (int i = 1; i < lines.size(); ++i)
        QCOMPARE(lines.at(i).section(QLatin1Char(','), 1, 1).toInt(), i - 1);
}

void TstAppSettings::size_check_dont_show_again_saves_and_asks_restart()
{
    write(QStringLiteral("temp/software_config.json"), R"({"open_fast": true, "mine": 3})");
    QDir().mkpath(QStringLiteral("wave_data"));
    QFile a(QStringLiteral("wave_data/a.csv"));
    QVERIFY(a.open(QIODevice::WriteOnly));
    QVERIFY(a.resize(qint64(2000000000)));
    a.close();
    // The first answer is for the size question and the second for the restart question that
    // saving brings up.
    answers << QStringLiteral("以后不再提醒") << QStringLiteral("&No");
    SettingsWindow more;
    QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 2, 5000);
    QCOMPARE(questions[1].text, QStringLiteral("保存配置需要重启后才能够生效，是否需要重启"));
    // Declining further reminders deletes nothing, and refusing the restart leaves the count at 0.
    QVERIFY(QFile::exists(QStringLiteral("wave_data/a.csv")));
    QCOMPARE(restarts, 0);
    const QJsonObject obj = QJsonDocument::fromJson(read_file(QStringLiteral("temp/software_config.json"))).object();
    // True means no size check from now on. The other keys, known or not, keep their values.
    QCOMPARE(obj.value("clear"), QJsonValue(true));
    QCOMPARE(obj.value("open_fast"), QJsonValue(true));
    QCOMPARE(obj.value("mine"), QJsonValue(3));

    // From the next start on there is no check.
    questions.clear();
    answers.clear();
    SettingsWindow next;
    QVERIFY(!child<QCheckBox>(next, "checkBox_clear")->isChecked());
    // Waits past the delay with some margin. The large file is still there, so a check that ran
    // would ask.
    QVERIFY(wait_past(SettingsWindow::size_check_delay_ms + 300));
    QCOMPARE(questions.size(), 0);
}

void TstAppSettings::size_check_off_by_setting()
{
    write(QStringLiteral("temp/software_config.json"), R"({"clear": true})");
    SettingsWindow more;
    QVERIFY(wait_past(SettingsWindow::size_check_delay_ms + 300));
    // The check itself creates the folder, so its absence shows that the check did not run at all.
    // The empty list of questions alone would not tell this from a check that found too little.
    QVERIFY(!QDir(QStringLiteral("wave_data")).exists());
    QCOMPARE(questions.size(), 0);

    write(QStringLiteral("temp/software_config.json"), R"({"clear": false})");
    SettingsWindow checking;
    // The counterpart: with the check switched on the folder appears, although there is nothing to
    // ask about.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(QStringLiteral("wave_data")).exists(), 5000);
}

void TstAppSettings::cloud_server_setting_data()
{
    // clang-format off
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("host");
    QTest::addRow("empty") << "" << "" << "";
    QTest::addRow("http root") << "http://files.example.org" << "http://files.example.org" << "files.example.org";
    // The final slash is removed so that paths can be appended, and the port stays. The host
    // column holds the name alone, without the port.
    QTest::addRow("trailing slash and port") << "http://127.0.0.1:8080/" << "http://127.0.0.1:8080" << "127.0.0.1";
    QTest::addRow("https with path") << "https://cdn.example.org/mirror" << "https://cdn.example.org/mirror"
                                     << "cdn.example.org";
    // Other schemes, a missing scheme and an address with a query are refused, and the setting
    // then counts as empty.
    QTest::addRow("file scheme") << "file:///tmp" << "" << "";
    QTest::addRow("no scheme") << "files.example.org" << "" << "";
    QTest::addRow("query") << "http://files.example.org/?a=1" << "" << "";
    // clang-format on
}

void TstAppSettings::cloud_server_setting()
{
    QFETCH(QString, value);
    QFETCH(QString, server);
    QFETCH(QString, host);
    // The firmware host is static and not among the values init() resets, so this test keeps it
    // and puts it back at the end.
    const QString old_host = ActuatorProtocol::rmaio_firmware_host;
    write(QStringLiteral("temp/software_config.json"),
          QJsonDocument(QJsonObject{{AppSettings::cloud_server_key, value}}).toJson());
    {
        SettingsWindow more;
        QCOMPARE(AppSettings::cloud_server, server);
        // The data address is the server plus a fixed path. Without a server it is empty too, not
        // the bare path.
        QCOMPARE(AppSettings::cloud_data_url(),
                 server.isEmpty() ? QString() : server + QStringLiteral("/tool/ORX_Assistant"));
        // A refused or empty setting leaves the host that was there before, while a valid one
        // replaces it.
        QCOMPARE(ActuatorProtocol::rmaio_firmware_host, host.isEmpty() ? old_host : host);
    }
    ActuatorProtocol::rmaio_firmware_host = old_host;
}

void TstAppSettings::combo_texts_stand_whole_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addRow("chinese") << QByteArray();
    QTest::addRow("english") << QByteArray(R"({"translate": 1})");
}

void TstAppSettings::combo_texts_stand_whole()
{
    // A combo's text must not be cut at its baseline: a line of its font
    // with two pixels above and below.
    QFETCH(QByteArray, settings);
    if (!settings.isEmpty())
        write(QStringLiteral("temp/software_config.json"), settings);
    SettingsWindow more;
    more.show();
    // The layout gives the combos their final heights only once the window is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&more));
    QList<QComboBox*> const combos = more.findChildren<QComboBox*>();
    // The language and version selections are known to exist. Without this check an empty list
    // would pass the loop unnoticed.
    QVERIFY(combos.size() >= 2);
    for (QComboBox* combo : combos) {
        // A font line of 15 pixels, for example, asks for a combo of at least 19.
        int const needed = combo->fontMetrics().height() + 4;
        QVERIFY2(combo->height() >= needed, qPrintable(QStringLiteral("%1: %2 < %3 (min %4)")
                                                           .arg(combo->objectName())
                                                           .arg(combo->height())
                                                           .arg(needed)
                                                           .arg(combo->minimumHeight())));
    }
}

void TstAppSettings::window_is_not_quit_on_close()
{
    SettingsWindow more;
    QVERIFY(more.isWindow());
    // An open settings window must not keep the program running once its other windows are closed,
    // and closing it must not end the program.
    QVERIFY(!more.testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(more.size(), QSize(720, 480));
    // Minimum, maximum and actual size are equal, so the user cannot resize the window.
    QCOMPARE(more.minimumSize(), QSize(720, 480));
    QCOMPARE(more.maximumSize(), QSize(720, 480));
}

void TstAppSettings::install_english()
{
    english = std::make_unique<QTranslator>();
    // Loading has to succeed before installing. A translator without texts would leave the Chinese
    // originals and make the toast comparisons misleading.
    QVERIFY(english->load(QStringLiteral("://Language/linguist_en.qm")));
    QCoreApplication::installTranslator(english.get());
}

void TstAppSettings::save_on_a_full_disk_keeps_the_old_file_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("toast");
    // Expected toasts are written as title and message with a bar between them, the form
    // toast_texts() returns.
    QTest::addRow("chinese") << QByteArray(R"({"translate": 0, "cloud_server": "http://10.1.2.3:8080"})")
                             << QStringLiteral("保存失败|software_config.json 未保存，原文件保留");
    QTest::addRow("english") << QByteArray(R"({"translate": 1, "cloud_server": "http://10.1.2.3:8080"})")
                             << QStringLiteral("Saving failed|software_config.json not saved, old file kept");
}

// The settings file on a disk that is full: saving the settings writes a
// few hundred bytes, which fail only when they are flushed. The file the
// user had stays byte for byte, the toast names it, and no restart is
// offered for settings that were not saved.
void TstAppSettings::save_on_a_full_disk_keeps_the_old_file()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, toast);
    small_disk::Mounted disk(dir->filePath(QStringLiteral("disk")), 32);
    // Mounting a disk needs rights the test run may not have, so the test is skipped rather than
    // failed.
    if (!disk.ok)
        QSKIP("no mount namespace of our own (not root)");
    // From here on the relative paths lie on the small disk, so the dummy start-up image has to be
    // written there again.
    QVERIFY(QDir::setCurrent(disk.folder));
    write(QStringLiteral("temp/first_open_show.png"), "x");
    write(QStringLiteral("temp/software_config.json"), settings);
    NotifyManager notify;
    notify.setMaxCount(20);
    // Built while there is still room, because the constructor writes its own first-start files.
    // The disk is filled only after that, which leaves the save as the step that fails.
    SettingsWindow more(nullptr, &notify);
    QCOMPARE(AppSettings::cloud_server, QStringLiteral("http://10.1.2.3:8080"));
    // No message so far, so the one found at the end comes from saving.
    QVERIFY(toast_texts(notify).isEmpty());
    QVERIFY(small_disk::fill(disk.folder));

    child<QCheckBox>(more, "open_fast")->setChecked(true);
    // A "Yes" lies ready although no question is expected: if one were asked after all, the
    // restart count would show it.
    answers << QStringLiteral("&Yes");
    child<QPushButton>(more, "set_cfg_btn")->click();
    QCOMPARE(read_file(QStringLiteral("temp/software_config.json")), settings);
    QCOMPARE(toast_texts(notify), QStringList{toast});
    QCOMPARE(questions.size(), 0);
    QCOMPARE(restarts, 0);
    // Just the two files from before: the failed save leaves no half-written or temporary file
    // behind.
    QCOMPARE(QDir(QStringLiteral("temp")).entryList(QDir::Files),
             (QStringList{"first_open_show.png", "software_config.json"}));
}

void TstAppSettings::unreadable_settings_file_is_kept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("toast");
    // The comma before the closing brace makes this invalid JSON. It would otherwise set English
    // and a server, so values leaking through would be seen.
    const QByteArray comma = R"({"translate": 1, "cloud_server": "http://10.1.2.3:8080",})";
    const QString zh = QStringLiteral("设置文件无法读取|现用默认设置，原文件另存为 software_config.json.unreadable");
    QTest::addRow("stray comma") << comma << false << false << zh;
    QTest::addRow("stray comma, english")
        << comma << false << true
        << QStringLiteral("Settings not read|Defaults in use; the file is kept as software_config.json.unreadable");
    // An earlier kept file is not replaced. The new one gets a number at the end of its name.
    QTest::addRow("stray comma, a kept one there already")
        << comma << true << false
        << QStringLiteral("设置文件无法读取|现用默认设置，原文件另存为 software_config.json.unreadable.1");
    QTest::addRow("array root") << QByteArray("[true, 1]") << false << false << zh;
    QTest::addRow("empty file") << QByteArray() << false << false << zh;
    // Good settings, but more than a settings file ever holds.
    const QByteArray head = R"({"translate": 1, "cloud_server": "http://10.1.2.3:8080")";
    // The text is padded with spaces to the limit and then closed with the brace, so it is valid
    // JSON of exactly limit + 1 bytes. It is refused for its length alone.
    QTest::addRow("one byte over the limit")
        << head + QByteArray(int(AppSettings::max_config_bytes) - head.size(), ' ') + QByteArray("}") << false << false
        << zh;
}

// A settings file the reader cannot take is moved aside whole under a name
// that says so, the user is told at once, and the next save writes a fresh
// file beside it.
void TstAppSettings::unreadable_settings_file_is_kept()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, taken);
    QFETCH(bool, english);
    QFETCH(QString, toast);
    // Guards the padding sum above: with a different length the row would no longer test the edge.
    if (QTest::currentDataTag() == QByteArray("one byte over the limit"))
        QCOMPARE(content.size(), int(AppSettings::max_config_bytes) + 1);
    // The language named in an unreadable file is not applied, so for the English toast the
    // translator has to be installed from outside before the window is built.
    if (english)
        install_english();
    write(QStringLiteral("temp/software_config.json"), content);
    const QByteArray earlier = "an earlier one";
    if (taken)
        write(QStringLiteral("temp/software_config.json.unreadable"), earlier);
    const QString kept = QStringLiteral("temp/software_config.json.unreadable") + (taken ? ".1" : "");
    NotifyManager notify;
    SettingsWindow more(nullptr, &notify);
    QCOMPARE(toast_texts(notify), QStringList{toast});
    // Moved, not copied: the old name is free again and the content is found unchanged under the
    // new one.
    QVERIFY(!QFile::exists(QStringLiteral("temp/software_config.json")));
    QCOMPARE(read_file(kept), content);
    QCOMPARE(AppSettings::translate, 0);
    QCOMPARE(AppSettings::cloud_server, QString());

    answers << QStringLiteral("&No");
    child<QPushButton>(more, "set_cfg_btn")->click();
    // The new file holds the window's five keys. The server address is not carried over from the
    // unreadable text, it survives only in the kept file.
    QCOMPARE(QJsonDocument::fromJson(read_file(QStringLiteral("temp/software_config.json"))).object().keys(),
             (QStringList{"clear", "open_config_alter", "open_fast", "open_set_sn", "translate"}));
    QCOMPARE(read_file(kept), content);
    if (taken)
        QCOMPARE(read_file(QStringLiteral("temp/software_config.json.unreadable")), earlier);
    // Still the one message from the start, so saving beside the kept file brings no second one.
    QCOMPARE(toast_texts(notify).size(), 1);
}

// Where the unreadable file cannot be moved (a read-only folder), it stays
// as it is, the user is told so, and saving does not replace it.
void TstAppSettings::unreadable_settings_file_that_cannot_move_is_not_saved_over()
{
    small_disk::Mounted disk(dir->filePath(QStringLiteral("disk")), 32);
    if (!disk.ok)
        QSKIP("no mount namespace of our own (not root)");
    QVERIFY(QDir::setCurrent(disk.folder));
    write(QStringLiteral("temp/first_open_show.png"), "x");
    const QByteArray broken = R"({"translate": 1, "cloud_server": "http://10.1.2.3:8080",})";
    write(QStringLiteral("temp/software_config.json"), broken);
    // Made read-only last, after the files the test needs have been written.
    QVERIFY(small_disk::read_only(disk.folder));
    NotifyManager notify;
    notify.setMaxCount(20);
    SettingsWindow more(nullptr, &notify);
    const QString left = QStringLiteral("设置文件无法读取|现用默认设置，software_config.json 未改动");
    // Searched for among the toasts instead of compared with the whole list, so other messages
    // from a start on a read-only folder may stand beside it.
    QVERIFY2(toast_texts(notify).contains(left), qPrintable(toast_texts(notify).join(QLatin1Char('\n'))));
    answers << QStringLiteral("&Yes");
    child<QPushButton>(more, "set_cfg_btn")->click();
    QCOMPARE(read_file(QStringLiteral("temp/software_config.json")), broken);
    // Exactly one message for one attempt to save, even though the answer "Yes" was ready.
    QCOMPARE(toast_texts(notify).count(QStringLiteral("保存失败|software_config.json 未保存，原文件保留")), 1);
    QCOMPARE(questions.size(), 0);
    QCOMPARE(restarts, 0);
}

// A settings file of 256 MiB (sparse, so it costs the disk nothing) is
// judged by its size: the start neither reads it nor holds it in memory.
void TstAppSettings::huge_settings_file_is_not_read()
{
    // 256 x 2^20 = 268435456 bytes.
    const qint64 huge = qint64(256) << 20;
    {
        QFile f(QStringLiteral("temp/software_config.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(huge));
    }
    NotifyManager notify;
    // Resetting the peak value may not be possible everywhere. The result decides which figure is
    // read afterwards: the peak since the reset, or else the memory in use at that moment.
    bool const peak_reset = reset_peak_memory();
    const qint64 before_kib = process_memory_kib("VmRSS:");
    {
        SettingsWindow more(nullptr, &notify);
    }
    const qint64 peak_kib = process_memory_kib(peak_reset ? "VmHWM:" : "VmRSS:");
    qInfo("resident memory: %lld kB before, %lld kB at the peak", before_kib, peak_kib);
    // The allowed growth is 32768 kB, while holding the file would take 262144 kB. The gap leaves
    // room for what the window itself needs.
    QVERIFY2(peak_kib - before_kib < 32 * 1024,
             qPrintable(QStringLiteral("%1 kB at the peak, %2 kB before").arg(peak_kib).arg(before_kib)));
    // It is moved aside at full size, like any other unreadable file, and the user gets the same
    // message.
    QCOMPARE(QFileInfo(QStringLiteral("temp/software_config.json.unreadable")).size(), huge);
    QCOMPARE(toast_texts(notify), QStringList{QStringLiteral(
                                      "设置文件无法读取|现用默认设置，原文件另存为 software_config.json.unreadable")});
}

// The toasts of a settings file that cannot be read, of one that cannot be
// saved and of a cached data file that cannot be read, in both languages.
void TstAppSettings::screenshots()
{
    const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
    QVERIFY(QDir().mkpath(out));
    const QByteArray broken = R"({"translate": 1, "cloud_server": "http://10.1.2.3:8080",})";
    for (int en = 0; en < 2; ++en) {
        // The Chinese round comes first because the translator, once installed, stays until
        // cleanup().
        if (en)
            install_english();
        const QString language = en ? QStringLiteral("en") : QStringLiteral("zh");
        // As the main window sets its toasts up.
        auto const set_up = [](NotifyManager& notify) {
            notify.setNotifyWndSize(200, 70);
            notify.setDefaultIcon(QStringLiteral(":img/warning.svg"));
        };
        // Takes the newest toast, so the message to be pictured must be the last one raised before
        // the call.
        auto const shoot = [&](NotifyManager const& notify, QString const& name) {
            const QList<NotifyWindow*> shown = notify.shownToasts();
            QVERIFY(!shown.isEmpty());
            NotifyWindow* toast = shown.last();
            QVERIFY(QTest::qWaitForWindowExposed(toast));
            QTest::qWait(400); // the toast's fade-in
            // The language goes into the file name, so the second round does not overwrite the
            // pictures of the first.
            QVERIFY(toast->grab().save(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(name, language))));
        };
        {
            // Written anew in each round, because the window moves the file away when it cannot
            // read it.
            write(QStringLiteral("temp/software_config.json"), broken);
            NotifyManager notify;
            set_up(notify);
            SettingsWindow more(nullptr, &notify);
            shoot(notify, QStringLiteral("toast_settings_kept_aside"));
        }
        {
            small_disk::Mounted disk(dir->filePath(QStringLiteral("disk%1").arg(en)), 32);
            QVERIFY(disk.ok);
            QVERIFY(QDir::setCurrent(disk.folder));
            // The start-up image, script and notes are put in place before the disk becomes
            // read-only, so the window has none of them to write and the settings message stays
            // the newest.
            write(QStringLiteral("temp/first_open_show.png"), "x");
            write(QStringLiteral("network_sharing_ubuntu.sh"), "x");
            write(QStringLiteral("network_sharing_ubuntu.md"), "x");
            write(QStringLiteral("temp/software_config.json"), broken);
            QVERIFY(small_disk::read_only(disk.folder));
            NotifyManager notify;
            set_up(notify);
            SettingsWindow more(nullptr, &notify);
            shoot(notify, QStringLiteral("toast_settings_left_in_place"));
            // Adds a second toast after the first was pictured, and the next picture shows that
            // one.
            child<QPushButton>(more, "set_cfg_btn")->click();
            shoot(notify, QStringLiteral("toast_not_saved"));
            // Leaves the small disk before it goes out of scope at the end of this block, since a
            // disk that is someone's working directory counts as in use.
            QVERIFY(QDir::setCurrent(dir->path()));
        }
        {
            // Cut off after the second brace, so the cached data file cannot be parsed.
            write(QStringLiteral("temp/orx_ctrl_param.json"), "{\"ActuatorType\": {");
            NotifyManager notify;
            set_up(notify);
            DataFileUpdater updater(QString{});
            // Set before start(), so the updater has somewhere to show its message while it reads
            // the cached file.
            updater.notify_manager = &notify;
            updater.start();
            shoot(notify, QStringLiteral("toast_data_file_unreadable"));
        }
    }
}

namespace {

// Another copy of the tool recording: one actuator's position every 2 ms
// (numbered from 0), recorded until `stop_file` exists, then kept under its
// own name.
int record_child(int argc, char** argv)
{
    QApplication app(argc, argv);
    // main() has checked that there are at least three arguments, so this one exists.
    QString const stop_file = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer clock;
    clock.start();
    DevListManager registry;
    registry.clock = &clock;
    QString const ip = QStringLiteral("127.0.29.10");
    registry.add_dev_item(QHostAddress(ip), QStringLiteral("t"), QStringLiteral("1.0"), QStringLiteral("0.3.0.6"),
                          QStringLiteral("mac-") + ip, 2);
    DevItemManager* entry = registry.get_dev_manager(QHostAddress(ip));
    // The thread object is needed for its data store. Nothing here starts it, the timer below
    // feeds it in place of a device.
    entry->thread = new ActuatorThread(entry->address, ip, QStringLiteral("0.3.0.6"), QStringLiteral("1.0"), clock, 2);
    ActuatorThread::ActuatorControlData& d = entry->thread->control_data;
    int k = 0;
    // Sample 0 goes in before the recording starts and the counter rises with each sample, which
    // is what lets the test find lost or doubled rows.
    d.add_timedata_rt(float(k++), clock.nsecsElapsed(), d.position);
    QTimer feed;
    // The lambda uses locals of this function by reference. They stay valid because the event loop
    // runs inside this function.
    QObject::connect(&feed, &QTimer::timeout, &app,
                     [&] { d.add_timedata_rt(float(k++), clock.nsecsElapsed(), d.position); });
    feed.start(2);
    Recorder recorder(registry, clock);
    recorder.clock_start_time = QDateTime::currentDateTime();
    std::map<QString, save_mark> entries;
    // The map key "10" appears in the recorded header as "IP10", and the address inside the entry
    // names the device. Only its position is chosen for recording.
    entries[QStringLiteral("10")].ip = ip;
    entries[QStringLiteral("10")].position = true;
    // Ends without printing a file name, so the waiting test sees the process stop and fails
    // instead of running into its time limit.
    if (recorder.start(entries, ip, &ActuatorThread::ActuatorControlData::position) != Recorder::Start::started)
        return 3;
    QTextStream out(stdout);
    out << "file " << QDir::current().relativeFilePath(recorder.files().at(0)) << '\n';
    // Output to a pipe is buffered. Without the flush the test would not see the name until this
    // copy ends, and it ends only when told to.
    out.flush();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        // The timer goes on firing while the recorder finishes, so the last two conditions make
        // sure that stop() is asked for once. The recorder gets its own current file name back and
        // so keeps it.
        if (QFileInfo::exists(stop_file) && recorder.is_recording() && !recorder.is_stopping())
            recorder.stop(recorder.files().at(0));
    });
    // Quits on the recorder's signal and not right after stop(), so the file is finished before
    // the process ends. A normal quit gives the exit code 0 the test expects.
    QObject::connect(&recorder, &Recorder::stopped, &app, [&] { app.quit(); });
    poll.start(20);
    return app.exec();
}

} // namespace

// The recording copy is recognised before any application object is built, because record_child()
// makes its own. The test run needs a full QApplication, since nearly all tests create windows or
// message boxes.
int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--record-child") == 0)
        return record_child(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstAppSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_settings.moc"
