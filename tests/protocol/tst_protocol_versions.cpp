// Version ordering, error-word texts and the matching of a reported control
// configuration to the actuator types of the catalogue.
#include "protocol/actuator_protocol.h"
#include "test_helpers.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace {
// Expected text for a word that reports nothing. The comparison is exact, so the trailing CR LF is
// part of it; a word that is set but matches no entry yields an empty string instead.
const QString no_error = QStringLiteral("无错误 NoError\r\n");

// A reported control configuration as a table cell.
struct Reported
{
    // Rows copy this struct and change one member, so a failing row points at the member being
    // compared.
    ActuatorProtocol::ActuatorRxData rx;
};

// The enumerations every matching row uses; the types come with the row.
QJsonObject matching_params()
{
    // Goes under "Param" in matching(). "Half" and "Texty" deliberately carry codes that are not
    // JSON integers, so rows can show that such codes read as 0.
    return QJsonObject{
        {"ActuatorDirection", QJsonObject{{"Fwd", 1}, {"Rev", 2}}},
        {"MotorDirection", QJsonObject{{"CW", 1}, {"CCW", 2}}},
        {"MotorType", QJsonObject{{"BLDC", 1}, {"Half", 1.5}, {"Texty", "1"}}},
        {"MotorHardwareType", QJsonObject{{"HW1", 3}}},
        {"ActuatorCommHardwareType", QJsonObject{{"Eth1", 5}, {"Eth2", 6}}},
    };
}

// A sub-version entry equal to the reported configuration built by
// reported() below; rows change single members of it.
QJsonObject base_entry()
{
    // Enumerated members hold names that matching_params() turns into codes, such as "HW1" into 3
    // and "Eth1" into 5, while the remaining members are plain numbers. ActuatorCfgAbsFlag has no
    // counterpart set in reported(), and no row varies it.
    return QJsonObject{
        {"ActuatorDirection", "Fwd"},
        {"MotorDirection", "CW"},
        {"MotorType", "BLDC"},
        {"MotorHardwareType", "HW1"},
        {"ActuatorCommHardwareType", "Eth1"},
        {"ActuatorReductionRatio", 9.98},
        {"MotorMaxSpeed", 3000},
        {"MotorMaxAcceleration", 50000},
        {"MotorMaxCurrent", 10.5},
        {"ActuatorCfgAbsFlag", 1},
    };
}

// Takes the entry by value, so the shared base stays unchanged between rows. Inserting an existing
// key replaces its value.
QJsonObject with(QJsonObject entry, QString const& key, QJsonValue const& value)
{
    entry.insert(key, value);
    return entry;
}

// Builds the nesting the matcher expects: type name, then "SubVersion", then sub-version name,
// then the entry.
QJsonObject type_of(QJsonObject const& sub_versions)
{
    return QJsonObject{{"SubVersion", sub_versions}};
}

// The codes must stay in step with base_entry() and matching_params(), because almost every
// matching row starts from this pair being equal.
ActuatorProtocol::ActuatorRxData reported()
{
    ActuatorProtocol::ActuatorRxData rx;
    rx.actuator_direction = 1;
    rx.motor_direction = 1;
    rx.motor_type = 1;
    rx.motor_hardware_type = 3;
    rx.actuator_comm_hardware_type = 5;
    rx.actuator_reduction_ratio = 9.98f;
    rx.motor_max_speed = 3000.0f;
    rx.motor_max_acceleration = 50000.0f;
    rx.motor_max_current = 10.5f;
    return rx;
}
} // namespace

// Lets Reported travel through a QVariant, which addColumn and QFETCH rely on. It must stand
// outside the namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(Reported)

class TestProtocolVersions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once per
    // row.
    void compare_version_data();
    void compare_version();

    void error_texts_data();
    void error_texts();
    void error_texts_follow_the_table_in_force();

    void matching_data();
    void matching();
    void matching_appends_to_existing_lists();
};

// Runs before all other slots and loads the error table that error_texts() reads. If it fails, Qt
// Test runs none of the test functions.
void TestProtocolVersions::initTestCase()
{
    QVERIFY(ActuatorProtocol::error_code_init(fixture("catalog_error_code_parsing.json")));
}

