// The device list's rows with the application's own resources: the
// actuator pictures and the English translation come with the shell.
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "shell/main_more.h"
#include "shell/main_startup.h"

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QTranslator>
#include <QtTest>

namespace {

// Looks through all descendants of the row, so the label may sit in a nested layout widget. The
// assertion stops a debug build on a misspelled object name before a caller dereferences null.
QLabel* label(QWidget* row, char const* name)
{
    auto* found = row->findChild<QLabel*>(QLatin1String(name));
    Q_ASSERT(found != nullptr);
    return found;
}

} // namespace

class TestShellDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void picture_by_type_data();
    void picture_by_type();
    void language_switch();
};

// The type must match "Actuator" exactly: lower-case "actuator", another model name and an empty
// type all fall back to motor.png.
void TestShellDeviceList::picture_by_type_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("picture");
    QTest::addRow("Actuator") << "Actuator" << ":/img/motor_new.png";
    QTest::addRow("other type") << "ORX-SIM-G2" << ":/img/motor.png";
    QTest::addRow("case matters") << "actuator" << ":/img/motor.png";
    QTest::addRow("no type") << "" << ":/img/motor.png";
}

void TestShellDeviceList::picture_by_type()
{
    QFETCH(QString, type);
    QFETCH(QString, picture);
    // Resources must be registered before the exists() check, or the test would skip although the
    // pictures are built in.
    init_shell_resources();
    if (!QFile::exists(picture))
        QSKIP("the actuator pictures are not among the resources yet");

    QListWidget list;
    DevListManager registry;
    registry.init(&list);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.8")), type, {}, {}, QStringLiteral("m"), 2);
    registry.show_dev_item(list);
    const QPixmap shown = label(registry.get_item_manager_vect().front()->dev_item, "type_label")->pixmap(Qt::ReturnByValue);
    QVERIFY(!shown.isNull());
    // Scaled down to fit 42 by 42, never enlarged, aspect kept.
    QVERIFY(shown.width() <= 42 && shown.height() <= 42);
    // The expected image goes through QIcon with the same 42 by 42 limit, so the pixel comparison
    // covers the scaling as well as the choice of picture.
    const QIcon icon(picture);
    QCOMPARE(shown.toImage(), icon.pixmap(icon.actualSize(QSize(42, 42))).toImage());
}

void TestShellDeviceList::language_switch()
{
    // Registers the translation first, since the load below reads it from a resource path.
    init_translation_resources();
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/Language/linguist_en.qm")));

    QListWidget list;
    DevListManager registry;
    registry.init(&list);
    registry.add_dev_item(QHostAddress(QStringLiteral("10.0.0.9")), {}, QStringLiteral("2.0"),
                          QStringLiteral("1.0"), QStringLiteral("m"), 2);
    registry.show_dev_item(list);
    DevItem* row = registry.get_item_manager_vect().front()->dev_item;

    // Labels keep the strings they were given, and no event loop runs before the checks, so the
    // test calls retranslateUi() itself to rebuild prefix and version.
    QCoreApplication::installTranslator(&english);
    registry.retranslateUi();
    QCOMPARE(label(row, "comm_label")->text(), QStringLiteral("COMM:1.0"));
    QCOMPARE(label(row, "drv_label")->text(), QStringLiteral("DRV:2.0"));
    QCOMPARE(label(row, "ip_label")->text(), QStringLiteral("IP:10.0.0.9"));
    QCOMPARE(registry.get_item_manager_vect().front()->list_item->sizeHint(), QSize(180, 57));

    // With the translator gone, the second retranslateUi() must bring back the Chinese source
    // strings and keep the versions 1.0 and 2.0.
    QCoreApplication::removeTranslator(&english);
    registry.retranslateUi();
    QCOMPARE(label(row, "comm_label")->text(), QStringLiteral("通信固件:1.0"));
    QCOMPARE(label(row, "drv_label")->text(), QStringLiteral("驱动固件:2.0"));
}

// Supplies main() with a QApplication, which the widgets above need.
QTEST_MAIN(TestShellDeviceList)
#include "tst_shell_device_list.moc"
