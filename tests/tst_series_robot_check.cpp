// The self-check's robot-type tables as the data-file updater fills them.
#include "series/robot_check.h"

#include <QtTest>

// Feeds JSON text to robot_type_file_init and checks the two shared tables it fills:
// robot_type_config_json keeps each model's parsed object, while robot_type_ip groups addresses by
// model and then by name prefix. Because the tables outlive a single test, init empties them
// first. One test follows a well-formed file into both tables; the other loads a good file before
// each bad one, so replaced tables can be told from untouched ones.
class TestSeriesRobotCheck : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees the entries of an earlier one.
    void init()
    {
        RobotCheck::robot_type_config_json = QJsonObject();
        RobotCheck::robot_type_ip.clear();
    }

    void tables_from_the_file()
    {
        const QByteArray file = R"({"version": "1", "robot_type": {
            "WQ2-N5": {
                "192.168.137.11":  {"name": "LeftLeg_hip", "type": "A"},
                "192.168.137.101": {"name": "LeftLeg_knee"},
                "192.168.137.20":  {"name": "Waist"},
                "192.168.137.30":  {"name": "_odd"},
                "192.168.137.31":  {"type": "no name"},
                "pid": {"192.168.137.11": {"control_position_kp": 1.5}}
            },
            "WQ1-N2": {"192.168.137.5": {"name": "Encoder_1"}}
        }})";
        QVERIFY(RobotCheck::robot_type_file_init(file));
        // QJsonObject returns its keys sorted, so WQ1-N2 comes first although the file lists it
        // second.
        QCOMPARE(RobotCheck::robot_type_config_json.keys(), (QStringList{"WQ1-N2", "WQ2-N5"}));
        QCOMPARE(RobotCheck::robot_type_config_json.value("WQ2-N5").toObject().value("192.168.137.11").toObject()
                     .value("type").toString(),
                 QStringLiteral("A"));
        QCOMPARE(RobotCheck::robot_type_ip.keys(), (QStringList{"WQ1-N2", "WQ2-N5"}));
        const auto& n5 = RobotCheck::robot_type_ip.value("WQ2-N5");
        // Keys in text order: .101 before .11; "pid" is no address; a name
        // without "_" is its own prefix, an empty or missing one the empty prefix.
        QCOMPARE(n5.keys(), (QStringList{"", "LeftLeg", "Waist"}));
        QCOMPARE(n5.value("LeftLeg"), (QVector<QString>{"192.168.137.101", "192.168.137.11"}));
        QCOMPARE(n5.value("Waist"), QVector<QString>{"192.168.137.20"});
        // Address .30 lands here through "_odd", whose text before the underscore is empty, and
        // .31 because it has only a type.
        QCOMPARE(n5.value(""), (QVector<QString>{"192.168.137.30", "192.168.137.31"}));
        QCOMPARE(RobotCheck::robot_type_ip.value("WQ1-N2").value("Encoder"), QVector<QString>{"192.168.137.5"});

        // Loading again gives the same tables, not doubled lists.
        QVERIFY(RobotCheck::robot_type_file_init(file));
        // Appending to the old lists would give 4 here.
        QCOMPARE(RobotCheck::robot_type_ip.value("WQ2-N5").value("LeftLeg").size(), 2);
    }

    void malformed_files_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("accepted");
        // The flag is the expected return value: it tells whether the bytes parse as JSON, not
        // whether they hold usable robot types.
        QTest::addRow("empty") << QByteArray() << false;
        QTest::addRow("truncated") << QByteArray(R"({"robot_type": {"WQ2-N5": {)") << false;
        QTest::addRow("not json") << QByteArray("robot_type") << false;
        QTest::addRow("no robot_type") << QByteArray(R"({"other": 1})") << true;
        QTest::addRow("robot_type not an object") << QByteArray(R"({"robot_type": [1, 2]})") << true;
        QTest::addRow("model not an object") << QByteArray(R"({"robot_type": {"WQ2-N5": 3}})") << true;
        QTest::addRow("top level array") << QByteArray("[1, 2]") << true;
    }

    void malformed_files()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, accepted);
        const QByteArray good = R"({"robot_type": {"M": {"192.168.137.1": {"name": "Waist"}}}})";
        QVERIFY(RobotCheck::robot_type_file_init(good));
        // The expectation must be set before the call, and the row fails if this exact debug
        // message never arrives.
        if (!accepted)
            QTest::ignoreMessage(QtDebugMsg, "robot_type_file_init json parse error");
        QCOMPARE(RobotCheck::robot_type_file_init(data), accepted);
        if (accepted) {
            // What the file holds replaces the tables: here, nothing usable.
            QVERIFY(RobotCheck::robot_type_ip.value("M").isEmpty());
            // Stricter than the check on robot_type_ip, where value() yields an empty default for
            // a missing key.
            QVERIFY(!RobotCheck::robot_type_config_json.contains("M"));
        } else {
            // A file that cannot be read leaves the tables as they were.
            QCOMPARE(RobotCheck::robot_type_ip.value("M").value("Waist"), QVector<QString>{"192.168.137.1"});
            QVERIFY(RobotCheck::robot_type_config_json.contains("M"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSeriesRobotCheck)
#include "tst_series_robot_check.moc"