// The rows fix two rules. The number of parts decides first, so "1.0" is below "0.9.9"; only with
// equal counts are parts compared as numbers, from left to right. A part that cannot be read as a
// number counts as 0.
void TestProtocolVersions::compare_version_data()
{
    // clang-format off
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    QTest::addRow("fourth part 6 < 10") << "0.3.0.6" << "0.3.0.10" << -1;
    QTest::addRow("fourth part 10 > 6") << "0.3.0.10" << "0.3.0.6" << 1;
    QTest::addRow("third part decides") << "0.3.1.0" << "0.3.0.9" << 1;
    QTest::addRow("all parts equal") << "0.3.0.6" << "0.3.0.6" << 0;
    QTest::addRow("06 equals 6") << "0.3.0.06" << "0.3.0.6" << 0;
    QTest::addRow("two parts against three") << "1.0" << "0.9.9" << -1;
    QTest::addRow("five parts against four") << "0.3.0.0.1" << "3.0.0.0" << 1;
    QTest::addRow("empty against four parts") << "" << "0.3.0.0" << -1;
    QTest::addRow("both empty") << "" << "" << 0;
    QTest::addRow("trailing text ignored") << "0.3.0.6-rc1" << "0.3.0.6" << 0;
    QTest::addRow("no leading digits is 0") << "ver0.3.0.6" << "0.3.0.6" << 0;
    QTest::addRow("empty part is 0") << "0.3..6" << "0.3.0.6" << 0;
    // An empty string still counts as one part with value 0. It therefore loses to "7" by value,
    // but to any four-part version by part count.
    QTest::addRow("empty is one part") << "" << "7" << -1;
    QTest::addRow("dot only is two parts") << "." << "0" << 1;
    // 2147483648 is one above the largest 32-bit signed value, so the part falls back to 0 and
    // equals "0"; the next row shows that 2147483647 is still read.
    QTest::addRow("overflowing part reads 0") << "2147483648" << "0" << 0;
    QTest::addRow("largest part reads") << "2147483647" << "2147483646" << 1;
    QTest::addRow("other-script digit spoils the run") << QString::fromUtf8("\u0661") << "0" << 0;
    // The non-ASCII digit makes the whole part read 0; the leading 9 is not kept.
    QTest::addRow("other-script digit after ascii") << QString::fromUtf8("9\u0661") << "0" << 0;
    QTest::addRow("sign is not a digit") << "-1" << "0" << 0;
    QTest::addRow("older than 0.3.0.6") << "0.3.0.5" << "0.3.0.6" << -1;
    QTest::addRow("upgrade class 3.0.0.0") << "3.0.0.1" << "3.0.0.0" << 1;
    // clang-format on
}

// Each row is checked in both directions, so swapping the arguments must flip the sign. Results
// must be exactly -1, 0 or 1, not just negative or positive.
void TestProtocolVersions::compare_version()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(ActuatorProtocol::compare_version(a, b), expected);
    QCOMPARE(ActuatorProtocol::compare_version(b, a), -expected);
}

// The index of a word selects its table entry, which is why many rows pad with zeros to reach a
// position. Matching texts are joined without a separator; the trailing spaces come from the table
// texts.
void TestProtocolVersions::error_texts_data()
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<QVector<qint32>>("words");
    QTest::addColumn<QVector<QString>>("expected");

    using W = QVector<qint32>;
    using T = QVector<QString>;
    // Words are signed 32-bit values, so a word with bit 31 set is negative. Writing it as an
    // unsigned constant and casting keeps the bit pattern readable.
    const qint32 bit31 = qint32(0x80000000u);

    QTest::addRow("no words") << 2 << W{} << T{};
    QTest::addRow("mask 12 gives A then B") << 2 << W{12} << T{"AB"};
    QTest::addRow("mask 0 is no error") << 2 << W{0} << T{no_error};
    QTest::addRow("mask without match is empty") << 2 << W{1} << T{QString()};
    // 20 is hex 14, so it contains both mask hex 10 and mask 4. Texts follow the text order of the
    // keys, not their numeric order, which puts 10 first.
    QTest::addRow("key 10 sorts before key 4") << 2 << W{0, 20} << T{no_error, "mask10 mask4 "};
    // At this position the two low bits give the level and the other bits the mask: 5 is level 1
    // with mask 4, 6 is level 2 with mask 4. With no bits above the level, as in 3, the result is
    // no error.
    QTest::addRow("level 1 mask 4") << 2 << W{0, 0, 5} << T{no_error, no_error, "X"};
    QTest::addRow("level 2 mask 4") << 2 << W{0, 0, 6} << T{no_error, no_error, "Y"};
    QTest::addRow("level words 0 to 3 no error") << 2 << W{0, 0, 3} << T{no_error, no_error, no_error};
    QTest::addRow("level 0 without element") << 2 << W{0, 0, 4} << T{no_error, no_error, QString()};
    QTest::addRow("same level twice in array order")
        << 2 << W{0, 0, 0, 5} << T{no_error, no_error, no_error, "first second "};
    // An entry of the wrong JSON type gives an empty string. The later rows show this even for a
    // zero word at positions 4 and 5, where a usable entry would give the no-error text.
    QTest::addRow("text entry gives empty")
        << 2 << W{0, 0, 0, 0, 12} << T{no_error, no_error, no_error, no_error, QString()};
    QTest::addRow("number entry gives empty")
        << 2 << W{0, 0, 0, 0, 0, 12} << T{no_error, no_error, no_error, no_error, QString(), QString()};
    QTest::addRow("position without entry")
        << 2 << W{0, 0, 0, 0, 0, 0, 0, 12}
        << T{no_error, no_error, no_error, no_error, QString(), QString(), no_error, QString()};
    QTest::addRow("bit 31 mask matches") << 2 << W{0, 0, 0, 0, 0, 0, bit31}
                                         << T{no_error, no_error, no_error, no_error, QString(), QString(), "top "};
    QTest::addRow("prefix in either case, sorted")
        << 2 << W{0, 0, 0, 0, 0, 0, qint32(0x80000001u)}
        << T{no_error, no_error, no_error, no_error, QString(), QString(), "low top "};
    // -1 sets every bit, so any key that could be read as a mask would add its text here.
    QTest::addRow("non-hex and too-wide keys never match")
        << 2 << W{0, 0, 0, 0, 0, 0, -1} << T{no_error, no_error, no_error, no_error, QString(), QString(), "low top "};
    QTest::addRow("generation 1 uses v2") << 1 << W{12} << T{"AB"};
    QTest::addRow("generation 0 uses v2") << 0 << W{12} << T{"AB"};
    // In generation 3 the level shape sits at position 0, and position 1 holds plain masks.
    QTest::addRow("v3 level shape with bit 31") << 3 << W{bit31} << T{"v3 top level0 "};
    QTest::addRow("v3 level 1 bit 2 and bit 31") << 3 << W{qint32(0x80000005u)} << T{"v3 bit2 level1 v3 top level1 "};
    // The level is 3 and bit 31 remains, so the word is not clear even though no text matches.
    // Treating the rest as a signed number greater than zero would break this.
    QTest::addRow("v3 bit 31 is never no error") << 3 << W{qint32(0x80000003u)} << T{QString()};
    QTest::addRow("v3 level rest zero") << 3 << W{3} << T{no_error};
    QTest::addRow("v3 mask bit 31") << 3 << W{0, bit31} << T{no_error, "v3 top "};
    QTest::addRow("v3 mask all bits") << 3 << W{0, -1} << T{no_error, "v3 low v3 top "};
    QTest::addRow("v3 eight words") << 3 << W{0, 1, 0, 0, 0, 0, 0, 0} << T{no_error,  "v3 low ", QString(), QString(),
                                                                           QString(), QString(), QString(), QString()};
}

// There must be one text per word, in the same order, so a caller can pair them by index.
void TestProtocolVersions::error_texts()
{
    QFETCH(int, generation);
    QFETCH(QVector<qint32>, words);
    QFETCH(QVector<QString>, expected);
    QVector<QString> const texts = ActuatorProtocol::MotorErrorCode::get_error_info(words, generation);
    QCOMPARE(texts.size(), words.size());
    QCOMPARE(texts, expected);
}

// Loading a table replaces the previous one completely: with only a v2 map loaded, generation 3
// finds nothing and returns an empty text.
void TestProtocolVersions::error_texts_follow_the_table_in_force()
{
    QVERIFY(ActuatorProtocol::error_code_init(R"({"v2_errcodes_map": {"0": {"0x1": "new "}}})"));
    QCOMPARE(ActuatorProtocol::MotorErrorCode::get_error_info({1}, 2), QVector<QString>{"new "});
    QCOMPARE(ActuatorProtocol::MotorErrorCode::get_error_info({1}, 3), QVector<QString>{QString()});
    // The table outlives this function, so the fixture is put back for any test that runs
    // afterwards.
    QVERIFY(ActuatorProtocol::error_code_init(fixture("catalog_error_code_parsing.json")));
}

void TestProtocolVersions::matching_data()
{
    // clang-format off
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QJsonObject>("types");
    QTest::addColumn<Reported>("reported_config");
    QTest::addColumn<QStringList>("expected_types");
    QTest::addColumn<QStringList>("expected_subs");

    const QJsonObject base = base_entry();
    const Reported rx{reported()};

    QTest::addRow("empty catalogue") << "0.3.0.6" << QJsonObject() << rx << QStringList() << QStringList();
    QTest::addRow("exact match") << "0.3.0.6" << QJsonObject{{"T", type_of({{"v1", base}})}} << rx
                                 << QStringList{"T"} << QStringList{"v1"};
    {
        Reported other = rx;
        other.rx.motor_max_speed = 2999.0f;
        QTest::addRow("no sub-version equals") << "0.3.0.6" << QJsonObject{{"T", type_of({{"v1", base}})}}
                                               << other << QStringList() << QStringList();
    }
    // Against the reported 10.5 the differences are 0.5, 1.1, 0 and 1.0. The old rule accepts
    // exactly 1.0, so D95 matches and only B116 drops out.
    const QJsonObject current_types{
        {"A11", type_of({{"v", with(base, "MotorMaxCurrent", 11)}})},
        {"B116", type_of({{"v", with(base, "MotorMaxCurrent", 11.6)}})},
        {"C105", type_of({{"v", with(base, "MotorMaxCurrent", 10.5)}})},
        {"D95", type_of({{"v", with(base, "MotorMaxCurrent", 9.5)}})},
    };
    QTest::addRow("old firmware current within 1.0")
        << "0.2.9.9" << current_types << rx << QStringList{"A11", "C105", "D95"} << QStringList{"v", "v", "v"};
    QTest::addRow("new firmware current in six digits")
        << "0.3.0.0" << current_types << rx << QStringList{"C105"} << QStringList{"v"};
    QTest::addRow("empty firmware counts as older")
        << "" << current_types << rx << QStringList{"A11", "C105", "D95"} << QStringList{"v", "v", "v"};

    const QJsonObject comm_types{{"E2", type_of({{"v", with(base, "ActuatorCommHardwareType", "Eth2")}})}};
    QTest::addRow("old firmware ignores comm hardware")
        << "0.2.9.9" << comm_types << rx << QStringList{"E2"} << QStringList{"v"};
    QTest::addRow("new firmware compares comm hardware")
        << "0.3.0.0" << comm_types << rx << QStringList() << QStringList();

    {
        Reported ratio = rx;
        ratio.rx.actuator_reduction_ratio = 9.98f; // 9.97999954... in single precision
        QTest::addRow("single-precision ratio matches 9.98")
            << "0.3.0.6" << QJsonObject{{"T", type_of({{"v", base}})}} << ratio << QStringList{"T"}
            << QStringList{"v"};
        // 9.981 still differs from 9.98 within six digits, whereas the single-precision error of
        // 9.98f disappears at that precision.
        ratio.rx.actuator_reduction_ratio = 9.981f;
        QTest::addRow("ratio 9.981 does not")
            << "0.3.0.6" << QJsonObject{{"T", type_of({{"v", base}})}} << ratio << QStringList() << QStringList();
    }
    {
        Reported big = rx;
        // Both 1234567 and 1234570 become 1.23457e+06 in six significant digits, so they count as
        // equal.
        big.rx.motor_max_acceleration = 1234567.0f;
        QTest::addRow("six digits round large values")
            << "0.3.0.6" << QJsonObject{{"T", type_of({{"v", with(base, "MotorMaxAcceleration", 1234570)}})}}
            << big << QStringList{"T"} << QStringList{"v"};
    }
    // JSON object keys are visited in sorted order, so "a" is found before "b" although it is
    // written later, and a type contributes at most one sub-version.
    QTest::addRow("first matching sub-version only")
        << "0.3.0.6" << QJsonObject{{"T", type_of({{"b", base}, {"a", base}, {"c", with(base, "MotorMaxSpeed", 1)}})}}
        << rx << QStringList{"T"} << QStringList{"a"};
    // Order is by character code, where capitals precede small letters. The sub-version list
    // follows the type list index by index.
    QTest::addRow("types in ascending order, B before a")
        << "0.3.0.6"
        << QJsonObject{{"a", type_of({{"v1", base}})}, {"Zed", type_of({{"v2", base}})}, {"B", type_of({{"v3", base}})}}
        << rx << QStringList{"B", "Zed", "a"} << QStringList{"v3", "v2", "v1"};
    {
        // Reporting code 0 makes the fallback visible: an unknown name reads 0 and therefore
        // matches. The following row uses the same entry with code 1 and must not match.
        Reported zero = rx;
        zero.rx.motor_type = 0;
        const QJsonObject missing{{"T", type_of({{"v", with(base, "MotorType", "NoSuchMotor")}})}};
        QTest::addRow("missing enumeration name reads 0") << "0.3.0.6" << missing << zero << QStringList{"T"}
                                                          << QStringList{"v"};
        QTest::addRow("missing enumeration name is not 1")
            << "0.3.0.6" << missing << rx << QStringList() << QStringList();
        const QJsonObject half{{"T", type_of({{"v", with(base, "MotorType", "Half")}})}};
        QTest::addRow("fractional code reads 0") << "0.3.0.6" << half << zero << QStringList{"T"} << QStringList{"v"};
        const QJsonObject texty{{"T", type_of({{"v", with(base, "MotorType", "Texty")}})}};
        QTest::addRow("text code reads 0") << "0.3.0.6" << texty << zero << QStringList{"T"} << QStringList{"v"};
    }
    {
        // The text "3000" is not converted to a number but reads 0, so it matches a reported speed
        // of 0.
        Reported zero = rx;
        zero.rx.motor_max_speed = 0.0f;
        QTest::addRow("non-number reads 0")
            << "0.3.0.6" << QJsonObject{{"T", type_of({{"v", with(base, "MotorMaxSpeed", "3000")}})}} << zero
            << QStringList{"T"} << QStringList{"v"};
    }
    QTest::addRow("direction differs") << "0.3.0.6"
                                       << QJsonObject{{"T", type_of({{"v", with(base, "ActuatorDirection", "Rev")}})}}
                                       << rx << QStringList() << QStringList();
    QTest::addRow("motor direction differs")
        << "0.3.0.6" << QJsonObject{{"T", type_of({{"v", with(base, "MotorDirection", "CCW")}})}} << rx
        << QStringList() << QStringList();
    // "T" holds its sub-version directly and "U" is not an object at all. Both are passed over
    // without a match.
    QTest::addRow("type entry without SubVersion")
        << "0.3.0.6" << QJsonObject{{"T", QJsonObject{{"v", base}}}, {"U", "not an object"}} << rx << QStringList()
        << QStringList();
    // clang-format on
}

// The catalogue is loaded through a static call before the protocol object is built and asked to
// match. The fetched struct is copied because convert_actuator_type() writes its results into the
// two lists of its argument.
void TestProtocolVersions::matching()
{
    QFETCH(QString, firmware);
    QFETCH(QJsonObject, types);
    QFETCH(Reported, reported_config);
    ActuatorProtocol::ActuatorRxData rx = reported_config.rx;
    QFETCH(QStringList, expected_types);
    QFETCH(QStringList, expected_subs);

    const QJsonObject root{{"ActuatorType", types}, {"Param", matching_params()}};
    QVERIFY(ActuatorProtocol::datafile_init(QJsonDocument(root).toJson()));
    ActuatorProtocol protocol(firmware);
    protocol.convert_actuator_type(rx);
    QCOMPARE(QStringList(rx.actuator_type_list), expected_types);
    QCOMPARE(QStringList(rx.sub_version_list), expected_subs);
}

// Converting twice adds the same match twice, since the lists are not cleared first. Code that
// reuses one struct has to empty them itself if it wants only the latest result.
void TestProtocolVersions::matching_appends_to_existing_lists()
{
    const QJsonObject root{{"ActuatorType", QJsonObject{{"T", type_of({{"v", base_entry()}})}}},
                           {"Param", matching_params()}};
    QVERIFY(ActuatorProtocol::datafile_init(QJsonDocument(root).toJson()));
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    ActuatorProtocol::ActuatorRxData rx = reported();
    protocol.convert_actuator_type(rx);
    protocol.convert_actuator_type(rx);
    // The extra parentheses keep the comma inside the braces from splitting the macro argument.
    QCOMPARE(QStringList(rx.actuator_type_list), (QStringList{"T", "T"}));
    QCOMPARE(QStringList(rx.sub_version_list), (QStringList{"v", "v"}));
}

// Provides a main() with a core application only, as no test needs a GUI. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestProtocolVersions)
#include "tst_protocol_versions.moc"
